/*
 * Feeds script text to CScriptGroup and compares the queued commands and the error log with
 * expected values. Tokenize captures stderr around Create, then Drain empties the queue through
 * GetCmd and Describe turns each command into a short string, so a whole result compares as a
 * list. The meaning of bytes above 0x7F depends on the process-wide default code page, which some
 * tests switch and the fixture puts back.
 */
#include "foundation/codepage/CodePage.h"
#include "foundation/text/ScriptGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A command as "NAME" or "NAME(a=1,b=2)".
std::string Describe(const CScriptGroup::SCmd& cmd)
{
    std::string s = cmd.name;
    // Plain text is queued one character at a time as LETTER commands with a single "value"
    // argument. Showing the bare character keeps the expected lists readable.
    if (cmd.name == "LETTER" && cmd.argList.size() == 1 && cmd.argList.front().strName == "value")
        return cmd.argList.front().strValue;
    if (!cmd.argList.empty())
    {
        s += '(';
        for (const auto& arg : cmd.argList)
            s += arg.strName + "=" + arg.strValue + ",";
        // The loop leaves a trailing comma, which becomes the closing bracket: "X(a=1,b=2," turns
        // into "X(a=1,b=2)".
        s.back() = ')';
    }
    return s;
}

std::vector<std::string> Drain(CScriptGroup& group)
{
    std::vector<std::string> out;
    CScriptGroup::SCmd cmd;
    while (group.GetCmd(cmd))
        out.push_back(Describe(cmd));
    return out;
}

struct SResult
{
    bool ok;
    std::vector<std::string> cmds;
    std::string log;
};

SResult Tokenize(std::string_view text)
{
    CScriptGroup group;
    testing::internal::CaptureStderr();
    const bool ok = group.Create(text);
    std::string log = testing::internal::GetCapturedStderr();
    // The queue is drained even when Create failed, since commands read before the error stay
    // available.
    return {ok, Drain(group), std::move(log)};
}

using Cmds = std::vector<std::string>;

class ScriptGroupTest : public ::testing::Test
{
protected:
    // The code page outlives a test, so a test that set 936 or 1252 would otherwise change how the
    // next one splits its bytes.
    void TearDown() override { SetDefaultCodePage(949); }
};
} // namespace

