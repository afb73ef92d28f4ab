#include "graphics/font/GlyphPageWhite.h"
#include "tests/graphics/FontFixture.h"

#include "platform/Charsets.h"

#include <string>

namespace
{
using SCharacterInfo = CGraphicFontTexture::SCharacterInfo;
using testsupport::FontFixture;
} // namespace

TEST(FontNameTest, FaceSizeAndItalicFromTheName)
{
    // The size follows the last colon, so "a:b:9.fnt" has the face "a:b". With no colon the size
    // is 12, while a colon with no digits after it gives 0. Seven digits are accepted and eight
    // are refused. The longest face in the table is cut from 36 characters to 31, and a name with
    // no extension still succeeds, with an empty face.
    struct Case
    {
        const char* name;
        bool ok;
        std::string face;
        int size;
        bool italic;
    };
    const Case cases[] = {
        {"arial:12.fnt", true, "arial", 12, false},
        {"arial:12i.fnt", true, "arial", 12, true},
        {"arial.fnt", true, "arial", 12, false},
        {"tahoma:.fnt", true, "tahoma", 0, false},
        {"a:b:9.fnt", true, "a:b", 9, false},
        {"plain", true, "", 12, false},
        {"x:1234567.fnt", true, "x", 1234567, false},
        {"x:12345678.fnt", false, "x", 0, false},
        {"abcdefghijklmnopqrstuvwxyz0123456789:10.fnt", true, "abcdefghijklmnopqrstuvwxyz01234", 10, false},
    };
    for (const Case& c : cases)
    {
        std::string face;
        int size = -1;
        bool italic = false;
        EXPECT_EQ(ParseFontFileName(c.name, face, size, italic), c.ok) << c.name;
        // A refused name promises nothing about its outputs, so the face and size in that row are
        // not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(face, c.face) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(italic, c.italic) << c.name;
    }
}

class GraphicFontTest : public FontFixture
{
};

TEST_F(GraphicFontTest, PagesAre256Or512ByTheLargestTexture)
{
    struct Case
    {
        DWORD maxWidth, maxHeight;
        int width, height;
    };
    // Width and height are chosen separately: a largest texture side of 1024 or more gives 512
    // here, and 512 or 256 gives 256. A device limited to 2048 by 256 therefore gets a page of 512
    // by 256.
    for (const Case& c : {Case{512, 512, 256, 256}, Case{1024, 2048, 512, 512}, Case{2048, 256, 512, 256}})
    {
        // The limit has to be in place before Create, which makes the canvas and the first page
        // from it.
        testsupport::MaxTextureProbe::Set(c.maxWidth, c.maxHeight);
        CGraphicFontTexture font;
        ASSERT_TRUE(font.Create("arial", 12, false));
        EXPECT_EQ(font.GetCanvas().GetWidth(), c.width);
        EXPECT_EQ(font.GetCanvas().GetHeight(), c.height);
        ASSERT_EQ(font.GetPageCount(), 1u);
        EXPECT_EQ(font.GetPage(0)->GetWidth(), c.width);
        EXPECT_FALSE(font.IsEmpty());
    }
}

