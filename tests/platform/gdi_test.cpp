/*
 * Tests the GDI calls for fonts, text and bitmaps by drawing into memory and reading pixels back.
 * GdiFixedTest swaps in a rasterizer with known widths, so positions can be checked to the pixel;
 * the GdiFreeTypeTest cases use real fonts and check looser bounds. A selected object cannot be
 * deleted, so tests keep what SelectObject returned and select it again before deleting their
 * font.
 */
#include "platform/Charsets.h"
#include "platform/FontFamilies.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "platform/gdi/FontRasterizer.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Owns a context and a 32-bit bitmap selected into it; pixels points into the bitmap and dies with
// it.
struct SCanvas
{
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;

    SCanvas(int w, int h)
    {
        width = w;
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height puts row 0 at the top, and 32-bit rows need no padding, so At can
        // index by y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        SelectObject(dc, bitmap);
    }
    ~SCanvas()
    {
        // The context goes first, since DeleteObject refuses an object that is still selected.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t At(int x, int y) const { return pixels[y * width + x]; }
    // Counts pixels whose low byte, blue, is not zero; x1 and y1 are excluded. It needs a
    // background without blue and a text colour with it.
    int Covered(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += (At(x, y) & 0xFF) != 0;
        return count;
    }
};

HFONT MakeFont(LONG height, BYTE charset, const char* face, LONG weight = FW_NORMAL)
{
    LOGFONT logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfCharSet = charset;
    logFont.lfQuality = ANTIALIASED_QUALITY;
    // strncpy adds no terminator to a name that fills its limit; the last byte, zeroed above and
    // not written here, supplies it.
    std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

class GdiFixedTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::gdi::SetFontRasterizer(&m_rasterizer); }
    // The rasterizer is a member, so it is taken out before it is destroyed. Faults outlive the
    // test and must not reach the next one. The test's canvas is gone by now, so a count above 0
    // means the test kept an object of its own.
    void TearDown() override
    {
        platform::gdi::SetFontRasterizer(nullptr);
        platform::gdi::Faults() = {};
        EXPECT_EQ(platform::gdi::LiveObjectCount(), 0);
    }
    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
};
} // namespace

TEST_F(GdiFixedTest, OpaqueTextFillsTheCellAndDrawsTheGlyphs)
{
    SCanvas canvas(64, 32);
    std::fill(canvas.pixels, canvas.pixels + 64 * 32, 0x00123456u);
    HFONT font = MakeFont(16, ANSI_CHARSET, "arial");
    HGDIOBJ old = SelectObject(canvas.dc, font);
    ASSERT_NE(old, nullptr);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    // The text is 8 + 8 + 3 = 19 wide and starts at 2, so it covers columns 2 to 20 and rows 4 to
    // 19. The fixed glyphs fill their whole cell, which is why its corners can be tested.
    m_rasterizer.m_advances[U'i'] = 3;
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 4, "a i", 3));

    // a: 8 wide, space: 8 blank, i: 3; cell 16 high from y = 4.
    EXPECT_EQ(canvas.At(2, 4), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(9, 19), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(10, 10), 0u); // the space: background
    EXPECT_EQ(canvas.At(18, 10), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(21, 10), 0x00123456u); // past the extent
    EXPECT_EQ(canvas.At(2, 3), 0x00123456u);
    EXPECT_EQ(canvas.At(2, 20), 0x00123456u);

    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "a i", 3, &size));
    EXPECT_EQ(size.cx, 19);
    EXPECT_EQ(size.cy, 16);
    ABCFLOAT abc[2]{};
    ASSERT_TRUE(GetCharABCWidthsFloatW(canvas.dc, 'h', 'i', abc));
    EXPECT_FLOAT_EQ(abc[0].abcfB, 8.0f);
    EXPECT_FLOAT_EQ(abc[1].abcfB, 3.0f);

    EXPECT_EQ(SelectObject(canvas.dc, old), ToGdiObject(font));
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(GdiFixedTest, TransparentTextKeepsTheBackgroundAndBlendsTheColour)
{
    SCanvas canvas(32, 16);
    HFONT font = MakeFont(8, ANSI_CHARSET, "arial");
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(0x10, 0x20, 0x30));
    std::fill(canvas.pixels, canvas.pixels + 32 * 16, 0x00ABCDEFu);
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, " x", 2));
    EXPECT_EQ(canvas.At(0, 0), 0x00ABCDEFu);
    // The space is 8 wide, so x starts at column 8. Its pixels are fully covered and take the text
    // colour unmixed; RGB stores red lowest, the bitmap blue lowest, hence 0x00102030.
    EXPECT_EQ(canvas.At(8, 0), 0x00102030u);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}

