/*
 * Checks how the locale service reads its configuration line, guards the locale name and path, and
 * picks its number tables by locale name. The functions under test are free functions over shared
 * state, so a name or code page set by one call is seen by later ones. The fixture calls Reset
 * before and after each test to return that state to its defaults.
 */
#include "foundation/locale/LocaleService.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class LocaleServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { locale_service::Reset(); }
    void TearDown() override { locale_service::Reset(); }

    testsupport::TempDir m_dir;
};

TEST_F(LocaleServiceTest, MissingOrEmptyFileKeepsTheDefaults)
{
    for (const char* c_szContent : {static_cast<const char*>(nullptr), "", "\n"})
    {
        std::filesystem::remove("locale.cfg");
        if (c_szContent)
            testsupport::WriteFile("locale.cfg", c_szContent);
        LocaleService_LoadConfig();
        EXPECT_EQ(LocaleService_GetCodePage(), 949);
        EXPECT_STREQ(LocaleService_GetLocaleName(), "quor");
        EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/quor");
    }
    EXPECT_STREQ(LocaleService_GetServiceName(), "EUROPE");
    EXPECT_TRUE(LocaleService_IsEUROPE());
}

TEST_F(LocaleServiceTest, SecondNumberIsTheCodePageAndTheNameGivesThePath)
{
    // The code page is the second number, 936, not the first, and the carriage return must not end
    // up in the name.
    testsupport::WriteFile("locale.cfg", "10022 936 zh\r\nignored 1 2\r\n");
    LocaleService_LoadConfig();
    EXPECT_EQ(LocaleService_GetCodePage(), 936);
    EXPECT_STREQ(LocaleService_GetLocaleName(), "zh");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/zh");
}

TEST_F(LocaleServiceTest, MissingOrBrokenFieldsKeepTheirDefaults)
{
    struct SCase
    {
        const char* line;
        int codePage;
        const char* name;
    };
    // Fields count from left to right up to the first bad one: in "x 1250 de" neither 1250 nor de
    // is used, while "1 1250 a/b" keeps the 1250 that stands before the refused name. A number
    // must be digits to its end and fit its type, so 12x and 99999999999 are both refused.
    const SCase cases[] = {
        {"1", 949, "quor"},
        {"1 1250", 1250, "quor"},
        {"x 1250 de", 949, "quor"},
        {"1 12x de", 949, "quor"},
        {"1 99999999999 de", 949, "quor"},
        {"  1\t1252   fr  extra", 1252, "fr"},
        {"1 1250 ../../etc", 1250, "quor"},
        {"1 1250 a/b", 1250, "quor"},
    };
    testsupport::SyserrCapture syserr;
    for (const SCase& c : cases)
    {
        // Parsing changes only the fields it accepts, so without this the 1250 of the second row
        // would still be set in the third, which expects 949.
        locale_service::Reset();
        LocaleService_ParseConfigLine(c.line);
        EXPECT_EQ(LocaleService_GetCodePage(), c.codePage) << c.line;
        EXPECT_STREQ(LocaleService_GetLocaleName(), c.name) << c.line;
        EXPECT_EQ(std::string(LocaleService_GetLocalePath()), std::string("locale/") + c.name) << c.line;
    }
}

TEST_F(LocaleServiceTest, ForceSetLocaleReplacesNameAndPathButRefusesPathsOutside)
{
    EXPECT_TRUE(LocaleService_ForceSetLocale("de", "locale/de"));
    EXPECT_STREQ(LocaleService_GetLocaleName(), "de");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/de");

    testsupport::SyserrCapture syserr;
    for (const char* c_szPath : {"/etc", "..\\x", "locale/../../x", "c:/x", ""})
        EXPECT_FALSE(LocaleService_ForceSetLocale("fr", c_szPath)) << c_szPath;
    // Length is limited too: a name of 256 characters and a path of 7 + 250 = 257 are refused.
    EXPECT_FALSE(LocaleService_ForceSetLocale(std::string(256, 'a').c_str(), "locale/a"));
    EXPECT_FALSE(LocaleService_ForceSetLocale("fr", ("locale/" + std::string(250, 'a')).c_str()));
    EXPECT_STREQ(LocaleService_GetLocaleName(), "de");
    EXPECT_TRUE(syserr.Has("LocaleService_ForceSetLocale"));
}

TEST_F(LocaleServiceTest, TheDefaultLocaleNameSelectsTheQUILLARTables)
{
    struct SCase
    {
        unsigned level;
        int standard;
        int quillar;
    };
    // Levels 42, 49 and 50 and unsigned(-1), which is 4294967295 where unsigned has 32 bits, must
    // give 0 in both tables.
    const SCase cases[] = {{0, 0, 0},  {2, 6, 7},  {39, 115, 130}, {41, 125, 150},
                           {42, 0, 0}, {49, 0, 0}, {50, 0, 0},     {unsigned(-1), 0, 0}};

    EXPECT_TRUE(LocaleService_IsQUILLAR());
    for (const SCase& c : cases)
        EXPECT_EQ(LocaleService_GetSkillPower(c.level), c.quillar) << c.level;
    EXPECT_EQ(LocaleService_GetGuildExperience(20), 42000000);

    LocaleService_ForceSetLocale("QuOr", "locale/quor");
    EXPECT_TRUE(LocaleService_IsQuor());

    LocaleService_ForceSetLocale("de", "locale/de");
    EXPECT_FALSE(LocaleService_IsQuor());
    EXPECT_FALSE(LocaleService_IsQUILLAR());
    // The same rows now have to match the other column, so the table is chosen by the locale name
    // in force at the call.
    for (const SCase& c : cases)
        EXPECT_EQ(LocaleService_GetSkillPower(c.level), c.standard) << c.level;
    EXPECT_EQ(LocaleService_GetGuildExperience(1), 6000);
    EXPECT_EQ(LocaleService_GetGuildExperience(20), 16800000);
    EXPECT_EQ(LocaleService_GetGuildExperience(21), 0);
    EXPECT_EQ(LocaleService_GetGuildExperience(-1), 0);
}

TEST_F(LocaleServiceTest, LeadByteAndCaseInsensitiveCompare)
{
    // Where char is signed, 0x80 and 0xB1 arrive as negative numbers and must still count as lead
    // bytes.
    EXPECT_TRUE(LocaleService_IsLeadByte(char(0x80)));
    EXPECT_TRUE(LocaleService_IsLeadByte(char(0xB1)));
    EXPECT_FALSE(LocaleService_IsLeadByte('A'));

    EXPECT_EQ(LocaleService_StringCompareCI("HeLLo", "hello", 5), 0);
    // The count limits the comparison: with 3 the last letters are not reached, with 4 the x sorts
    // before the y.
    EXPECT_EQ(LocaleService_StringCompareCI("abcX", "ABCy", 3), 0);
    EXPECT_LT(LocaleService_StringCompareCI("abcX", "ABCy", 4), 0);
    EXPECT_GT(LocaleService_StringCompareCI("b", "A", 1), 0);
    // A count of 10 runs past both strings, so the comparison has to end at the terminator, where
    // the shorter string sorts first.
    EXPECT_LT(LocaleService_StringCompareCI("ab", "abc", 10), 0);
    EXPECT_EQ(LocaleService_StringCompareCI("ab", "ab", 10), 0);
    // Letters fold to lower case, so '_' sorts before them.
    EXPECT_LT(LocaleService_StringCompareCI("_", "A", 1), 0);
}
} // namespace