TEST_F(GraphicFontTest, GlyphsFillRowsThenPages)
{
    testsupport::MaxTextureProbe::Set(512, 512);
    CGraphicFontTexture font;
    ASSERT_TRUE(font.Create("arial", 12, false));

    // Cells are 9 wide (8 + 1) and 12 high: 28 to a row of 256, 19 rows to a page.
    const SCharacterInfo* first = font.GetCharacterInfo(1252, 0x4E00);
    // The record covers the whole cell with its spare column, hence a width of 9, but the pen
    // moves on by the 8 of the advance.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 9);
    EXPECT_EQ(first->height, 12);
    EXPECT_FLOAT_EQ(first->advance, 8.0f);
    EXPECT_FLOAT_EQ(first->right, 9.0f / 256.0f);
    // Fills columns 1 to 27. The 28 cells end at 28 * 9 = 252, and a 29th would need 261 of the
    // 256 pixels, so the next glyph has to start a row.
    for (int i = 1; i < 28; ++i)
        font.GetCharacterInfo(1252, char16_t(0x4E00 + i));
    const SCharacterInfo* secondRow = font.GetCharacterInfo(1252, char16_t(0x4E00 + 28));
    ASSERT_NE(secondRow, nullptr);
    EXPECT_FLOAT_EQ(secondRow->left, 0.0f);
    EXPECT_FLOAT_EQ(secondRow->top, 13.0f / 256.0f); // one pixel below the row's tallest glyph

    // Rows are 13 apart, so 19 of them end at 247, and a twentieth would reach 247 + 12 = 259.
    // Glyphs up to number 531 therefore stay on page 0, and number 532 is the first on page 1.
    for (int i = 29; i < 28 * 19; ++i)
        ASSERT_EQ(font.GetCharacterInfo(1252, char16_t(0x4E00 + i))->index, 0) << i;
    const SCharacterInfo* nextPage = font.GetCharacterInfo(1252, char16_t(0x4E00 + 28 * 19));
    ASSERT_NE(nextPage, nullptr);
    EXPECT_EQ(nextPage->index, 1);
    EXPECT_FLOAT_EQ(nextPage->left, 0.0f);
    EXPECT_FLOAT_EQ(nextPage->top, 0.0f);
    EXPECT_EQ(font.GetPageCount(), 2u);

    // The full page got its glyphs when the new one opened.
    const auto texels = PageTexels(*font.GetPage(0));
    ASSERT_EQ(texels.size(), 256u * 256u);
    // A drawn texel is fully opaque white, 0xFFFF, in the 16-bit page. Column 7 is the last one
    // the glyph covers, and column 8 is the spare one.
    EXPECT_EQ(texels[0], 0xFFFF);
    EXPECT_EQ(texels[7], 0xFFFF);
    EXPECT_EQ(texels[8], 0);
    EXPECT_EQ(texels[9 * 27 + 8], 0);    // the cell's spare column
    EXPECT_EQ(texels[12 * 256], 0);      // the row gap
    EXPECT_EQ(texels[13 * 256], 0xFFFF); // the second row

    // Each page has its white block in the corner, clear of every cell (the last cells end short of it).
    ASSERT_TRUE(font.UpdateTexture());
    // Page 1 is still being filled, so it has its single glyph only because UpdateTexture was
    // called just above.
    for (size_t uPage : {size_t(0), size_t(1)})
    {
        const auto page = PageTexels(*font.GetPage(uPage));
        // Looks at the last 4 by 4 texels. The white block is the 2 by 2 at 254 and 255, and the
        // texels around it must stay empty.
        for (int y = 252; y < 256; ++y)
            for (int x = 252; x < 256; ++x)
                EXPECT_EQ(page[size_t(y) * 256 + size_t(x)], x >= 254 && y >= 254 ? 0xFFFF : 0)
                    << uPage << ": " << x << ", " << y;
    }
    // 255/256 is the point where the four white texels meet, so even a filtered sample there mixes
    // nothing but white.
    EXPECT_FLOAT_EQ(GetGlyphPageWhiteTexCoord(font).x, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(GetGlyphPageWhiteTexCoord(font).y, 255.0f / 256.0f);
}

TEST_F(GraphicFontTest, EachCharacterIsDrawnOncePerCodePageWithThatPagesFont)
{
    CGraphicFontTexture font;
    ASSERT_TRUE(font.Create("arial", 12, false));
    // Three requests lead to two renders: the second one for code page 1252 returns the same
    // record, while code page 949 gets its own, drawn with the Hangul charset.
    const SCharacterInfo* a = font.GetCharacterInfo(1252, u'a');
    EXPECT_EQ(font.GetCharacterInfo(1252, u'a'), a);
    const SCharacterInfo* korean = font.GetCharacterInfo(949, u'a');
    ASSERT_NE(korean, nullptr);
    EXPECT_NE(korean, a);
    ASSERT_EQ(m_rasterizer.m_renders.size(), 2u);
    EXPECT_EQ(m_rasterizer.m_renders[0].byCharset, GetCharsetByCodePage(1252));
    EXPECT_EQ(m_rasterizer.m_renders[1].byCharset, HANGUL_CHARSET);
    EXPECT_EQ(m_rasterizer.m_renders[1].strFace, "arial");

    // A backspace is measured and drawn as a space under its own key.
    const SCharacterInfo* backspace = font.GetCharacterInfo(1252, 8);
    ASSERT_NE(backspace, nullptr);
    EXPECT_EQ(m_rasterizer.m_renders.back().ch, U' ');
    // The record is kept under the code asked for, not the one drawn, so 8 and the space do not
    // share one although they look the same.
    EXPECT_NE(backspace, font.GetCharacterInfo(1252, u' '));
}

TEST_F(GraphicFontTest, UnmeasurableAndOversizedGlyphsGiveNone)
{
    // The rasterizer reports this character as missing, so there is nothing to measure and no
    // record to return.
    m_rasterizer.m_missing.insert(U'q');
    CGraphicFontTexture font;
    ASSERT_TRUE(font.Create("arial", 12, false));
    EXPECT_EQ(font.GetCharacterInfo(1252, u'q'), nullptr);

    // An advance of 600 is wider than even a 512 page. The glyph has to be refused without opening
    // a new page, since it would not fit there either.
    m_rasterizer.m_advances[U'W'] = 600;
    EXPECT_EQ(font.GetCharacterInfo(1252, u'W'), nullptr);
    EXPECT_EQ(font.GetPageCount(), 1u);

    // The same limit applies to the height: the font itself is created, but its glyphs, 600 high,
    // fit on no page.
    CGraphicFontTexture huge;
    ASSERT_TRUE(huge.Create("arial", 600, false));
    EXPECT_EQ(huge.GetCharacterInfo(1252, u'a'), nullptr);
    EXPECT_EQ(huge.GetPageCount(), 1u);
}

TEST_F(GraphicFontTest, TextResourceLoadsFromItsNameAndClears)
{
    CGraphicText text("verdana:14i.fnt");
    EXPECT_TRUE(text.IsType(CGraphicText::Type()));
    EXPECT_TRUE(text.IsType(CResource::Type()));
    // The name is parsed and the font built by the time AddReference returns, so the checks on the
    // font come after it.
    text.AddReference();
    ASSERT_FALSE(text.IsEmpty());
    CGraphicFontTexture* font = text.GetFontTexturePointer();
    EXPECT_STREQ(font->GetFontName(), "verdana");
    EXPECT_EQ(font->GetFontSize(), 14);
    EXPECT_TRUE(font->IsItalic());
    ASSERT_NE(font->GetCharacterInfo(1252, u'x'), nullptr);
    EXPECT_EQ(font->GetCharacterInfo(1252, u'x')->height, 14);

    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
    // Clear drops the pages but leaves the font object in place, so the pointer taken earlier can
    // still be asked.
    EXPECT_EQ(font->GetPageCount(), 0u);

    // Nine digits are past the limit of seven, so the load ends in the error state and leaves the
    // resource empty.
    CGraphicText refused("x:123456789.fnt");
    refused.AddReference();
    EXPECT_EQ(refused.GetState(), CResource::STATE_ERROR);
    EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(GraphicFontTest, FailuresOfTheCanvasOrTheFirstPageFailTheFont)
{
    CGraphicFontTexture font;
    platform::gdi::Faults().failCreateDIBSection = true;
    EXPECT_FALSE(font.Create("arial", 12, false));
    // The first fault is lifted so that the next Create gets past the canvas and fails on the
    // page's texture instead.
    platform::gdi::Faults() = {};
    Faults().Inject("CreateTexture", E_OUTOFMEMORY, 1);
    EXPECT_FALSE(font.Create("arial", 12, false));
    // After a failed Create the font has to answer with no glyph. The same object can then be
    // created again, because the texture fault was used up by the attempt above.
    EXPECT_EQ(font.GetCharacterInfo(1252, u'a'), nullptr);
    EXPECT_TRUE(font.Create("arial", 12, false));
}

// Real text through FreeType: the glyph page gets covered texels where the letters are.
TEST_F(GraphicFontTest, FreeTypeGlyphsReachThePage)
{
    platform::gdi::SetFontRasterizer(nullptr);
    CGraphicFontTexture font;
    ASSERT_TRUE(font.Create("dejavu sans", 16, false));
    const SCharacterInfo* w = font.GetCharacterInfo(1252, u'W');
    const SCharacterInfo* space = font.GetCharacterInfo(1252, u' ');
    ASSERT_NE(w, nullptr);
    ASSERT_NE(space, nullptr);
    ASSERT_TRUE(font.UpdateTexture());
    EXPECT_EQ(w->height, 16);
    EXPECT_GT(w->advance, 10.0f);

    const auto texels = PageTexels(*font.GetPage(0));
    const int size = font.GetPage(0)->GetWidth();
    // Counts the fully covered texels in a glyph's cell, turning its texture coordinates back into
    // pixels. Texels on a soft edge have a lower alpha and are left out.
    const auto covered = [&](const SCharacterInfo& info)
    {
        int count = 0;
        for (int y = int(info.top * size); y < int(info.bottom * size); ++y)
            for (int x = int(info.left * size); x < int(info.right * size); ++x)
                count += texels[size_t(y * size + x)] == 0xFFFF;
        return count;
    };
    EXPECT_GT(covered(*w), 30);
    // A space has a record and a cell, so that the pen can move past it, but nothing is drawn
    // there.
    EXPECT_EQ(covered(*space), 0);
}
