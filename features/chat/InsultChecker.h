#pragma once
// The locale's forbidden words: masks them in received chat lines and tells whether a text holds one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CInsultChecker
{
public:
    CInsultChecker() = default;
    virtual ~CInsultChecker() = default;

    void Clear();
    // An empty word is ignored.
    void AppendInsult(std::string_view word);
    // Overwrites every listed word that starts at a character position with '*', in place.
    void FilterInsult(char* text, std::size_t length) const;
    bool IsInsultIn(const char* text, std::size_t length) const;

    std::size_t GetInsultCount() const { return m_insults.size(); }

private:
    // Length of the first listed word at text[position]; never reads at or past length.
    std::optional<std::size_t> __GetInsultLength(const char* text, std::size_t position, std::size_t length) const;

    std::vector<std::string> m_insults;
};
