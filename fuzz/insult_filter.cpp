// Chat lines and the locale's word list both come from outside: any words and any text filter within the text's
// bytes, keep its length, and agree with the search.
#include "features/chat/InsultChecker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Words up to the first zero byte, one a line; the rest is the text.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view words = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    CInsultChecker checker;
    std::size_t start = 0;
    while (start <= words.size())
    {
        const std::size_t end = std::min(words.find('\n', start), words.size());
        checker.AppendInsult(words.substr(start, end - start));
        start = end + 1;
    }

    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer.get());
    const bool found = checker.IsInsultIn(buffer.get(), text.size());
    checker.FilterInsult(buffer.get(), text.size());
    if (!found && !std::equal(text.begin(), text.end(), buffer.get()))
        std::abort();
    return 0;
}
