// The demo's whole visit in one process: the client started through its entry on the demo's client folder with the
// headless device, the demo server pumped at every frame's sleep, the clock moved by those sleeps. The scripted
// player logs in, picks slot 0, enters the game, walks, says a line and picks up the item dropped beside it.
#include "app/startup/Startup.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "characters/texttail/PythonTextTail.h"
#include "features/chat/PythonChat.h"
#include "features/item/PythonItem.h"
#include "features/minimap/PythonMiniMap.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/font/GraphicText.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/app/DemoServerRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
using platform::d3d::SD3DCall;

// What a draw of the frame that shows the item on the ground drew.
enum class EDrawn
{
    Terrain,
    Character,
    GroundItem,
    Text,
    Other,
};

// The game's state as a frame left it.
struct SGameView
{
    size_t uCharacters = 0;
    std::vector<std::string> chatLines;
    bool hasChatTail = false;
    TPixelPosition kMain;
    DWORD dwGroundItemVnum = 0;
    DWORD dwInventoryVnum = 0;
    size_t uOtherPCDots = 0, uNPCDots = 0, uMonsterDots = 0;
};

class DemoFlowTest : public testsupport::DemoServerRunTest
{
protected:
    explicit DemoFlowTest(testserver::SDemoScenario kScenario = {}) : DemoServerRunTest(std::move(kScenario)) {}

    void SetUp() override
    {
        DemoServerRunTest::SetUp();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
    }

    int Run()
    {
        const std::string strCommandLine = "--headless --frames 4000 --account-port " +
                                           std::to_string(m_server.GetAccountPort()) + " --game-port " +
                                           std::to_string(m_server.GetGamePort());
        const int iResult = WinMain(nullptr, nullptr, strCommandLine.c_str(), 1);
        // The client's goodbye reaches the server.
        for (int i = 0; i < 1000 && !m_server.IsOver(); ++i)
            m_server.Pump();
        EXPECT_EQ(m_server.GetRefusalCount(), 0u) << testsupport::ReadFile("syserr.txt");
        return iResult;
    }

    // After each frame's drawing: the phase windows' calls, the main character's start, what the frame that shows
    // the item on the ground drew, and the game's state as the game phase's last frame left it.
    void OnFrameEnd() override
    {
        ReadPhaseCalls();
        CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
        CPythonCharacterManager* pCharacters = CPythonCharacterManager::InstancePtr();
        CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr();
        if (!pStream || !pCharacters || !pPlayer || pStream->GetPhaseName() != "Game")
            return;
        CInstanceBase* pMain = pCharacters->GetMainInstancePtr();
        if (!pMain)
            return;
        const testserver::SDemoScenario& c_rkScenario = m_server.GetScenario();
        SGameView kView;
        kView.uCharacters = pCharacters->GetAliveCount();
        pMain->GetPixelPosition(&kView.kMain);
        if (!m_hasStart)
        {
            m_hasStart = true;
            m_kStart = kView;
        }
        if (CPythonChat* pChat = CPythonChat::InstancePtr())
            for (const CPythonChat::SChatLine* pLine : pChat->GetHistory())
                kView.chatLines.push_back(pLine->Instance.GetValueStringReference());
        if (CPythonTextTail* pTails = CPythonTextTail::InstancePtr())
            kView.hasChatTail = pTails->IsChat(c_rkScenario.dwMainVID);
        if (CPythonItem* pItems = CPythonItem::InstancePtr())
            kView.dwGroundItemVnum = pItems->GetGroundItemVnum(c_rkScenario.dwItemVID);
        kView.dwInventoryVnum = pPlayer->GetItemIndex(TItemPos{INVENTORY, c_rkScenario.wInventoryCell});
        if (CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr())
        {
            kView.uOtherPCDots = pMiniMap->GetMarkList(CPythonMiniMap::MARK_OTHER_PC).size();
            kView.uNPCDots = pMiniMap->GetMarkList(CPythonMiniMap::MARK_NPC).size();
            kView.uMonsterDots = pMiniMap->GetMarkList(CPythonMiniMap::MARK_MONSTER).size();
        }
        if (kView.dwGroundItemVnum && m_itemFrame.empty())
            m_itemFrame = ClassifyLastFrame(*pCharacters);
        m_kLast = std::move(kView);
    }

