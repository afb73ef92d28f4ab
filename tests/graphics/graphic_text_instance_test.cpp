/*
 * Checks how a text instance turns a tagged string into glyphs, colours and links, and how those
 * are measured, hit by the mouse and drawn. Text is set with SetValue and laid out by Update, and
 * Render then draws it and looks for the link under the cursor. Expected glyphs are requested from
 * the same font texture as the instance uses, so equal characters compare as equal pointers. Every
 * glyph of the 12 pixel test font advances by 8, which is what the positions below are worked out
 * from. The hyperlink cursor and the instance pool are shared by all instances, so the tests put
 * them back.
 */
#include "graphics/text/GraphicTextInstance.h"

#include "foundation/ime/IME.h"
#include "graphics/font/GlyphPageWhite.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/TextBatch.h"
#include "platform/Charsets.h"
#include "tests/graphics/FontFixture.h"

#include <array>
#include <cmath>
#include <string>

namespace
{
using SCharacterInfo = CGraphicFontTexture::SCharacterInfo;
constexpr DWORD kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;

// Gives each test one font and one white instance that is laid out with it. The fixture holds its
// own reference to the font, so the font stays loaded while a test switches the instance to
// another one.
class TextInstanceTest : public testsupport::FontFixture
{
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        m_font.AddReference();
        m_instance.SetTextPointer(&m_font);
        m_instance.SetColor(kWhite);
    }
    void TearDown() override
    {
        // The instance goes first, since its glyph list points at records that belong to the font.
        m_instance.Destroy();
        m_font.Release();
        // The cursor is static and would otherwise still be over a link's place in the next test.
        CGraphicTextInstance::SetHyperlinkCursor(0, 0);
        FontFixture::TearDown();
    }

    // Returns the font's own record for the character, drawing it if no one has asked for it yet.
    // Layout gets the same pointer for the same character and code page.
    SCharacterInfo* Glyph(char16_t wch, WORD wCodePage = 1252)
    {
        return m_font.GetFontTexturePointer()->GetCharacterInfo(wCodePage, wch);
    }

    // The glyphs a text should lay out to, in drawing order.
    std::vector<SCharacterInfo*> Glyphs(std::u16string_view text, WORD wCodePage = 1252)
    {
        std::vector<SCharacterInfo*> glyphs;
        for (char16_t wch : text)
            glyphs.push_back(Glyph(wch, wCodePage));
        return glyphs;
    }

    // SetValue only stores the string. The glyphs, colours and links are there after Update.
    void Lay(const char* c_szText)
    {
        m_instance.SetValue(c_szText);
        m_instance.Update();
    }

    int Width()
    {
        int width = 0, height = 0;
        m_instance.GetTextSize(&width, &height);
        return width;
    }

    CGraphicText m_font{"arial:12.fnt"};
    CGraphicTextInstance m_instance;
};
} // namespace

// A pooled instance (a chat line) is destroyed and laid out again many times: it keeps no room of an old long text.
TEST_F(TextInstanceTest, ADestroyedInstanceKeepsNoRoomOfItsText)
{
    // The length makes sure that there is real room to give back. Clearing the lists would leave
    // their capacity, so it is the capacity that is compared with zero.
    Lay(std::string(1000, 'a').c_str());
    ASSERT_GT(m_instance.GetGlyphs().size(), 100u);
    m_instance.Destroy();
    EXPECT_EQ(m_instance.GetGlyphs().capacity(), 0u);
    EXPECT_EQ(m_instance.GetGlyphColors().capacity(), 0u);
}

TEST_F(TextInstanceTest, ColourTagsColourTheGlyphsBetweenThem)
{
    // The colour tag takes eight hex digits, alpha first, and lasts until |r. A doubled bar draws
    // one bar, so nine glyphs remain: three red ones and six in the text colour.
    Lay("|cFFFF0000Red|r and ||");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(u"Red and |"));
    const std::vector<DWORD> colors = {kRed, kRed, kRed, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};
    EXPECT_EQ(m_instance.GetGlyphColors(), colors);
    EXPECT_EQ(Width(), 9 * 8);

    // A new text colour reaches the untagged glyphs only.
    m_instance.SetColor(0xFF00FF00);
    // There is no Update in between: SetColor by itself has to change the untagged glyphs and
    // leave the tagged ones alone.
    EXPECT_EQ(m_instance.GetGlyphColors()[0], kRed);
    EXPECT_EQ(m_instance.GetGlyphColors()[3], 0xFF00FF00);

    // Digits that are not hex give opaque white. The text colour is green by now, so this is not a
    // fall back to it.
    Lay("|cFFzz0000x");
    EXPECT_EQ(m_instance.GetGlyphColors()[0], 0xFFFFFFFF);
    // With fewer than eight digits there is no tag, and the characters are drawn as they stand.
    Lay("|c12345");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(u"|c12345"));
}

