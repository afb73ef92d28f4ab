// The text of a game frame drawn by the OpenGL device off screen: name lines (guild, title, level), chat bubbles and
// item names with their boxes over many characters, and a full chat board. Drawn in batches it gives the pixels the
// same text gives drawn a piece a draw, each shape and text on its own, in far fewer draws.
#include "characters/AbstractGuild.h"
#include "features/chat/PythonChat.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/characters/TextTailFixture.h"
#include "tests/support/BackBufferPixels.h"
#include "tests/support/InterfaceRenderStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int c_iItems = 50;
// Characters take VIDs from 1 up to the test parameter, at most 500, so item VIDs cannot collide
// with them.
constexpr DWORD c_dwFirstItemVID = 100000;
constexpr DWORD c_dwGuildID = 5;

// Knows one guild. For another ID it returns false and leaves the caller's string untouched.
class CWolves : public IAbstractGuild
{
public:
    bool GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const override
    {
        if (dwGuildID != c_dwGuildID)
            return false;
        *pstrGuildName = "Wolves";
        return true;
    }
    bool HasEnemyGuild() const override { return false; }
};

// The parameter is the number of characters in the scene. MakeScene builds that scene once, and
// DrawFrame then draws it by either path, so both frames come from the same tails and chat lines.
class TextFrameGLTest : public chartest::TextTailFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // The backend is picked before the base fixture sets up, so that what the base creates
        // already uses the one whose pixels can be read back.
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        TextTailFixture::SetUp();
    }
    void TearDown() override
    {
        // The chat goes first, while what the base fixture set up is still there. The backend is
        // switched back last, so later tests do not inherit the off-screen one.
        m_chat.Destroy();
        TextTailFixture::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }

    // Characters in rings round the first (the main one), as a crowd stands: their name lines overlap.
    void MakeScene(int iCharacters)
    {
        for (int i = 0; i < iCharacters; ++i)
        {
            const float fAngle = float(i) * 0.7f;
            // The first character stands in the centre, the others on ten rings from 150 to 690.
            // For example, i = 13 gets 150 + 3 * 60 = 330.
            const float fRadius = i == 0 ? 0.0f : 150.0f + float(i % 10) * 60.0f;
            ASSERT_TRUE(Spawn(DWORD(i + 1), c_lCenter + LONG(std::cos(fAngle) * fRadius),
                              c_lCenter + LONG(std::sin(fAngle) * fRadius)));
        }
        m_characters.SetMainInstance(1);
        for (int i = 0; i < iCharacters; ++i)
        {
            const DWORD dwVID = DWORD(i + 1);
            const D3DXCOLOR kColor = i % 4 == 1 ? D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f) : White();
            // The different remainders mix the kinds of line: 100 characters give 14 guild members
            // (3, 10, ... 94), some of them also with a title, level or bubble. Character 0 has a
            // level but no guild, title or bubble.
            Tails().RegisterCharacterTextTail(i % 7 == 3 ? c_dwGuildID : 0, dwVID, kColor);
            if (i % 5 == 2)
                Tails().AttachTitle(dwVID, "Chivalric", D3DXCOLOR(0.0f, 1.0f, 1.0f, 1.0f));
            if (i % 3 == 0)
                Tails().AttachLevel(dwVID, "Lv 12");
            if (i % 3 == 1)
                Tails().RegisterChatTail(dwVID, ("Walker" + std::to_string(i) + " says hello").c_str());
        }
        for (int i = 0; i < c_iItems; ++i)
        {
            const float fAngle = float(i) * 1.3f;
            const float fRadius = 100.0f + float(i % 5) * 120.0f;
            const DWORD dwVID = c_dwFirstItemVID + DWORD(i);
            Tails().RegisterItemTextTail(
                dwVID, ("Item " + std::to_string(i)).c_str(),
                Ground(float(c_lCenter) + std::cos(fAngle) * fRadius, -float(c_lCenter) - std::sin(fAngle) * fRadius));
            // Items 0, 4, ... 48 also get an owner's name, which is one more text to draw for 13
            // of the 50.
            if (i % 4 == 0)
                Tails().SetItemTextTailOwner(dwVID, ("Walker" + std::to_string(i)).c_str());
        }
        Frame();

        m_iBoard = m_chat.CreateChatSet(0);
        m_chat.SetPosition(m_iBoard, 10, 570);
        m_chat.SetHeight(m_iBoard, 300);
        m_chat.SetStep(m_iBoard, 15);
        m_chat.SetBoardState(m_iBoard, CPythonChat::BOARD_STATE_LOG);
        // The board has room for about 300 / 15 = 20 lines, so 300 fill it many times over. The
        // colour codes change the colour inside a line, which a batch has to keep as well.
        for (int i = 0; i < 300; ++i)
            m_chat.AppendChat(
                0, ("Walker" + std::to_string(i % 100) + " : |cFFFFC000line|r " + std::to_string(i)).c_str());
        m_chat.Update(m_iBoard);
    }

    // Every piece on its own, in the order of the frame: a draw (or a run of one glyph page) each.
    void RenderPieceByPiece()
    {
        // Names overlap and their edges blend, so the order of tails, and of the pieces within a
        // tail, decides the pixels. It has to stay the same as in the batched path.
        for (const STextTail* pTail : Tails().GetCharacterShowingList())
        {
            pTail->pTextInstance->Render();
            if (pTail->pMarkInstance && pTail->pGuildNameTextInstance)
            {
                pTail->pMarkInstance->Render();
                pTail->pGuildNameTextInstance->Render();
            }
            if (pTail->pTitleTextInstance)
                pTail->pTitleTextInstance->Render();
            if (pTail->pLevelTextInstance)
                pTail->pLevelTextInstance->Render();
        }
        for (const STextTail* pTail : Tails().GetItemShowingList())
        {
            // The box corners are stored relative to the tail's position.
            const float sx = pTail->x + pTail->xStart, sy = pTail->y + pTail->yStart;
            const float ex = pTail->x + pTail->xEnd, ey = pTail->y + pTail->yEnd;
            // Opaque black is for the box and the 0.3 alpha black for the bar. Both come before
            // the text, which would otherwise be darkened by the bar.
            CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
            CScreen::RenderBox2d(sx, sy, ex, ey, pTail->z);
            CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.3f);
            CScreen::RenderBar2d(sx, sy, ex, ey, pTail->z);
            pTail->pTextInstance->Render();
            if (pTail->pOwnerTextInstance)
                pTail->pOwnerTextInstance->Render();
        }
        // Walks the VIDs that MakeScene gave out. A character without a bubble gives null, and a
        // bubble whose owner is hidden is skipped.
        for (DWORD dwVID = 1; dwVID <= DWORD(GetParam()); ++dwVID)
            if (const STextTail* pTail = Tails().FindChatTail(dwVID); pTail && pTail->pOwner->IsShow())
                pTail->pTextInstance->Render();
        for (CPythonChat::SChatLine* pLine : m_chat.GetChatSetPtr(m_iBoard)->m_ShowingChatLineList)
            pLine->Instance.Render();
    }

    // The frame's pixels, the draws it took and the quads they drew.
    std::vector<DWORD> DrawFrame(bool isBatched, size_t* puDraws, size_t* puQuads)
    {
        IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
        auto& recorder = Recorder();
        // Calls from setting up the scene or from the previous frame must not be counted, so the
        // recorder starts empty and keeps calls for this frame alone.
        recorder.Clear();
        recorder.SetKeeping(true);
        STATEMANAGER.BeginScene();
        // Depth is cleared along with colour, or the first frame's depths could hide parts of the
        // second.
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3A5F7C, 1.0f, 0);
        testsupport::SetInterfaceRenderStates(800.0f, 600.0f);
        if (isBatched)
        {
            Tails().Render();
            m_chat.Render(m_iBoard);
        }
        else
            RenderPieceByPiece();
        STATEMANAGER.EndScene();
        *puDraws = *puQuads = 0;
        for (const auto& c_rCall : recorder.Calls())
            if (c_rCall.Name().starts_with("Draw"))
                ++*puDraws, *puQuads += c_rCall.VertexCount() / 4;
        recorder.SetKeeping(false);
        recorder.Clear();

        std::vector<DWORD> pixels = testsupport::BackBufferPixels(pDevice);
        for (DWORD& dwPixel : pixels)
            dwPixel &= 0xFFFFFF;
        return pixels;
    }

    using STextTail = CPythonTextTail::STextTail;
    CWolves m_guild;
    CPythonChat m_chat;
    int m_iBoard = 0;
};