TEST_F(GdiFixedTest, HandlesAreCheckedAndSelectedObjectsStayAlive)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(12, ANSI_CHARSET, "x");
    HGDIOBJ stock = SelectObject(dc, font);
    EXPECT_FALSE(DeleteObject(font)); // still selected
    SelectObject(dc, stock);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font)); // stale
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc))); // a context is not an object
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // A 24-bit section is refused, and so is one of 2^20 by 2^20 pixels, whose 2^42 bytes do not
    // fit a 32-bit size. bits stays null after both.
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biWidth = 1 << 20;
    info.bmiHeader.biHeight = -(1 << 20);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST_F(GdiFixedTest, FaultsAndUnmeasurableCharacters)
{
    SCanvas canvas(16, 16);
    HFONT font = MakeFont(12, ANSI_CHARSET, "x");
    HGDIOBJ old = SelectObject(canvas.dc, font);
    m_rasterizer.m_missing.insert(U'q');
    ABCFLOAT abc{};
    // A character without a glyph makes the width query fail, but in an extent it only counts as 0
    // wide and the line keeps its height of 12.
    EXPECT_FALSE(GetCharABCWidthsFloatW(canvas.dc, 'q', 'q', &abc));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "q", 1, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 12);

    // Each flag affects a different call, so one left set does not disturb the checks after it.
    platform::gdi::Faults().failTextExtent = true;
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc, "a", 1, &size));
    platform::gdi::Faults().failABCWidths = true;
    EXPECT_FALSE(GetCharABCWidthsFloatW(canvas.dc, 'a', 'a', &abc));
    platform::gdi::Faults().failCreateCompatibleDC = true;
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    platform::gdi::Faults().failCreateFont = true;
    EXPECT_EQ(MakeFont(12, ANSI_CHARSET, "x"), nullptr);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}

TEST(GdiFreeTypeTest, CellsTallerThanAnyScreenAreRefusedAndLongExtentsSaturate)
{
    platform::gdi::SetFontRasterizer(nullptr);
    // 16385 is refused with either sign, while 16384, used below, is accepted. INT32_MIN is the
    // edge case, as it has no positive counterpart in 32 bits.
    for (const LONG lHeight : {16385, -16385, INT32_MAX, INT32_MIN})
        EXPECT_EQ(MakeFont(lHeight, ANSI_CHARSET, "DejaVu Sans"), nullptr) << lHeight;
    SCanvas canvas(16, 16);
    HFONT font = MakeFont(16384, ANSI_CHARSET, "DejaVu Sans");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    // The total passes INT32_MAX once each W is wider than 2147483647 / 200000, about 10737
    // pixels; the width must then stop at the maximum, not wrap.
    const std::string text(200000, 'W');
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text.c_str(), int(text.size()), &size));
    EXPECT_EQ(size.cx, INT32_MAX);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}