TEST_F(TextInstanceTest, HyperlinkDataIsHiddenAndFoundUnderTheMouse)
{
    // Only the part between the two |h is drawn, and the part after |H is kept as the link's text.
    // Three glyphs come before the link, so it starts at 3 * 8 = 24 and its seven glyphs end at
    // 80.
    Lay("go |Hitem:1|h[Sword]|h");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(u"go [Sword]"));
    ASSERT_EQ(m_instance.GetHyperlinks().size(), 1u);
    const SHyperlink& link = m_instance.GetHyperlinks()[0];
    EXPECT_EQ(link.text, u"item:1");
    EXPECT_EQ(link.sx, 24);
    EXPECT_EQ(link.ex, 24 + 7 * 8);

    m_instance.SetPosition(100.0f, 50.0f);
    // The cursor is 30 pixels into the text, inside the link's 24 to 80. Render does the search,
    // so the link can be read only after it.
    CGraphicTextInstance::SetHyperlinkCursor(100 + 30, 55);
    m_instance.Render();
    char buffer[32] = {};
    ASSERT_EQ(CGraphicTextInstance::GetHyperlink(buffer, sizeof(buffer)), 6);
    // The call returns the length, and the string is built from it rather than from a terminating
    // zero.
    EXPECT_EQ(std::string(buffer, 6), "item:1");

    // 10 pixels in is over "go ", and the new Render has to forget the link found by the one
    // before.
    CGraphicTextInstance::SetHyperlinkCursor(100 + 10, 55);
    m_instance.Render();
    EXPECT_EQ(CGraphicTextInstance::GetHyperlink(buffer, sizeof(buffer)), 0);
}

TEST_F(TextInstanceTest, CodePageTagsSwitchOnlyWithTextAfterThem)
{
    // A code page tag at the very end has no text to switch, so it is drawn as ordinary
    // characters.
    Lay("abc@1258");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(u"abc@1258"));

    // Emptied so that the last render looked at below belongs to this text.
    m_rasterizer.m_renders.clear();
    // In code page 1258 the byte EC is a combining acute accent. It joins the letter before it, so
    // the "a" and the accent become the single glyph U+00E1.
    Lay("a@1258a\xEC");
    ASSERT_EQ(m_instance.GetGlyphs().size(), 2u);
    EXPECT_EQ(m_instance.GetGlyphs()[1], Glyph(0x00E1, 1258));
    ASSERT_FALSE(m_rasterizer.m_renders.empty());
    EXPECT_EQ(m_rasterizer.m_renders.back().byCharset, VIETNAMESE_CHARSET);
}

TEST_F(TextInstanceTest, SecretTextDrawsAsterisks)
{
    m_instance.SetSecret(true);
    // The bar becomes an asterisk too: a secret text is not read for tags, so the number of
    // asterisks equals the number of characters typed.
    Lay("p|w");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(u"***"));
}

TEST_F(TextInstanceTest, GlyphsPastTheLimitCountButAreDrawnOnlyWhenWrapping)
{
    // Two glyphs take 16 of the 20 pixels and a third would reach 24, so six glyphs make three
    // lines. The width still counts all six, as if on one line: 6 * 8 = 48.
    m_instance.SetLimitWidth(20.0f);
    Lay("abcdef");
    EXPECT_EQ(Width(), 48);
    EXPECT_EQ(m_instance.GetLineCount(), 3);
    float x = 0, y = 0;
    // Character 3 is the second glyph of the second line, hence one glyph across and one line
    // down.
    m_instance.GetCharacterPosition(3, &x, &y);
    EXPECT_FLOAT_EQ(x, 8.0f);
    EXPECT_FLOAT_EQ(y, 12.0f);
    // Pixel 10 lies in the second glyph, which covers 8 to 16. Pixel 54 is past the full width of
    // 48, and -1 says that no character is there.
    EXPECT_EQ(m_instance.PixelPositionToCharacterPosition(10), 1);
    EXPECT_EQ(m_instance.PixelPositionToCharacterPosition(54), -1);

    // The glyphs of one page go in one draw, two triangles a glyph.
    auto drawnGlyphs = [this]
    {
        Recorder().Clear();
        m_instance.Render();
        EXPECT_EQ(Recorder().Count("DrawPrimitive"), 0u);
        const auto draws = Recorder().Find("DrawIndexedPrimitiveUP");
        EXPECT_EQ(draws.size(), 1u);
        if (draws.size() != 1)
            return 0u;
        // Four vertices and two triangles make a glyph's quad, so there are twice as many vertices
        // as triangles.
        EXPECT_EQ(draws[0]->Arg(3) * 2, draws[0]->VertexCount());
        return draws[0]->VertexCount() / 4;
    };
    // Without wrapping only the two glyphs inside the limit are drawn. With it all six are, and
    // the outline turns each glyph into five quads, 30 in all.
    EXPECT_EQ(drawnGlyphs(), 2u);
    m_instance.SetMultiLine(true);
    EXPECT_EQ(drawnGlyphs(), 6u);
    m_instance.SetOutline(true);
    EXPECT_EQ(drawnGlyphs(), 6u * 5u);
}

