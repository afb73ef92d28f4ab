// The mask a text's string makes afresh from its font (what the picture checks compare a screenshot with) covers the
// pixels the OpenGL device draws for that text at the pen Render tells its listener, and nothing else: placed at the
// pen rounded to the nearest pixel, for a line at whole and at fractional places, centred, and wrapped lines.
#include "graphics/text/GraphicTextInstance.h"
#include "graphics/text/TextBatch.h"
#include "graphics/text/TextMask.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/graphics/FontFixture.h"
#include "tests/support/BackBufferPixels.h"
#include "tests/support/InterfaceRenderStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr DWORD c_dwMaskBackground = 0xFF102030;
constexpr int c_iScreenWidth = 800;

class TextMaskGLTest : public testsupport::FontFixture
{
protected:
    void SetUp() override
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        FontFixture::SetUp();
        // The glyphs of an installed font, as the game draws them.
        platform::gdi::SetFontRasterizer(nullptr);
        m_font.AddReference();
    }
    void TearDown() override
    {
        CGraphicTextInstance::SetRenderListener(nullptr);
        m_font.Release();
        FontFixture::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }

    // The text drawn alone in white; the pen Render told.
    std::vector<DWORD> Draw(CGraphicTextInstance& rText, float* pfPenX, float* pfPenY)
    {
        CGraphicTextInstance::SetRenderListener([&](const CGraphicTextInstance&, float x, float y, const RECT*)
                                                { *pfPenX = x, *pfPenY = y; });
        STATEMANAGER.BeginScene();
        CGraphicBase::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c_dwMaskBackground, 1.0f,
                                            0);
        testsupport::SetInterfaceRenderStates(800.0f, 600.0f);
        {
            CTextBatch batch;
            rText.Render();
        }
        STATEMANAGER.EndScene();
        return testsupport::BackBufferPixels(CGraphicBase::GetD3DDevice());
    }

    CGraphicText m_font{"DejaVu Sans:12.fnt"};
};

TEST_F(TextMaskGLTest, TheMaskCoversThePixelsTheTextDraws)
{
    struct SCase
    {
        const char* c_szName;
        const char* c_szValue;
        float x, y;
        int iAlign;
        bool isMultiLine;
        float fLimit;
    };
    const SCase c_aCases[] = {
        {"a line at a whole pixel", "Wavy Text 42, gjq!", 100.0f, 50.0f, CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT,
         false, 1600.0f},
        {"a name centred at a fraction", "Hero of Mirra", 300.4f, 200.6f, CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER,
         false, 1600.0f},
        {"a line past its limit is wrapped", "One two three four five six", 50.3f, 300.0f,
         CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT, true, 70.0f},
    };
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        CGraphicTextInstance text;
        text.SetTextPointer(&m_font);
        text.SetHorizontalAlign(c_rCase.iAlign);
        text.SetMultiLine(c_rCase.isMultiLine);
        text.SetLimitWidth(c_rCase.fLimit);
        text.SetValue(c_rCase.c_szValue);
        text.Update();
        text.SetPosition(c_rCase.x, c_rCase.y);
        float fPenX = -1.0f, fPenY = -1.0f;
        const std::vector<DWORD> pixels = Draw(text, &fPenX, &fPenY);
        ASSERT_EQ(pixels.size(), 800u * 600u);

        STextMask mask;
        const std::string strValue = c_rCase.c_szValue;
        ASSERT_TRUE(MakeTextMask({"DejaVu Sans", 12, false, 1252}, std::u16string(strValue.begin(), strValue.end()),
                                 c_rCase.isMultiLine, c_rCase.fLimit, fPenX - c_rCase.x, &mask));
        ASSERT_EQ(mask.kGlyphLeft.size(), strValue.size());
        const int x0 = int(std::floor(fPenX + 0.5f)), y0 = int(std::floor(fPenY + 0.5f));
        size_t uCovered = 0, uWrong = 0, uDrawn = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const int x = int(i % c_iScreenWidth) - x0, y = int(i / c_iScreenWidth) - y0;
            const bool isDrawn = (pixels[i] & 0xFFFFFF) != (c_dwMaskBackground & 0xFFFFFF);
            const bool isCovered =
                x >= 0 && y >= 0 && x < mask.iWidth && y < mask.iHeight && mask.kCovered[size_t(y * mask.iWidth + x)];
            uDrawn += isDrawn;
            uCovered += isCovered;
            if (isDrawn != isCovered && uWrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") of the mask: " << (isDrawn ? "drawn" : "not drawn");
        }
        EXPECT_EQ(uWrong, 0u);
        EXPECT_GT(uDrawn, 100u);
        EXPECT_EQ(uDrawn, uCovered);
        // Wrapped, the lines lie one under another.
        EXPECT_EQ(mask.iHeight > 20, c_rCase.isMultiLine);
    }
}
} // namespace
