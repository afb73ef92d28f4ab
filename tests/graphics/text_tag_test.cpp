/*
 * Checks the markup inside text: colour runs, links, escaped bars and code page tags. One group of
 * functions classifies the tag at a position; others use the same rules to strip tags, map visible
 * positions to raw ones and move a cursor over a tag in one step. The last test reaches these
 * rules through the input method's interface, which must be registered first.
 */
#include "graphics/text/TextTag.h"

#include "foundation/ime/IMETextTags.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int Tag(std::u16string_view text, int& length, std::u16string* extra = nullptr)
{
    return GetTextTag(text.data(), int(text.size()), length, extra);
}
} // namespace

TEST(TextTagTest, ClassifiesEveryTag)
{
    struct Case
    {
        std::u16string_view text;
        int type, length;
    };
    // A colour tag is "|c" and eight digits, 10 characters. With too few digits only the bar is
    // taken, as plain text of length 1.
    const Case cases[] = {
        {u"a", TEXT_TAG_PLAIN, 1},
        {u"||", TEXT_TAG_TAG, 2},
        {u"|cFFFF0000x", TEXT_TAG_COLOR, 10},
        {u"|c12345", TEXT_TAG_PLAIN, 1},
        {u"|Hx", TEXT_TAG_HYPERLINK_START, 2},
        {u"|h", TEXT_TAG_HYPERLINK_END, 2},
        {u"|r", TEXT_TAG_RESTORE_COLOR, 2},
        {u"|x", TEXT_TAG_PLAIN, 1},
        {u"|", TEXT_TAG_PLAIN, 1},
    };
    for (const Case& c : cases)
    {
        int length = 0;
        EXPECT_EQ(Tag(c.text, length), c.type) << int(c.text.size());
        EXPECT_EQ(length, c.length);
    }
    int length = 0;
    std::u16string digits;
    Tag(u"|c80FF00FF", length, &digits);
    EXPECT_EQ(digits, u"80FF00FF");
}

TEST(TextTagTest, VisibleTextSkipsTagsAndLinkData)
{
    // The link's data "item:1" is hidden and "||" shows as one bar, which leaves the 7 characters
    // of "ab|c[S]".
    const std::u16string text = u"a|cFFFF0000b|r||c|Hitem:1|h[S]|h";
    const int n = int(text.size());
    EXPECT_EQ(TaggedTextToVisibleString(text.data(), n), u"ab|c[S]");
    EXPECT_EQ(TaggedTextVisibleLength(text.data(), n), 7);
    EXPECT_EQ(TaggedTextVisibleToRawIndex(text.data(), n, 0), 0);
    EXPECT_EQ(TaggedTextVisibleToRawIndex(text.data(), n, 1), 1); // inside the colour run: its "|c"
    // Visible 2 is the escaped bar, whose pair starts at raw 14. Visible 4 is "[", at 27 behind
    // the link data.
    EXPECT_EQ(TaggedTextVisibleToRawIndex(text.data(), n, 2), 14);
    EXPECT_EQ(TaggedTextVisibleToRawIndex(text.data(), n, 4), 27);
    EXPECT_EQ(TaggedTextVisibleToRawIndex(text.data(), n, 99), 29); // the last one found
}

TEST(TextTagTest, CursorJumpsOverTags)
{
    const std::u16string run = u"|cFFFF0000ab|r";
    // The run has 14 characters; the result of 13 leads from its first to its last. Without the
    // closing "|r" there is no jump.
    EXPECT_EQ(GetTextTagForwardLength(run.data(), int(run.size())), 13);
    EXPECT_EQ(GetTextTagForwardLength(u"|cFFFF0000ab", 12), 0);
    EXPECT_EQ(GetTextTagForwardLength(u"||x", 3), 1);
    EXPECT_EQ(GetTextTagForwardLength(u"ab", 2), 0);

    EXPECT_EQ(GetTextTagBackwardLength(run.data() + run.size() - 1, int(run.size())), 13);
    const std::u16string noColor = u"ab|r";
    // With no colour start to be found, the result is the whole length given.
    EXPECT_EQ(GetTextTagBackwardLength(noColor.data() + 3, 4), 4);
    // The second bar belongs to "||", so the "r" after it closes nothing.
    const std::u16string escaped = u"a||r";
    EXPECT_EQ(GetTextTagBackwardLength(escaped.data() + 3, 4), 1);
    EXPECT_EQ(GetTextTagBackwardLength(escaped.data() + 2, 3), 1);
    EXPECT_EQ(GetTextTagBackwardLength(escaped.data(), 1), 0);
}

TEST(TextTagTest, CodePageTagsNeedOneMoreByte)
{
    // A tag that ends exactly at the end of the text is not found, and the end pointer is
    // returned.
    const std::string tail = "abc@1258";
    EXPECT_EQ(FindCodePageTag(tail.data(), tail.data() + tail.size()), tail.data() + tail.size());
    const std::string more = "abc@1258x";
    EXPECT_EQ(FindCodePageTag(more.data(), more.data() + more.size()), more.data() + 3);
    // "@12a4" is passed over because of its letter, so the match starts at offset 5. 9999 stands
    // for UTF-8, code page 65001.
    const std::string bad = "@12a4@9999z";
    const char* found = FindCodePageTag(bad.data(), bad.data() + bad.size());
    EXPECT_EQ(found, bad.data() + 5);
    EXPECT_EQ(ParseCodePageTag(found), 65001u);
    EXPECT_EQ(ParseCodePageTag("@0949"), 949u);
    EXPECT_FALSE(IsCodePageTag("@12a4"));
}

TEST(TextTagTest, InputMethodUsesTheRegisteredRules)
{
    RegisterTextTagsForIME();
    const std::u16string run = u"|cFFFF0000ab|r";
    EXPECT_EQ(IIMETextTags::Get().GetTextTagBackwardLength(run.data() + run.size() - 1, int(run.size())), 13);
    EXPECT_EQ(IIMETextTags::Get().TaggedTextVisibleLength(run.data(), int(run.size())), 2);
    // The registration is global, so it is taken back for the tests that follow.
    IIMETextTags::Set(nullptr);
}