    // The demo's record of the calls its phase windows got from the client.
    void ReadPhaseCalls()
    {
        PyObject* poModules = PySys_GetObject("modules");
        PyObject* poModule = poModules ? PyDict_GetItemString(poModules, "demobase") : nullptr;
        PyObject* poCalls = poModule ? PyObject_GetAttrString(poModule, "phase_calls") : nullptr;
        if (!poCalls)
        {
            PyErr_Clear();
            return;
        }
        if (PyList_Check(poCalls))
            for (Py_ssize_t i = Py_ssize_t(m_phaseCalls.size()); i < PyList_Size(poCalls); ++i)
                if (const char* c_szCall = PyUnicode_AsUTF8(PyList_GetItem(poCalls, i)))
                    m_phaseCalls.emplace_back(c_szCall);
        Py_DECREF(poCalls);
    }

    // The draws on the screen between the last two presents, in order: the terrain by its vertex format, a model by the
    // world position it is drawn at (a character's or the ground item's), text by the default font's pages.
    std::vector<EDrawn> ClassifyLastFrame(CPythonCharacterManager& rkCharacters) const
    {
        std::vector<std::pair<D3DXVECTOR2, EDrawn>> places;
        const testserver::SDemoScenario& c_rkScenario = m_server.GetScenario();
        for (DWORD dwVID :
             {c_rkScenario.dwMainVID, c_rkScenario.dwMonsterVID, c_rkScenario.dwNPCVID, c_rkScenario.dwPlayerVID})
            if (CInstanceBase* pInstance = rkCharacters.GetInstancePtr(dwVID))
            {
                TPixelPosition kPosition;
                pInstance->GetPixelPosition(&kPosition);
                places.push_back({D3DXVECTOR2(kPosition.x, -kPosition.y), EDrawn::Character});
            }
        const auto [lDropX, lDropY] = m_server.GetDropPosition();
        places.push_back({D3DXVECTOR2(float(lDropX), -float(lDropY)), EDrawn::GroundItem});
        std::set<const void*> fontPages;
        if (CGraphicText* pFont = GetDefaultFont())
            for (size_t i = 0; i < pFont->GetFontTexturePointer()->GetPageCount(); ++i)
                fontPages.insert(
                    static_cast<IDirect3DBaseTexture8*>(pFont->GetFontTexturePointer()->GetPage(i)->GetD3DTexture()));

        const std::vector<SD3DCall>& c_rkCalls = platform::d3d::HeadlessMachine().recorder.Calls();
        size_t end = c_rkCalls.size();
        while (end > 0 && c_rkCalls[end - 1].Name() != "Present")
            --end;
        size_t begin = end > 0 ? end - 1 : 0;
        while (begin > 0 && c_rkCalls[begin - 1].Name() != "Present")
            --begin;
        std::vector<EDrawn> drawn;
        DWORD dwFormat = 0;
        const void* pTexture = nullptr;
        D3DXVECTOR2 v2World(0.0f, 0.0f);
        bool bIntoTexture = false;
        for (size_t i = begin; i < end; ++i)
        {
            const SD3DCall& c = c_rkCalls[i];
            if (c.Name() == "SetVertexShader")
                dwFormat = c.Arg(0);
            else if (c.Name() == "SetTexture" && c.Arg(0) == 0)
                pTexture = c.pObject;
            else if (c.Name() == "SetTransform" && c.Arg(0) == D3DTS_WORLD)
            {
                const D3DMATRIX kWorld = c.DataAs<D3DMATRIX>();
                v2World = D3DXVECTOR2(kWorld._41, kWorld._42);
            }
            else if (c.Name() == "SetRenderTarget")
                bIntoTexture = !bIntoTexture; // the shadow pass draws into its texture between two changes
            else if (c.Name().starts_with("Draw") && c.hr == D3D_OK && !bIntoTexture)
            {
                EDrawn eDrawn = EDrawn::Other;
                if ((c.vertexShader ? c.vertexShader : dwFormat) == (D3DFVF_XYZ | D3DFVF_NORMAL))
                    eDrawn = EDrawn::Terrain;
                else if (fontPages.count(pTexture))
                    eDrawn = EDrawn::Text;
                else
                    for (const auto& [v2Place, ePlace] : places)
                        if (std::hypot(v2World.x - v2Place.x, v2World.y - v2Place.y) < 40.0f)
                            eDrawn = ePlace;
                drawn.push_back(eDrawn);
            }
        }
        return drawn;
    }