TEST_F(ScriptGroupTest, LettersAndCommands)
{
    // An empty value survives only when a '|' follows it: "b;|" yields "b=", while "b;" or "b"
    // right before ']' yields no argument. Line breaks in plain text produce no letters, and a
    // zero byte ends the text, so "ab\0c" gives just a and b.
    struct
    {
        std::string text;
        Cmds cmds;
    } const cases[] = {
        {"Hi[ENTER]!", {"H", "i", "ENTER", "!"}},
        {"[DELAY value;5]", {"DELAY(value=5)"}},
        {"[COLOR r;1|g;0.5|b;0]", {"COLOR(r=1,g=0.5,b=0)"}},
        {"[X a;1|b;|]", {"X(a=1,b=)"}},
        {"[X a;1|b;]", {"X(a=1)"}},
        {"[X a;1|b]", {"X(a=1)"}},
        {"a\r\nb", {"a", "b"}},
        {"[  WAIT  ]", {"WAIT"}},
        {"[]", {""}},
        {"[X  a ;  1 |\r\n b;2 ]", {"X(a=  1,b=2)"}}, // only white space before a name is skipped
        {"[/QUEST_END]", {"/QUEST_END"}},
        {"[X a;1;2]", {"X(a=12)"}}, // a ';' inside a value is dropped
        {"[X a;;1|b;2;|c;;]", {"X(a=1,b=2)"}},
        {"\xB0\xA1[X v;\xB0\xA1]x", {"\xB0\xA1", "X(v=\xB0\xA1)", "x"}},
        {std::string("ab\0c", 4), {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        const SResult r = Tokenize(c.text);
        EXPECT_TRUE(r.ok) << testing::PrintToString(c.text) << r.log;
        EXPECT_EQ(r.cmds, c.cmds) << testing::PrintToString(c.text);
    }
}

TEST_F(ScriptGroupTest, FailuresKeepTheCommandsBeforeThem)
{
    // These are the longest name and value accepted; the overflow cases add one more letter.
    const std::string name32(32, 'n');
    const std::string value64(64, 'v');
    struct
    {
        std::string text;
        Cmds cmds;
        const char* log;
    } const cases[] = {
        {"ab[ENTER", {"a", "b"}, " !! PARSING ERROR - Syntax Error : ENTER"},
        {"a[X |b;1]", {"a"}, "no argument name"},
        {"a[X |b;1]", {"a"}, " !! PARSING ERROR - Unknown Arguments : 4, |b;1"},
        {"[X " + name32 + "n;1]", {}, "argument name overflow: must be shorter than 32 letters"},
        {"[X a;" + value64 + "v]", {}, "argument value overflow: must be shorter than 64 letters"},
        // A double-byte character that does not fit is refused whole.
        {"[X a;" + std::string(63, 'v') + "\xB0\xA1]", {}, "argument value overflow"},
        {"x[" + std::string(1024, 'L') + "]", {"x"}, " !! PARSING ERROR - Buffer Overflow : 1024, x["},
        {std::string("\0a", 2), {}, "Source file has no content"},
    };
    for (const auto& c : cases)
    {
        const SResult r = Tokenize(c.text);
        EXPECT_FALSE(r.ok) << c.log;
        EXPECT_EQ(r.cmds, c.cmds) << c.log;
        EXPECT_THAT(r.log, testing::HasSubstr(c.log));
    }
    EXPECT_FALSE(Tokenize("").ok);
}

TEST_F(ScriptGroupTest, LimitsAreInclusive)
{
    const std::string name32(32, 'n');
    const std::string value64(64, 'v');
    const SResult r = Tokenize("[X " + name32 + ";" + value64 + "]");
    EXPECT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.cmds, Cmds{"X(" + name32 + "=" + value64 + ")"});
    // Dropped semicolons do not count towards the limit: 66 characters stand in the source but 64
    // are stored.
    const SResult semicolons = Tokenize("[X a;" + value64.substr(0, 32) + ";;" + value64.substr(32) + "]");
    EXPECT_EQ(semicolons.cmds, Cmds{"X(a=" + value64 + ")"}) << semicolons.log;

    // 1023 characters is the longest command body; the failure table shows 1024 overflowing.
    const SResult longest = Tokenize("[" + std::string(1023, 'L') + "]");
    EXPECT_TRUE(longest.ok);
    EXPECT_EQ(longest.cmds, Cmds{std::string(1023, 'L')});
}

TEST_F(ScriptGroupTest, TrailByteOfTheCloseBracketDoesNotEndACommand)
{
    SetDefaultCodePage(936);
    // 0x81 0x5D is one character whose second byte is ']'.
    const SResult r = Tokenize("[SAY v;\x81\x5D]z");
    EXPECT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.cmds, (Cmds{"SAY(v=\x81\x5D)", "z"}));

    // In a single-byte page the same bytes close the command early.
    SetDefaultCodePage(1252);
    // Here 0x81 stands alone, so the first ']' closes the command and the second is an ordinary
    // letter.
    const SResult latin = Tokenize("[SAY v;\x81\x5D]z");
    EXPECT_EQ(latin.cmds, (Cmds{"SAY(v=\x81)", "]", "z"}));
}

TEST_F(ScriptGroupTest, ALeadByteBeforeASpaceIsOneCharacterOfTheName)
{
    // 0xB0 takes the space after it: the name never ends in a lone lead byte.
    struct
    {
        std::string text;
        Cmds cmds;
    } const cases[] = {
        {"[ENTER\xB0 ]", {"ENTER\xB0 "}},
        {"[X\xB0  a;1]", {"X\xB0 (a=1)"}},
    };
    for (const auto& c : cases)
    {
        // In the second case 0xB0 takes the first space into the name, and the second space
        // separates the name from its argument.
        const SResult r = Tokenize(c.text);
        EXPECT_TRUE(r.ok) << testing::PrintToString(c.text) << r.log;
        EXPECT_EQ(r.cmds, c.cmds) << testing::PrintToString(c.text);
    }
}

TEST_F(ScriptGroupTest, ReadCmdLeavesTheCommandQueued)
{
    CScriptGroup group;
    ASSERT_TRUE(group.Create("[A x;1]b"));
    CScriptGroup::SCmd cmd;
    ASSERT_TRUE(group.ReadCmd(cmd));
    EXPECT_EQ(Describe(cmd), "A(x=1)");
    ASSERT_TRUE(group.GetCmd(cmd));
    EXPECT_EQ(Describe(cmd), "A(x=1)");
    ASSERT_TRUE(group.GetCmd(cmd));
    EXPECT_EQ(Describe(cmd), "b");
    // Both calls report an empty queue by returning false, which is what ends the loop in Drain.
    EXPECT_FALSE(group.ReadCmd(cmd));
    EXPECT_FALSE(group.GetCmd(cmd));

    // Create starts over.
    ASSERT_TRUE(group.Create("c"));
    EXPECT_EQ(Drain(group), Cmds{"c"});
}
