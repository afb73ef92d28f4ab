#pragma once
// Keeps the lines told on the terminal alone (not through standard error) while the object lives, as they are told.
#include "platform/MessageBox.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport
{
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        platform::SetConsoleSink(
            [this](std::string_view text)
            {
                while (!text.empty())
                {
                    const size_t end = std::min(text.find('\n'), text.size());
                    m_lines.emplace_back(text.substr(0, end));
                    text.remove_prefix(std::min(end + 1, text.size()));
                }
            });
    }
    ~ConsoleCapture() { platform::SetConsoleSink({}); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The lines told since the last call.
    std::vector<std::string> Take() { return std::exchange(m_lines, {}); }

private:
    std::vector<std::string> m_lines;
};
} // namespace testsupport
