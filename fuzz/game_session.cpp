// A recorded game session, mutated: the stream enters the game phase through the loading phase's records of the
// scenario's main character, then takes the input as the server's records (seeds: tools/sessionrecorder), with a
// game frame after each network frame. Behind the receivers run the real classes: the network actor manager, the
// character manager and its instances, the local player, ground items, the chat board, text tails and the minimap.
#include "actors/flying/FlyingManager.h"
#include "actors/item/ItemManager.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "characters/texttail/PythonTextTail.h"
#include "features/chat/PythonChat.h"
#include "features/exchange/PythonExchange.h"
#include "features/guild/PythonGuild.h"
#include "features/item/PythonItem.h"
#include "features/messenger/PythonMessenger.h"
#include "features/minimap/PythonMiniMap.h"
#include "features/shop/PythonShop.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/CharacterFuzzWorld.h"
#include "fuzz/support/CharacterRecords.h"
#include "fuzz/support/FuzzNetStream.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/font/GraphicText.h"
#include "platform/Clock.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/support/SingleFontSource.h"
#include "tools/testserver/GameSession.h"

#include <fstream>

namespace
{
using Races = testserver::SGameSessionRaces;
const testserver::SDemoScenario c_kScenario;
constexpr int c_iBoard = 0;

struct SSessionWorld : fuzzsupport::SCharacterFuzzScene
{
    SSessionWorld() : SCharacterFuzzScene("game_session", 0.25f)
    {
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::SetTimeSource([this] { return dwNow; });
        timer.UseFixedStepTime();
        platform::gdi::SetFontRasterizer(&rasterizer);
        SetDefaultCodePage(949);
        font.AddReference();
        default_font::Reset();
        SetDefaultFontName("gulim:12");
        CGraphicBase::SetPerspective(40.0f, 320.0f / 240.0f, 100.0f, 50000.0f);
        CGraphicBase::SetEyeCamera(0.0f, -2000.0f, 1500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        CPythonTextTail::Initialize();

        std::ofstream("fx.tse") << "BoundingSphereRadius 0\n";
        std::ofstream("fly.msf") << "InitialVelocity 1000\nRange 500\n";
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::RegisterEffect(uType, "", "fx.tse", false);
        flying.RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly.msf");
        for (DWORD dwRace : {Races::wPlayer, Races::wMonster, Races::wNPC})
            MakeRace(dwRace, {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_SPAWN, MOTION_DEAD, MOTION_DAMAGE,
                              MOTION_DAMAGE_FLYING, MOTION_STAND_UP});
        items.MakeItemData(c_kScenario.dwItemVnum)->SetDefaultItemData("icon.tga", "motion.gr2");
        groundItems.Create();
        CreateBoard();
    }
    ~SSessionWorld()
    {
        characters.Destroy();
        groundItems.Destroy();
        tails.Destroy();
        CInstanceBase::DestroyPool();
        default_font::Reset();
        font.Release();
    }

    // The chat board, every line shown.
    void CreateBoard()
    {
        chat.CreateChatSet(c_iBoard);
        chat.SetBoardState(c_iBoard, CPythonChat::BOARD_STATE_EDIT);
        chat.SetHeight(c_iBoard, 300);
    }

    // The game update and render as the game window asks for them.
    void GameFrame(CPythonPlayer& rPlayer)
    {
        dwNow += 16;
        timer.Advance();
        application.m_fElapsed = 0.016f;
        characters.Update();
        flying.Update();
        groundItems.Update(POINT{160, 120});
        rPlayer.Update();
        tails.UpdateAllTextTail();
        chat.Update(c_iBoard);
        miniMap.Update(float(c_kScenario.lx), float(c_kScenario.ly));

        characters.Deform();
        effects.Update();
        characters.Render();
        effects.Render();
        groundItems.Render();
        flying.Render();
        tails.ArrangeTextTail();
        tails.Render();
        chat.Render(c_iBoard);
    }

    // What one input leaves for the next: characters, relations, flights, effects, ground items, tails and lines.
    void Clear()
    {
        characters.Destroy();
        CInstanceBase::ClearPVPKeySystem();
        flying.DeleteAllInstances();
        effects.DeleteAllInstances();
        groundItems.DeleteAllItems();
        tails.Clear();
        chat.Destroy();
        CreateBoard();
    }

    DWORD dwNow = 0;
    CTimer timer;
    fuzzsupport::CElapsedApplication application;
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    CGraphicText font{"gulim:12.fnt"};
    testsupport::CSingleFontSource fontSource{font};
    CFlyingManager flying;
    CItemManager items;
    CPythonSystem system;
    CPythonItem groundItems;
    CPythonCharacterManager characters;
    CPythonTextTail tails;
    CPythonChat chat;
    CPythonMiniMap miniMap;
};

const std::vector<uint8_t>& Opening()
{
    static const std::vector<uint8_t> s_bytes =
        testserver::Concatenate(testserver::MakeGameSessionOpening(c_kScenario));
    return s_bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SSessionWorld world;
    const fuzzsupport::CWorkingFolderScope scope(world.folder);
    {
        // The guild, shop and exchange receivers write into these; without them they only parse.
        CPythonGuild guild;
        CPythonShop shop;
        CPythonExchange exchange;
        CPythonMessenger messenger;
        CPythonPlayer player;
        fuzzsupport::FuzzNetStream stream;
        stream.SetLoadingPhase();
        if (!stream.Feed(Opening().data(), Opening().size()))
            std::abort();
        for (int i = 0; i < 4 && stream.GetRecvBufferSize() > 0; ++i)
            stream.OnProcess();
        if (stream.GetPhaseName() != "Game")
            std::abort();
        stream.FeedInTwoParts(data, size,
                              [&]
                              {
                                  stream.OnProcess();
                                  world.GameFrame(player);
                              });
        // A third of a second more: moves, drops, fades and chat tails run on.
        for (int i = 0; i < 20; ++i)
            world.GameFrame(player);
        world.Clear();
    }
    return 0;
}