TEST(GdiFreeTypeTest, RealFontsDrawLatinAndHangulAtTheAskedCellHeight)
{
    platform::gdi::SetFontRasterizer(nullptr);
    SCanvas canvas(64, 32);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));

    HFONT latin = MakeFont(16, ANSI_CHARSET, "DejaVu Sans");
    ASSERT_NE(latin, nullptr);
    HGDIOBJ old = SelectObject(canvas.dc, latin);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "W", 1, &size));
    EXPECT_EQ(size.cy, 16);
    EXPECT_GT(size.cx, 8);
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "W", 1));
    EXPECT_GT(canvas.Covered(0, 0, size.cx, 16), 20);
    // Two columns of slack allow for soft edges past the extent. The right half is shown empty
    // here, so later coverage there comes from the syllable alone.
    EXPECT_EQ(canvas.Covered(size.cx + 2, 0, 64, 32), 0);

    // A Hangul face name the machine lacks resolves to a font that has the syllables.
    HFONT hangul = MakeFont(16, HANGUL_CHARSET, "gulim");
    ASSERT_NE(hangul, nullptr);
    SelectObject(canvas.dc, hangul);
    const char16_t syllable[] = {0xD55C};
    ABCFLOAT abc{};
    ASSERT_TRUE(GetCharABCWidthsFloatW(canvas.dc, syllable[0], syllable[0], &abc));
    EXPECT_GT(abc.abcfB, 6.0f);
    ASSERT_TRUE(TextOutW(canvas.dc, 32, 0, syllable, 1));
    EXPECT_GT(canvas.Covered(32, 0, 64, 16), 20);

    SelectObject(canvas.dc, old);
    DeleteObject(latin);
    DeleteObject(hangul);
}

TEST(GdiFreeTypeTest, ACharacterTheFaceLacksComesFromAnInstalledFontThatHasIt)
{
    // The demo's face has no Hangul: each syllable is drawn from another font, not as the face's missing-glyph box.
    if (platform::EnumFontFamilyNames(HANGUL_CHARSET).empty())
        GTEST_SKIP() << "no installed font has Hangul";
    // The charset must not matter: with ANSI_CHARSET too, the syllables have to come from another
    // font.
    for (const BYTE charset : {BYTE(HANGUL_CHARSET), BYTE(ANSI_CHARSET)})
    {
        LOGFONTA logFont{};
        logFont.lfHeight = 16;
        logFont.lfWeight = FW_NORMAL;
        logFont.lfCharSet = charset;
        logFont.lfQuality = ANTIALIASED_QUALITY;
        const std::unique_ptr<platform::gdi::IFontFace> face =
            platform::gdi::GetFreeTypeRasterizer().OpenFace(logFont, "DejaVu Sans");
        ASSERT_NE(face, nullptr);
        platform::gdi::SGlyphBitmap han, geul, box;
        ASSERT_TRUE(face->RenderGlyph(0xD55C, han));
        ASSERT_TRUE(face->RenderGlyph(0xAE00, geul));
        ASSERT_TRUE(face->RenderGlyph(0xFFFF, box)); // in no font: the face's own box
        const auto Same = [](const platform::gdi::SGlyphBitmap& a, const platform::gdi::SGlyphBitmap& b)
        { return a.iWidth == b.iWidth && a.iRows == b.iRows && a.coverage == b.coverage; };
        // Differing from this face's box is not enough, since another font can have a box of its
        // own; two syllables that also differ from each other rule that out.
        EXPECT_FALSE(Same(han, box)) << int(charset);
        EXPECT_FALSE(Same(han, geul)) << int(charset);
        // Counting strongly covered pixels rules out an empty or nearly blank glyph.
        EXPECT_GT(std::count_if(han.coverage.begin(), han.coverage.end(), [](uint8_t c) { return c > 128; }), 20)
            << int(charset);
        ABCFLOAT abc{};
        ASSERT_TRUE(face->GetABCWidths(0xD55C, abc));
        EXPECT_GT(abc.abcfA + abc.abcfB + abc.abcfC, 10.0f) << "a syllable is about a square";
    }
}
