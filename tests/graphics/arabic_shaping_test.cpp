/*
 * Checks that Arabic letters are replaced by the glyph forms their neighbours call for, and tests
 * the character-class helpers beside it. The expected values are Unicode presentation forms,
 * written as code points so that the result does not depend on how an editor displays them.
 */
#include "graphics/text/ArabicShaping.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr char16_t kBeh = 0x0628, kAlef = 0x0627, kLam = 0x0644, kFatha = 0x064E, kDal = 0x062F;

std::u16string Shape(const std::u16string& text)
{
    // The buffer is as long as the input, which suffices because shaping never lengthens these
    // texts. The returned count trims it: lam and alef need 2 places and give 1.
    std::u16string out(text.size(), u'\0');
    out.resize(size_t(ShapeArabicText(text.data(), int(text.size()), out.data())));
    return out;
}
} // namespace

TEST(ArabicShapingTest, LettersTakeTheirContextualForms)
{
    struct Case
    {
        std::u16string in, out;
    };
    // Beh shows all four forms: 0xFE8F isolated, 0xFE90 final, 0xFE91 initial and 0xFE92 medial.
    const Case cases[] = {
        {{kBeh, kBeh, kBeh}, {0xFE91, 0xFE92, 0xFE90}},
        {{kBeh}, {0xFE8F}},
        // Alef joins only backwards: the beh after it starts a new group.
        {{kBeh, kAlef, kBeh}, {0xFE91, 0xFE8E, 0xFE8F}},
        {{kBeh, kAlef, kBeh, kBeh}, {0xFE91, 0xFE8E, 0xFE91, 0xFE90}},
        {{kDal, kBeh}, {0xFEA9, 0xFE8F}},
        // Marks are transparent to joining and copied as they are.
        {{kBeh, kFatha, kBeh}, {0xFE91, kFatha, 0xFE90}},
        // Neither hamza nor a letter without forms joins.
        {{0x0621, kBeh}, {0xFE80, 0xFE8F}},
        {{0x063B}, {0}},
        {{kBeh, 0x0640}, {0xFE91, 0x0640}},
        {u"a(b", u"a(b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shape(c.in), c.out) << std::u16string_view(c.in).size();
}

TEST(ArabicShapingTest, LamAlefBecomesOneLigature)
{
    EXPECT_EQ(Shape({kLam, kAlef}), std::u16string(1, 0xFEFB));
    // The beh joins the lam, so the ligature takes its final form 0xFEFC instead of the isolated
    // 0xFEFB.
    EXPECT_EQ(Shape({kBeh, kLam, kAlef}), (std::u16string{0xFE91, 0xFEFC}));
    EXPECT_EQ(Shape({kLam, 0x0622}), std::u16string(1, 0xFEF5));
    // The ligature ends in an alef and does not join onwards, which leaves the last beh isolated.
    EXPECT_EQ(Shape({kBeh, kLam, 0x0625, kBeh}), (std::u16string{0xFE91, 0xFEFA, 0xFE8F}));
    // With a mark between them the two letters keep their own joined forms.
    EXPECT_EQ(Shape({kLam, kFatha, kAlef}), (std::u16string{0xFEDF, kFatha, 0xFE8E}));
}

TEST(ArabicShapingTest, FormTablesFollowPresentationFormsB)
{
    EXPECT_EQ(arabic::GetForm(0x064A, arabic::FORM_MEDIAL), 0xFEF4);
    EXPECT_EQ(arabic::GetForm(0x0649, arabic::FORM_FINAL), 0xFEF0);
    // A result of 0 means that the letter has no such form.
    EXPECT_EQ(arabic::GetForm(0x0649, arabic::FORM_INITIAL), 0);
    EXPECT_EQ(arabic::GetForm(0x0621, arabic::FORM_FINAL), 0);
    EXPECT_EQ(arabic::GetForm(0x0640, arabic::FORM_ISOLATED), 0x0640);
    EXPECT_EQ(arabic::GetForm(0x063A, arabic::FORM_INITIAL), 0xFECF);
    EXPECT_EQ(arabic::GetForm(0x0641, arabic::FORM_ISOLATED), 0xFED1);
}

TEST(ArabicShapingTest, BracketsAndClasses)
{
    EXPECT_EQ(MirrorBracket(u'('), u')');
    EXPECT_EQ(MirrorBracket(u'}'), u'{');
    EXPECT_EQ(MirrorBracket(u'x'), u'x');

    const std::u16string text = {u'a', 0xFE8F, u' ', u'\t', u' '};
    // The second argument is the index of the last character. The check walks back over the blanks
    // at 4, 3 and 2 and finds the form at 1.
    EXPECT_TRUE(EndsWithPresentationForm(text.data(), 4));
    EXPECT_FALSE(EndsWithPresentationForm(u"\xFE8F  ", 2)); // index 0 is never looked at
    EXPECT_FALSE(EndsWithPresentationForm(u"ab", 1));
    EXPECT_TRUE(arabic::IsPresentationForm(8));
    EXPECT_TRUE(arabic::IsNeutral(u'@'));
    EXPECT_FALSE(arabic::IsNeutral(u'5'));
    EXPECT_TRUE(arabic::IsTransparentMark(0x0670));
}