    // Index of the first and last draw of a kind; npos for none.
    static std::pair<size_t, size_t> Span(const std::vector<EDrawn>& c_rkDrawn, EDrawn eDrawn)
    {
        const auto first = std::find(c_rkDrawn.begin(), c_rkDrawn.end(), eDrawn);
        if (first == c_rkDrawn.end())
            return {std::string::npos, std::string::npos};
        const auto last = std::find(c_rkDrawn.rbegin(), c_rkDrawn.rend(), eDrawn);
        return {size_t(first - c_rkDrawn.begin()), size_t(c_rkDrawn.rend() - last - 1)};
    }

    // The phase windows in the order their first calls came.
    std::vector<std::string> WindowsByFirstCall() const
    {
        std::vector<std::string> windows;
        for (const std::string& c_rCall : m_phaseCalls)
        {
            const std::string strWindow = c_rCall.substr(0, c_rCall.find('.'));
            if (std::find(windows.begin(), windows.end(), strWindow) == windows.end())
                windows.push_back(strWindow);
        }
        return windows;
    }
    bool WasCalled(const std::string& c_rCall) const
    {
        return std::find(m_phaseCalls.begin(), m_phaseCalls.end(), c_rCall) != m_phaseCalls.end();
    }

    std::vector<std::string> m_phaseCalls;
    bool m_hasStart = false;
    SGameView m_kStart, m_kLast;
    std::vector<EDrawn> m_itemFrame;
};

TEST_F(DemoFlowTest, TheScriptedPlayerLogsInEntersTheGameWalksTalksAndPicksUpTheItem)
{
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(Syserr(), "");
    EXPECT_TRUE(m_server.IsOver());
    const testserver::SDemoScenario& c_rkScenario = m_server.GetScenario();

    // Each phase window hears from the client in the phases' order.
    EXPECT_EQ(WindowsByFirstCall(), (std::vector<std::string>{"login", "select", "loading", "game"}));
    for (const char* c_szCall :
         {"login.OnHandShake", "login.OnLoginStart", "select.Refresh", "loading.LoadData", "game.RefreshStatus"})
        EXPECT_TRUE(WasCalled(c_szCall)) << c_szCall;
    EXPECT_FALSE(WasCalled("login.OnLoginFailure"));

    // The server's record, in order, with the moves between the entry and the chat line; the password is in none.
    std::vector<std::string> kinds;
    std::string strLastMove;
    for (const std::string& c_rLine : m_server.GetRecord())
    {
        EXPECT_EQ(c_rLine.find("walk-in-the-park"), std::string::npos) << c_rLine;
        const std::string strKind = c_rLine.substr(0, c_rLine.find(':'));
        // What the server sent (the slot, the main character's place) lies between what the client sent.
        if (strKind == "sent")
            continue;
        if (kinds.empty() || kinds.back() != strKind)
            kinds.push_back(strKind);
        if (strKind == "move")
            strLastMove = c_rLine;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"account login", "login by key", "character select", "enter game",
                                               "move", "chat", "pick up"}));
    EXPECT_EQ(m_server.GetRecord().front(), "account login: credentials after the cipher, account demo");

    // The walk: the main character moved, and the server's last state packet has it where the client has it.
    ASSERT_TRUE(m_hasStart);
    EXPECT_FLOAT_EQ(m_kStart.kMain.x, float(c_rkScenario.lx));
    EXPECT_FLOAT_EQ(m_kStart.kMain.y, float(c_rkScenario.ly));
    EXPECT_GT(std::hypot(m_kLast.kMain.x - m_kStart.kMain.x, m_kLast.kMain.y - m_kStart.kMain.y), 100.0f);
    EXPECT_EQ(strLastMove, "move: function 0 at " + std::to_string(int(m_kLast.kMain.x)) + " " +
                               std::to_string(int(m_kLast.kMain.y)));

    // The echoed line on the chat board and over its speaker, the server's word of the item below it, then the
    // pick-up's line.
    EXPECT_EQ(m_kLast.chatLines,
              (std::vector<std::string>{"Vesk : Hello from the demo", "Something fell to the ground beside you.",
                                        "You picked up Red Potion."}));
    EXPECT_TRUE(m_kLast.hasChatTail);

    // The item went from the ground into the inventory cell.
    EXPECT_EQ(m_kLast.dwGroundItemVnum, 0u);
    EXPECT_EQ(m_kLast.dwInventoryVnum, c_rkScenario.dwItemVnum);

    // Four characters, and the minimap's dot for each of the other three.
    EXPECT_EQ(m_kLast.uCharacters, 4u);
    EXPECT_EQ(m_kLast.uOtherPCDots, 1u);
    EXPECT_EQ(m_kLast.uNPCDots, 1u);
    EXPECT_EQ(m_kLast.uMonsterDots, 1u);

    // The frame that showed the item: terrain, then the characters, then the item, then text.
    const auto [terrainFirst, terrainLast] = Span(m_itemFrame, EDrawn::Terrain);
    const auto [characterFirst, characterLast] = Span(m_itemFrame, EDrawn::Character);
    const auto [itemFirst, itemLast] = Span(m_itemFrame, EDrawn::GroundItem);
    const auto [textFirst, textLast] = Span(m_itemFrame, EDrawn::Text);
    ASSERT_NE(terrainFirst, std::string::npos);
    ASSERT_NE(characterFirst, std::string::npos);
    ASSERT_NE(itemFirst, std::string::npos);
    ASSERT_NE(textFirst, std::string::npos);
    EXPECT_LT(terrainLast, characterFirst);
    EXPECT_LT(characterLast, itemFirst);
    EXPECT_LT(itemLast, textFirst);
    // Every character has its model drawn: at least one draw each.
    EXPECT_GE(std::count(m_itemFrame.begin(), m_itemFrame.end(), EDrawn::Character), 4);
}
// A refused login ends the scripted player at once with the reason in the error log, and the game is never entered.
class DemoFlowRefusedTest : public DemoFlowTest
{
public:
    DemoFlowRefusedTest() : DemoFlowTest(testserver::SDemoScenario{.isLoginAccepted = false}) {}
};