// Text wholly outside the view under the current transforms is not drawn; a pixel of it inside, or of its outline,
// and it is.
TEST_F(TextInstanceTest, TextOutOfTheViewIsNotDrawn)
{
    CGraphicBase::SetOrtho2D(800.0f, 600.0f, 400.0f);
    Lay("abc");
    struct SCase
    {
        float x, y;
        bool isOutline;
        bool isDrawn;
    };
    // Glyphs are 8 by 12 pixels from the position, shifted by half a pixel (one more each way with the outline).
    const SCase cases[] = {
        {10, 10, false, true},    {10, -30, false, false},  {10, -10, false, true}, {-40, 10, false, false},
        {-20, 10, false, true},   {900, 10, false, false},  {799, 10, false, true}, {10, 620, false, false},
        {10, -13.2f, true, true}, {10, 600.2f, true, true}, {10, -20, true, false},
    };
    // For example, at x = -40 the three glyphs end at -40.5 + 24 = -16.5 and nothing is drawn,
    // while at x = -20 they end at 3.5 and the text is. At x = 799 the first glyph starts at
    // 798.5, still inside the 800.
    for (const SCase& c : cases)
    {
        m_instance.SetPosition(c.x, c.y);
        m_instance.SetOutline(c.isOutline);
        Recorder().Clear();
        m_instance.Render();
        EXPECT_EQ(Recorder().Count("DrawIndexedPrimitiveUP"), c.isDrawn ? 1u : 0u) << c.x << ", " << c.y;
    }
}

TEST_F(TextInstanceTest, GlyphlessTextHasNoWidthAndTheHeightOfASpace)
{
    m_rasterizer.m_missing.insert(U'q');
    Lay("qqq");
    EXPECT_TRUE(m_instance.GetGlyphs().empty());
    // Starts at -1 so that a size that was never written would show.
    int width = -1, height = -1;
    m_instance.GetTextSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 12);
}

TEST_F(TextInstanceTest, ChangingTheFontLaysTheTextOutAgain)
{
    Lay("ab");
    ASSERT_TRUE(m_instance.IsUpdated());
    CGraphicText bigger("arial:20.fnt");
    // The test takes no reference to the bigger font itself, so the instance holds the only one.
    // That is why switching back below empties it.
    m_instance.SetTextPointer(&bigger);
    // Laid out again at once with the new font's glyphs.
    EXPECT_TRUE(m_instance.IsUpdated());
    ASSERT_EQ(m_instance.GetGlyphs().size(), 2u);
    EXPECT_EQ(m_instance.GetGlyphs()[0]->height, 20);
    m_instance.SetTextPointer(&m_font);
    EXPECT_TRUE(bigger.IsEmpty()); // its last reference went with the switch

    // With no font there is nothing to lay out with, so Update has to leave the instance marked as
    // not updated.
    CGraphicTextInstance orphan;
    orphan.SetValue("x");
    orphan.Update();
    EXPECT_FALSE(orphan.IsUpdated());
}

