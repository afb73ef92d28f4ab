/*
 * Checks how the default font name turns into file names and how the default font and its italic
 * form are fetched, cached and given back. A fake source stands behind the font functions and
 * counts lookups and references, so a test can see when a font is looked up again and who still
 * holds it. The font state is global, so the fixture resets it around each test.
 */
#include "graphics/font/DefaultFont.h"
#include "tests/support/SyserrCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Stands in for a font resource: the code under test only passes its address around.
struct SFakeFont
{
    std::string name;
    int references = 0;
};

SFakeFont* Fake(CGraphicText* pFont)
{
    return reinterpret_cast<SFakeFont*>(pFont);
}

// The resource manager's part: one resource per name, kept for the test's life.
class FakeFontSource : public IDefaultFontSource
{
public:
    CGraphicText* GetFontResource(const char* c_szFileName) override
    {
        ++lookups;
        if (missing)
            return nullptr;
        // Indexing creates the entry on the first lookup of a name. Map nodes do not move, so the
        // address handed out stays good while other fonts are added.
        SFakeFont& font = fonts[c_szFileName];
        font.name = c_szFileName;
        return reinterpret_cast<CGraphicText*>(&font);
    }
    void AddReference(CGraphicText* pFont) override { ++Fake(pFont)->references; }
    void Release(CGraphicText* pFont) override { --Fake(pFont)->references; }

    std::map<std::string, SFakeFont> fonts;
    int lookups = 0;
    bool missing = false;
};

class GlobalsTest : public ::testing::Test
{
protected:
    void SetUp() override { default_font::Reset(); }
    void TearDown() override { default_font::Reset(); }
};

TEST_F(GlobalsTest, FontNamesWithAndWithoutAColon)
{
    EXPECT_STREQ(GetDefaultFontName(), "\xB1\xBC\xB8\xB2\xC3\xBC:12.fnt");
    EXPECT_STREQ(GetDefaultItalicFontName(), "\xB1\xBC\xB8\xB2\xC3\xBC:12i.fnt");

    SetDefaultFontName("Arial:14");
    EXPECT_STREQ(GetDefaultFontName(), "Arial:14.fnt");
    EXPECT_STREQ(GetDefaultItalicFontName(), "Arial:14i.fnt");

    // Without a colon there is no size to mark, so both names come out the same; "Arial:14" gets
    // its "i" after the size.
    SetDefaultFontName("Tahoma");
    EXPECT_STREQ(GetDefaultFontName(), "Tahoma.fnt");
    EXPECT_STREQ(GetDefaultItalicFontName(), "Tahoma.fnt");
}

TEST_F(GlobalsTest, FontsAreFetchedOnceAndAgainAfterANameChange)
{
    // No source exists yet, so there is nothing to fetch from.
    EXPECT_EQ(GetDefaultFont(), nullptr);

    FakeFontSource source;
    SFakeFont* pFont = Fake(GetDefaultFont());
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->name, GetDefaultFontName());
    EXPECT_EQ(Fake(GetDefaultItalicFont())->name, GetDefaultItalicFontName());
    EXPECT_EQ(Fake(GetDefaultFont()), pFont);
    // One lookup for each of the two fonts; the repeated plain fetch used the kept pointer.
    EXPECT_EQ(source.lookups, 2);
    EXPECT_EQ(pFont->references, 1);

    SetDefaultFontName("Arial:14");
    SFakeFont* pArial = Fake(GetDefaultFont());
    EXPECT_EQ(pArial->name, "Arial:14.fnt");
    EXPECT_EQ(Fake(GetDefaultItalicFont())->name, "Arial:14i.fnt");
    EXPECT_EQ(pFont->references, 0);
    EXPECT_EQ(pArial->references, 1);
    // The name change costs two more lookups, 2 + 2 = 4.
    EXPECT_EQ(source.lookups, 4);

    // Forgetting drops the pointer but not its reference; the next call takes a new one.
    ForgetDefaultFont();
    EXPECT_EQ(Fake(GetDefaultFont()), pArial);
    EXPECT_EQ(pArial->references, 2);

    ReleaseDefaultFont();
    EXPECT_EQ(pArial->references, 1);
    EXPECT_EQ(source.fonts["Arial:14i.fnt"].references, 1);
    // A later fetch never releases the dropped italic font (its resource may be gone by then).
    EXPECT_EQ(Fake(GetDefaultItalicFont())->name, "Arial:14i.fnt");
    EXPECT_EQ(source.fonts["Arial:14i.fnt"].references, 2);
    // The local source is destroyed before TearDown runs, so the state is reset while the source
    // still exists.
    default_font::Reset();
}

TEST_F(GlobalsTest, AMissingFontReleasesThePreviousOne)
{
    FakeFontSource source;
    SFakeFont* pFont = Fake(GetDefaultFont());
    source.missing = true;
    SetDefaultFontName("Gone:9");
    EXPECT_EQ(GetDefaultFont(), nullptr);
    // The old reference goes back even though the new lookup returned null.
    EXPECT_EQ(pFont->references, 0);
}
} // namespace