TEST_P(TextFrameGLTest, BatchedTextKeepsEveryPixelInFewerDraws)
{
    MakeScene(GetParam());
    size_t uPieceDraws = 0, uBatchDraws = 0, uQuads = 0;
    const std::vector<DWORD> pieces = DrawFrame(false, &uPieceDraws, &uQuads);
    // This call overwrites uQuads, so the limit at the end uses the quads of the batched frame.
    const std::vector<DWORD> batched = DrawFrame(true, &uBatchDraws, &uQuads);
    ASSERT_EQ(pieces.size(), 800u * 600u);
    // Equal sizes must be certain before the loop, which indexes both frames with one counter.
    ASSERT_EQ(batched.size(), pieces.size());

    // uFirst equal to the size means no difference was found, and the message below tests for that
    // before indexing. Index 1605 would be reported as (5, 2).
    size_t uDiffering = 0, uDrawn = 0, uFirst = pieces.size();
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        uDrawn += pieces[i] != 0x3A5F7C;
        if (pieces[i] != batched[i])
        {
            uFirst = std::min(uFirst, i);
            ++uDiffering;
        }
    }
    EXPECT_EQ(uDiffering, 0u) << "first at (" << uFirst % 800 << ", " << uFirst / 800
                              << "): " << (uFirst < pieces.size() ? pieces[uFirst] : 0) << " drawn as "
                              << (uFirst < pieces.size() ? batched[uFirst] : 0);
    // Two blank frames would also be equal, so a minimum of the 480,000 pixels must differ from
    // the background.
    EXPECT_GT(uDrawn, 20000u) << "names, boxes and the board cover the frame";

    // The item names alone took three draws each; now the mark of each guild line splits the batch, and a draw holds
    // at most 16,384 quads.
    size_t uGuildLines = 0;
    for (const STextTail* pTail : Tails().GetCharacterShowingList())
        uGuildLines += pTail->pMarkInstance != nullptr;
    EXPECT_GT(uPieceDraws, size_t(3 * c_iItems));
    // The division rounds down: 10 guild lines and 20,000 quads allow 10 + 2 + 1 = 13 draws.
    EXPECT_LE(uBatchDraws, uGuildLines + 2 + uQuads / 16384);
}

INSTANTIATE_TEST_SUITE_P(Characters, TextFrameGLTest, ::testing::Values(1, 100, 500));
} // namespace