TEST_F(DemoFlowRefusedTest, ARefusedLoginEndsTheDemoWithItsReason)
{
    // A visit that cannot complete is a failed run.
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Syserr().find("demo: login refused: BESAMEKEY"), std::string::npos) << Syserr();
    EXPECT_EQ(m_server.GetRecord(),
              (std::vector<std::string>{"account login: credentials after the cipher, account demo"}));
    EXPECT_TRUE(WasCalled("login.OnLoginFailure"));
    EXPECT_FALSE(m_hasStart);
    // Well before a step's limit of 1800 frames (half a minute of game time here).
    EXPECT_LT(m_dwNow - 100000, 10000u);
}
// A connection the server drops in the game reaches the scripts, which log in again and finish the visit.
class DemoFlowDroppedTest : public DemoFlowTest
{
public:
    DemoFlowDroppedTest() : DemoFlowTest(testserver::SDemoScenario{.isDroppingOnce = true}) {}
};

TEST_F(DemoFlowDroppedTest, ADroppedConnectionLogsInAgainAndTheVisitEnds)
{
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Syserr(), "");
    std::vector<std::string> kinds;
    for (const std::string& c_rLine : m_server.GetRecord())
    {
        const std::string strKind = c_rLine.substr(0, c_rLine.find(':'));
        if (strKind == "sent")
            continue;
        if (kinds.empty() || kinds.back() != strKind)
            kinds.push_back(strKind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"account login", "login by key", "character select", "enter game",
                                               "move", "dropped the client", "account login", "login by key",
                                               "character select", "enter game", "move", "chat", "pick up"}));
    EXPECT_EQ(m_kLast.dwInventoryVnum, m_server.GetScenario().dwItemVnum);
    EXPECT_EQ(m_kLast.uCharacters, 4u);
    EXPECT_EQ(std::count(m_phaseCalls.begin(), m_phaseCalls.end(), "loading.LoadData"), 2);
}
} // namespace
