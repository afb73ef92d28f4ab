// Splitting server command lines into words and reading numbers from them without overflow.
#include "protocol/stream/ServerCommandWords.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

// Walks the line once, adding one view per word and allocating no text. The line cube "a b" 5
// gives three words: cube, a b and 5.
bool SplitServerCommand(std::string_view line, std::vector<std::string_view>* pWords)
{
    pWords->clear();
    size_t pos = 0;
    for (;;)
    {
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            return !pWords->empty();
        if (line[pos] == '"')
        {
            const size_t close = line.find('"', pos + 1);
            if (close == std::string_view::npos)
                return false;
            // Two quotes side by side give an empty word, which still counts. No space is needed
            // after the closing quote: "a"b yields a and b.
            pWords->push_back(line.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            continue;
        }
        // For the last word find returns npos, the largest size_t, so min yields the end of the
        // line.
        const size_t end = std::min(line.find(' ', pos), line.size());
        pWords->push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

int ServerCommandInteger(std::string_view word)
{
    size_t pos = 0;
    bool isNegative = false;
    if (pos < word.size() && (word[pos] == '-' || word[pos] == '+'))
        isNegative = word[pos++] == '-';
    // Past 2^31 every further digit keeps the clamped value: stop growing there.
    int64_t value = 0;
    for (; pos < word.size() && word[pos] >= '0' && word[pos] <= '9'; ++pos)
    {
        // With this limit value stays below about 2.2 * 10^10, so int64_t cannot overflow however
        // many digits follow.
        if (value <= int64_t(INT_MAX) + 1)
            value = value * 10 + (word[pos] - '0');
    }
    // The sign is applied before clamping, so "-2147483648" is read exactly although its digits
    // alone exceed INT_MAX.
    if (isNegative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

std::optional<float> ServerCommandNumber(std::string_view word)
{
    // from_chars takes no leading plus.
    const bool hasPlus = word.size() > 1 && word[0] == '+' && word[1] != '-';
    if (hasPlus)
        word.remove_prefix(1);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Tested before the range check, because a word without a number means 0 while an unusable
    // number, such as "inf" or "1e99", means no value.
    if (ec == std::errc::invalid_argument)
        return 0.0f;
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