TEST_F(TextInstanceTest, ArabicRunsRightToLeftWithLatinRunsInTheirOwnOrder)
{
    // Has to come before the text is laid out, as the bytes C8 are read as the letter beh through
    // this code page.
    SetDefaultCodePage(1256);
    // beh beh space ( a b ): the Latin run keeps its order, the brackets are mirrored.
    Lay("\xC8\xC8 (ab)");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(std::u16string{u'(', u'a', u'b', u')', u' ', 0xFE90, 0xFE91}, 1256));

    // A link after an Arabic word: measured from the right edge.
    Lay("\xC8 |Hx|hab|h");
    EXPECT_EQ(m_instance.GetGlyphs(), Glyphs(std::u16string{u'a', u'b', u' ', 0xFE8F}, 1256));
    // Only "ab" is the link. It is drawn at the left end of a text 32 wide, so measured from the
    // right edge it runs from 16 to 32.
    ASSERT_EQ(m_instance.GetHyperlinks().size(), 1u);
    EXPECT_EQ(m_instance.GetHyperlinks()[0].sx, 16);
    EXPECT_EQ(m_instance.GetHyperlinks()[0].ex, 32);

    // Left alignment puts the text's right edge at the position.
    m_instance.SetPosition(100.0f, 0.0f);
    // The text covers 68 to 100, and the link its left half, 68 to 84. So 75 hits the link and 90
    // hits the Arabic word and the space.
    CGraphicTextInstance::SetHyperlinkCursor(75, 3);
    m_instance.Render();
    char buffer[8] = {};
    EXPECT_EQ(CGraphicTextInstance::GetHyperlink(buffer, sizeof(buffer)), 1);
    EXPECT_EQ(buffer[0], 'x');
    CGraphicTextInstance::SetHyperlinkCursor(90, 3);
    m_instance.Render();
    EXPECT_EQ(CGraphicTextInstance::GetHyperlink(buffer, sizeof(buffer)), 0);
}

TEST_F(TextInstanceTest, CursorSpansTheTextHeightWhenCentred)
{
    Lay("abc");
    m_instance.SetPosition(10.0f, 40.0f);
    // Half of the text's height of 12 goes above the position, so the cursor's top is at 40 - 6 =
    // 34.
    m_instance.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_CENTER);
    m_instance.ShowCursor();
    Recorder().Clear();
    m_instance.Render();
    const auto* cursor = Recorder().Last("DrawIndexedPrimitive");
    ASSERT_NE(cursor, nullptr);
    // Corners 0 and 1 are the top edge and corner 2 is below corner 0, so the differences are the
    // cursor's height and its width of 2.
    const auto box = cursor->DataAs<std::array<SPDTVertex, 4>>();
    EXPECT_FLOAT_EQ(box[0].position.y, 34.0f);
    EXPECT_FLOAT_EQ(box[2].position.y - box[0].position.y, 12.0f);
    EXPECT_FLOAT_EQ(box[1].position.x - box[0].position.x, 2.0f);

    // Glyphs on lines at or above the clip rectangle's top are left out.
    m_instance.HideCursor();
    Recorder().Clear();
    // The text still covers 34 to 46, well above this rectangle's top of 100, so not a single
    // glyph is left to draw.
    const RECT clip = {0, 100, 800, 600};
    m_instance.Render(&clip);
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitiveUP"), 0u);
}

TEST_F(TextInstanceTest, PoolHandsOutFreshInstances)
{
    CGraphicTextInstance* first = CGraphicTextInstance::New();
    first->SetTextPointer(&m_font);
    first->SetValue("abc");
    // Components are clamped to 0 to 1 before being packed with alpha first: an alpha of 2 becomes
    // FF and 0.5 becomes 80.
    first->SetColorRGBA(1.0f, 0.5f, 0.0f, 2.0f);
    EXPECT_EQ(first->GetColor(), 0xFFFF8000);
    first->SetColorRGBA(std::nanf(""), 1e30f, -1e30f, 0.0f); // NaN counts as 0
    EXPECT_EQ(first->GetColor(), 0x0000FF00u);
    CGraphicTextInstance::Delete(first);
    CGraphicTextInstance* second = CGraphicTextInstance::New();
    // The pool hands the same object out again, so it must carry nothing over from its last user,
    // such as the text.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->GetValueStringReference().empty());
    CGraphicTextInstance::Delete(second);
    // Comes last, once both instances have gone back to the pool.
    CGraphicTextInstance::DestroySystem();
}

