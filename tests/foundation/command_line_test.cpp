#include "foundation/base/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const char* c_szCmdLine)
{
    int argc = -1;
    const CCommandLineArgv argv = CommandLineToArgv(c_szCmdLine, &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[size_t(i)]);
    EXPECT_EQ(argv[size_t(argc)], nullptr);
    return args;
}
} // namespace

TEST(CommandLine, SplittingRules)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* text;
        V args;
    } cases[] = {
        {"", {}},
        {"   \t\r\n", {}},
        {"-cs \"a b\" c", {"-cs", "a b", "c"}},
        {"a\"b c\"d", {"ab cd"}}, // a quote never starts a second argument inside a word
        {"\"\"", {""}},           // two quotes alone give an empty argument
        {"x \"\" y", {"x", "", "y"}},
        {"a\\\"b", {"a\\b"}}, // no escapes: the backslash stays, the quote opens
        {"\"open quote runs to end", {"open quote runs to end"}},
        {"one\ttwo\r\nthree", {"one", "two", "three"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.args) << c.text;
}

TEST(CommandLine, WorstCaseArgumentCountFitsTheBlock)
{
    // Single characters between blanks give the most arguments per byte; quote pairs the most per pair.
    std::string letters;
    std::string quotes;
    for (int i = 0; i < 1000; ++i)
    {
        letters += "a ";
        quotes += "\"\" ";
    }
    letters += "a";
    EXPECT_EQ(Split(letters.c_str()).size(), 1001u);
    EXPECT_EQ(Split(quotes.c_str()).size(), 1000u);
    EXPECT_EQ(Split(nullptr).size(), 0u);
}
