// Text, boxes and bars drawn by the OpenGL device off screen in one batch give the pixels they give drawn one by one
// (the boxes as lines, the bars as untextured strips), overlapping one another in their order.
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/GraphicTextInstance.h"
#include "graphics/text/TextBatch.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/graphics/FontFixture.h"
#include "tests/support/BackBufferPixels.h"
#include "tests/support/InterfaceRenderStates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Any pixel that differs from this colour counts as drawn.
constexpr DWORD c_dwBackground = 0xFF3A5F7C;

class TextBatchGLTest : public testsupport::FontFixture
{
protected:
    void SetUp() override
    {
        // The backend is chosen before the base fixture sets up, so that the device is made with
        // it. TearDown goes back to Headless last, because the choice is global and outlives this
        // test.
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        FontFixture::SetUp();
        m_font.AddReference();
    }
    void TearDown() override
    {
        // The texts point at m_font, so they go before its reference is released.
        m_pieces.clear();
        m_font.Release();
        FontFixture::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }

    struct SPiece
    {
        std::unique_ptr<CGraphicTextInstance> text;
        float sx, sy, ex, ey; // the box and bar round it
    };

    // Labels in a crowd: each overlaps the ones before it, boxes of every size down to a point, one drawn backwards.
    void MakePieces()
    {
        // Eight labels to a row, 23 pixels apart, with rows only 9 pixels apart, so neighbours
        // overlap both ways. For i = 13 the text is at (215, 109) and its box runs from (206, 107)
        // to (224, 114).
        for (int i = 0; i < 40; ++i)
        {
            auto text = std::make_unique<CGraphicTextInstance>();
            text->SetTextPointer(&m_font);
            text->SetColor(i % 3 ? 0xFFFFFFFF : 0xFFFFC000);
            text->SetOutline(i % 2 == 0);
            text->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
            text->SetValue(("Label " + std::to_string(i)).c_str());
            text->Update();
            const float x = float(100 + (i % 8) * 23), y = float(100 + (i / 8) * 9);
            text->SetPosition(x, y);
            // Every sixth piece gets half-width 0, so its box has no width.
            const float fHalf = float(i % 6) * 9.0f;
            SPiece piece{std::move(text), x - fHalf, y - 2.0f, x + fHalf, y + float(i % 4) * 5.0f};
            // Piece 7 runs from 252 to 270 before the swap, so its right edge then comes first.
            if (i == 7)
                std::swap(piece.sx, piece.ex);
            m_pieces.push_back(std::move(piece));
        }
    }

    // Draws the same pieces in the same order either way and returns the frame's pixels; puDraws
    // receives the number of draw calls.
    std::vector<DWORD> Draw(bool isBatched, size_t* puDraws)
    {
        Recorder().Clear();
        // Keeping is on just for this frame, so that its calls can be counted below.
        Recorder().SetKeeping(true);
        STATEMANAGER.BeginScene();
        CGraphicBase::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c_dwBackground, 1.0f, 0);
        testsupport::SetInterfaceRenderStates(800.0f, 600.0f);
        {
            // The batch lives until the inner block closes. That is what ends it, and it must
            // happen before EndScene so that its draw belongs to the scene.
            std::unique_ptr<CTextBatch> batch = isBatched ? std::make_unique<CTextBatch>() : nullptr;
            CGraphicFontTexture* pFont = m_font.GetFontTexturePointer();
            for (const SPiece& c_rPiece : m_pieces)
            {
                CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
                if (isBatched)
                    CTextBatch::AppendBox2d(pFont, c_rPiece.sx, c_rPiece.sy, c_rPiece.ex, c_rPiece.ey, 0.0f);
                else
                    CScreen::RenderBox2d(c_rPiece.sx, c_rPiece.sy, c_rPiece.ex, c_rPiece.ey, 0.0f);
                // The bar is translucent, so a piece drawn out of order would change the blended
                // colour of what it overlaps.
                CScreen::SetDiffuseColor(0.2f, 0.0f, 0.4f, 0.3f);
                if (isBatched)
                    CTextBatch::AppendBar2d(pFont, c_rPiece.sx, c_rPiece.sy, c_rPiece.ex, c_rPiece.ey, 0.0f);
                else
                    CScreen::RenderBar2d(c_rPiece.sx, c_rPiece.sy, c_rPiece.ex, c_rPiece.ey, 0.0f);
                // The same call serves both ways: while a batch is alive the text joins it,
                // otherwise it is drawn at once.
                c_rPiece.text->Render();
            }
        }
        STATEMANAGER.EndScene();
        *puDraws = Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitiveUP");
        Recorder().SetKeeping(false);
        return testsupport::BackBufferPixels(CGraphicBase::GetD3DDevice());
    }

    CGraphicText m_font{"arial:12.fnt"};
    std::vector<SPiece> m_pieces;
};

TEST_F(TextBatchGLTest, OneDrawGivesThePixelsOfAPieceADraw)
{
    MakePieces();
    size_t uPieceDraws = 0, uBatchDraws = 0;
    const std::vector<DWORD> pieces = Draw(false, &uPieceDraws);
    const std::vector<DWORD> batched = Draw(true, &uBatchDraws);
    ASSERT_EQ(pieces.size(), 800u * 600u);
    ASSERT_EQ(batched.size(), pieces.size());
    size_t uDiffering = 0, uDrawn = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // Alpha is masked off, here and in the comparison, so only visible colour counts.
        uDrawn += (pieces[i] & 0xFFFFFF) != (c_dwBackground & 0xFFFFFF);
        if ((pieces[i] & 0xFFFFFF) != (batched[i] & 0xFFFFFF))
        {
            // Only the first ten differences are printed, but all are counted.
            if (uDiffering++ < 10)
                ADD_FAILURE() << "(" << i % 800 << ", " << i / 800 << "): " << std::hex << pieces[i] << " drawn as "
                              << batched[i];
        }
    }
    EXPECT_EQ(uDiffering, 0u);
    // Two empty frames would also be equal, so enough pixels must have been drawn.
    EXPECT_GT(uDrawn, 5000u);
    // A box, a bar and a text for each of the 40 pieces: 120 draws against one.
    EXPECT_EQ(uPieceDraws, 3u * m_pieces.size());
    EXPECT_EQ(uBatchDraws, 1u);
}
} // namespace