// In an open batch, text and the boxes and bars around it go out in one draw, in their order; a box or bar whose
// untextured pixels a quad on the white block would not give is drawn on its own, between the batch's draws.
TEST_F(TextInstanceTest, BoxesAndBarsJoinTheTextDrawWhereTheirPixelsStay)
{
    // The last two columns are the expected counts of batched draws and of shapes drawn on their
    // own. When both shapes stand alone, the text before and the text after them need a draw each,
    // which gives 2 and 2. A box that starts at 20.5 goes alone, but the bar still joins the
    // second text, which gives 2 and 1.
    struct SCase
    {
        const char* c_szName;
        D3DRENDERSTATETYPE eState;
        DWORD dwValue;
        float fLeft;
        bool isLineDrawingOff;
        size_t uBatchDraws;
        size_t uShapeDraws;
    } cases[] = {
        {"the interface's states", D3DRS_FOGENABLE, FALSE, 20.0f, false, 1, 0},
        {"fog on", D3DRS_FOGENABLE, TRUE, 20.0f, false, 2, 2},
        {"lighting on", D3DRS_LIGHTING, TRUE, 20.0f, false, 2, 2},
        {"culling the quads", D3DRS_CULLMODE, D3DCULL_CCW, 20.0f, false, 2, 2},
        {"a box between pixels", D3DRS_FOGENABLE, FALSE, 20.5f, false, 2, 1},
        {"lines off", D3DRS_FOGENABLE, FALSE, 20.0f, true, 1, 0},
    };
    CGraphicBase::SetOrtho2D(800.0f, 600.0f, 400.0f);
    Lay("abc");
    m_instance.SetPosition(10.0f, 10.0f);
    CGraphicFontTexture* pFont = m_font.GetFontTexturePointer();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szName);
        // Every row starts from the same states, and its own state is set last so that it wins
        // over them.
        CScreen::SetDefaultTextureStageStates();
        STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
        STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        STATEMANAGER.SetRenderState(c.eState, c.dwValue);
        testsupport::GraphicBaseProbe::SetLineDrawingOff(c.isLineDrawingOff);
        Recorder().Clear();
        {
            // The appends below are static and go to whichever batch is open. The batch sends what
            // it still holds when it goes out of scope, so the counts are taken after the block.
            CTextBatch batch;
            m_instance.Render();
            CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
            CTextBatch::AppendBox2d(pFont, c.fLeft, 5.0f, 60.0f, 25.0f, 0.0f);
            CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.3f);
            CTextBatch::AppendBar2d(pFont, c.fLeft, 5.0f, 60.0f, 25.0f, 0.0f);
            m_instance.Render();
        }
        testsupport::GraphicBaseProbe::SetLineDrawingOff(false);
        EXPECT_EQ(Recorder().Count("DrawIndexedPrimitiveUP"), c.uBatchDraws);
        EXPECT_EQ(Recorder().Count("DrawPrimitive"), c.uShapeDraws);
        EXPECT_EQ(STATEMANAGER.GetRenderState(c.eState), c.dwValue) << "the states the batch found are back";
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    }

    // Joined: the glyphs, the box's four one-pixel sides (the bottom one a pixel longer), the bar, the glyphs.
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Recorder().Clear();
    {
        CTextBatch batch;
        m_instance.Render();
        CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
        CTextBatch::AppendBox2d(pFont, 20.0f, 5.0f, 60.0f, 25.0f, 0.0f);
    }
    const auto* pDraw = Recorder().Last("DrawIndexedPrimitiveUP");
    ASSERT_NE(pDraw, nullptr);
    // Three glyphs and four sides are seven quads, 28 vertices in a single draw.
    ASSERT_EQ(pDraw->VertexCount(), (3u + 4u) * 4u);
    const auto quads = pDraw->DataAs<std::array<SPDTVertex, 28>>();
    // Each row is left, top, right, bottom. The box from 20, 5 to 60, 25 is shifted by half a
    // pixel, and each side is one pixel thick. The bottom side runs on to 60.5 to cover the corner
    // pixel that the top and right sides leave open.
    const float aafSides[4][4] = {{19.5f, 4.5f, 59.5f, 5.5f},
                                  {19.5f, 4.5f, 20.5f, 24.5f},
                                  {59.5f, 4.5f, 60.5f, 24.5f},
                                  {19.5f, 24.5f, 60.5f, 25.5f}};
    for (int i = 0; i < 4; ++i)
    {
        // The first 12 vertices belong to the three glyphs, so the sides start at vertex 12.
        const SPDTVertex* pQuad = &quads[size_t(12 + i * 4)];
        EXPECT_FLOAT_EQ(pQuad[0].position.x, aafSides[i][0]) << i;
        EXPECT_FLOAT_EQ(pQuad[0].position.y, aafSides[i][1]) << i;
        EXPECT_FLOAT_EQ(pQuad[3].position.x, aafSides[i][2]) << i;
        EXPECT_FLOAT_EQ(pQuad[3].position.y, aafSides[i][3]) << i;
        EXPECT_EQ(pQuad[0].diffuse, 0xFF000000u) << i;
        // The sides sample the white block of the font's page, so the texture leaves their diffuse
        // colour as it is.
        EXPECT_FLOAT_EQ(pQuad[0].texCoord.x, GetGlyphPageWhiteTexCoord(*pFont).x) << i;
    }
}
