/*
 * Compares text with a word list, ignoring ASCII case, and either masks each hit or stops at the
 * first. Both scans ask the same lookup at every character position, so masking and testing agree
 * on what counts as a hit. When several words match at one position the earliest added wins, not
 * the longest.
 */
#include "features/chat/InsultChecker.h"

#include "foundation/locale/LocaleService.h"

namespace
{
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Steps a whole double-byte character at once so no word starts on its trail byte.
std::size_t CharacterStep(char c)
{
    return LocaleService_IsLeadByte(c) ? 2 : 1;
}
} // namespace

void CInsultChecker::Clear()
{
    m_insults.clear();
}

void CInsultChecker::AppendInsult(std::string_view word)
{
    if (!word.empty())
        m_insults.emplace_back(word);
}

std::optional<std::size_t> CInsultChecker::__GetInsultLength(const char* text, std::size_t position,
                                                             std::size_t length) const
{
    // Needs position below length, as both scanning loops ensure: the unsigned difference would
    // wrap otherwise.
    const std::size_t left = length - position;
    for (const std::string& word : m_insults)
    {
        // A word running past the given length does not match: packet buffers need not end in a zero.
        if (word.size() > left)
            continue;
        bool match = true;
        for (std::size_t i = 0; i < word.size(); ++i)
        {
            const char c = text[position + i];
            // A zero byte fails the match even inside the given length, so no word is found across
            // the end of a shorter string.
            if (c == '\0' || FoldAscii(c) != FoldAscii(word[i]))
            {
                match = false;
                break;
            }
        }
        if (match)
            return word.size();
    }
    return std::nullopt;
}

void CInsultChecker::FilterInsult(char* text, std::size_t length) const
{
    if (!text || m_insults.empty())
        return;
    std::size_t i = 0;
    while (i < length)
    {
        if (const auto n = __GetInsultLength(text, i, length))
        {
            // The mask is as long as the word, so the text keeps its size: with "bad" listed,
            // "xBADy" becomes "x***y".
            for (std::size_t k = 0; k < *n; ++k)
                text[i + k] = '*';
            i += *n;
        }
        else
            i += CharacterStep(text[i]);
    }
}

bool CInsultChecker::IsInsultIn(const char* text, std::size_t length) const
{
    if (!text || m_insults.empty())
        return false;
    std::size_t i = 0;
    while (i < length)
    {
        if (__GetInsultLength(text, i, length))
            return true;
        i += CharacterStep(text[i]);
    }
    return false;
}
