#include "features/chat/InsultChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct FilterCase
{
    std::vector<std::string> words;
    std::string text;
    std::string filtered;
    bool found;
};

class InsultFilterCases : public testing::TestWithParam<FilterCase>
{
};

TEST_P(InsultFilterCases, MasksInPlaceAndFindsTheSameWords)
{
    const FilterCase& rCase = GetParam();
    CInsultChecker checker;
    for (const std::string& word : rCase.words)
        checker.AppendInsult(word);

    // Exactly the text's bytes on the heap, no terminating zero: ASan catches any read past the length.
    auto text = std::make_unique<char[]>(rCase.text.size());
    std::copy(rCase.text.begin(), rCase.text.end(), text.get());
    EXPECT_EQ(checker.IsInsultIn(text.get(), rCase.text.size()), rCase.found);
    checker.FilterInsult(text.get(), rCase.text.size());
    EXPECT_EQ(std::string(text.get(), rCase.text.size()), rCase.filtered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsultFilterCases,
    testing::Values(FilterCase{{"abc"}, "xABCy", "x***y", true},
                    // The first listed word wins, not the longest.
                    FilterCase{{"ab", "abcd"}, "abcd", "**cd", true}, FilterCase{{"abc"}, "abcabc", "******", true},
                    // 0xB0 'a' is one double-byte character: its trail byte starts no word.
                    FilterCase{{"ab"},
                               "\xB0"
                               "ab",
                               "\xB0"
                               "ab",
                               false},
                    FilterCase{{"ab"},
                               "\xB0"
                               "aab",
                               "\xB0"
                               "a**",
                               true},
                    FilterCase{{"ab "}, "ab", "ab", false}, FilterCase{{"ab "}, "ab c", "***c", true},
                    // A word running past the end of an unterminated buffer does not match.
                    FilterCase{{"abc"}, "xab", "xab", false},
                    // A zero byte inside the text mismatches.
                    FilterCase{{"abc"}, std::string("ab\0c", 4), std::string("ab\0c", 4), false},
                    // A lead byte as the last byte steps past the length without reading.
                    FilterCase{{"b"}, "a\xB0", "a\xB0", false}, FilterCase{{}, "abc", "abc", false}));

TEST(InsultChecker, EmptyWordsAreIgnoredAndClearEmptiesTheList)
{
    CInsultChecker checker;
    checker.AppendInsult("");
    EXPECT_EQ(checker.GetInsultCount(), 0u);
    char text[] = "x";
    EXPECT_FALSE(checker.IsInsultIn(text, 1));

    checker.AppendInsult("x");
    EXPECT_TRUE(checker.IsInsultIn(text, 1));
    checker.Clear();
    EXPECT_FALSE(checker.IsInsultIn(text, 1));
}
} // namespace
