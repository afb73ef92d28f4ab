// One game frame of the main loop, headless: 100 characters announced to the network actor manager (a twelve-bone
// figure waiting, each with its name tail, a third of them with a chat tail), 50 ground items and a full chat board.
// The game window's script does what the game's does each frame: the game update, the text tails (distances, what
// shows, where on screen) and the board in its update; the game render, the tails' layout, the tails and the board
// in its render. The yardstick is BM_EmptyFrame (app_frame_bench.cpp), the same application's frame with nothing in
// it: --benchmark_filter='BM_EmptyFrame|BM_GameFrame$'.
// The same frame drawn by the OpenGL device off screen with 1, 100 and 500 characters, with the text (name and chat
// tails, the board) and without any; the yardstick is a bare OpenGL clear and present on the same context:
// --benchmark_filter='GL'.
#include "actors/item/ItemManager.h"
#include "actors/race/RaceManager.h"
#include "app/module/AppModule.h"
#include "bench/BenchApplication.h"
#include "bench/BenchDraws.h"
#include "bench/BenchFigure.h"
#include "bench/BenchModules.h"
#include "characters/network/NetworkActorManager.h"
#include "characters/texttail/PythonTextTail.h"
#include "characters/texttail/TextTailModule.h"
#include "features/chat/ChatModule.h"
#include "features/chat/PythonChat.h"
#include "features/item/PythonItem.h"
#include "foundation/pack/VeskPackManager.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLYardstick.h"
#include "ui/module/UIModules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
const bool s_isRegistered =
    RegisterBenchModules({{"app", initapp}, {"grp", initgrp}, {"textTail", inittextTail}, {"chat", initchat}});

constexpr int c_iCharacters = 100;
constexpr int c_iGroundItems = 50;
constexpr DWORD c_dwPlayerRace = 1;
constexpr DWORD c_dwMonsterRace = 101;
constexpr DWORD c_dwItemVnum = 27001;
constexpr DWORD c_dwFirstItemVID = 100000;
constexpr LONG c_lCentre = 12800;

void WriteFile(const std::filesystem::path& c_rPath, const std::string& c_rText)
{
    std::ofstream(c_rPath, std::ios::binary).write(c_rText.data(), std::streamsize(c_rText.size()));
}

void WriteModel(const std::filesystem::path& c_rPath, const modelmaker::SModelFile& c_rModel)
{
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(c_rModel);
    WriteFile(c_rPath, std::string(bytes.begin(), bytes.end()));
}

// The game's world in the program's one application, made for each run of the benchmark and gone after it (the
// character pool and the managers are the process's): its files in a folder of their own that the pack manager
// reads from disk.
struct SGameWorld
{
    explicit SGameWorld(int iCharacterCount = c_iCharacters, bool bText = true) : iCharacters(iCharacterCount)
    {
        CPythonApplication& rApplication = BenchApplication();
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        packs.SetDataRoot(root.string());
        WriteModel(root / "figure.gr2", benchfigure::ChainFigure(12, {300}, 4, 0.05f));
        WriteModel(root / "bag.gr2", benchfigure::ChainFigure(1, {36}, 1, 0.0f));
        WriteFile(root / "wait.tsa", "MotionFileName \"figure.gr2\"\nMotionDuration 1\n");
        WriteFile(root / "race.tsm", "BaseModelFileName \"figure.gr2\"\n"
                                     "Group ShapeData\n{\nPathName \"\"\nShapeDataCount 1\n"
                                     "Group ShapeData00\n{\nShapeIndex 0\nModel \"figure.gr2\"\n}\n}\n");

        CRaceManager& rRaces = CRaceManager::Instance();
        for (DWORD dwRace : {c_dwPlayerRace, c_dwMonsterRace})
        {
            rRaces.CreateRace(dwRace);
            rRaces.SelectRace(dwRace);
            CRaceData* pRace = rRaces.GetSelectedRaceData();
            pRace->LoadRaceData("race.tsm");
            pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
            pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, "wait.tsa");
        }
        CItemManager::Instance().MakeItemData(c_dwItemVnum)->SetDefaultItemData("icon.tga", "bag.gr2");

        // The road of a character: the network actor manager creates the instances near the main one.
        CNetworkActorManager& rActors = rApplication.GetNetworkStream().GetNetworkActorManager();
        rActors.SetMainActor(1);
        rApplication.GetPlayer().SetMainCharacterIndex(1);
        for (int i = 0; i < iCharacters; ++i)
        {
            SNetworkActorData kData;
            kData.m_dwVID = DWORD(i + 1);
            kData.m_bType =
                i == 0 || i % 4 == 1 ? CInstanceBase::INSTANCE_TYPE_PLAYER : CInstanceBase::INSTANCE_TYPE_ENEMY;
            kData.m_dwRace = kData.m_bType == CInstanceBase::INSTANCE_TYPE_PLAYER ? c_dwPlayerRace : c_dwMonsterRace;
            kData.m_dwMovSpd = 100;
            kData.m_dwAtkSpd = 100;
            kData.m_dwLevel = DWORD(i % 90 + 1);
            kData.m_stName = "Walker" + std::to_string(i);
            // Rings round the main character, within the name tails' distance and the camera's view.
            const float fAngle = float(i) * 0.7f;
            const float fRadius = i == 0 ? 0.0f : 300.0f + float(i % 10) * 100.0f;
            kData.SetPosition(c_lCentre + LONG(std::cos(fAngle) * fRadius),
                              c_lCentre + LONG(std::sin(fAngle) * fRadius));
            rActors.AppendActor(kData);
        }
        for (int i = 0; i < c_iGroundItems; ++i)
        {
            const float fAngle = float(i) * 1.3f;
            const float fRadius = 150.0f + float(i % 5) * 200.0f;
            CPythonItem::Instance().CreateItem(c_dwFirstItemVID + DWORD(i), c_dwItemVnum,
                                               float(c_lCentre) + std::cos(fAngle) * fRadius,
                                               float(c_lCentre) + std::sin(fAngle) * fRadius, 0.0f, false);
        }
        // Chat tails stay for the whole run.
        CPythonTextTail::SetTextTailLivingTime(0xFFFFFFFF);

        CPythonLauncher& rLauncher = BenchLauncher();
        std::string script =
            "import app, chat, grp, textTail\n"
            "app.SetCamera(1800.0, 10.0, 0.0, 120.0)\n"
            "board = chat.CreateChatSet(0)\n"
            "chat.SetPosition(board, 10, 570)\n"
            "chat.SetHeight(board, 300)\n"
            "chat.SetStep(board, 15)\n"
            "chat.SetBoardState(board, chat.BOARD_STATE_LOG)\n"
            "for i in range(300):\n"
            "    chat.AppendChat(chat.CHAT_TYPE_TALKING, 'Walker%d : line %d of the board' % (i % 100, i))\n";
        script += "for vid in range(2, ";
        script += std::to_string(iCharacters + 1);
        script += ", 3):\n"
                  "    textTail.RegisterChatTail(vid, 'Walker%d says hello' % (vid - 1))\n"
                  "textTail.ShowAllTextTail()\n";
        script += bText ? "draw_text = 1\n" : "draw_text = 0\n";
        script += "class GameWindow:\n"
                  "    def OnUpdate(self):\n"
                  "        app.UpdateGame()\n"
                  "        textTail.UpdateAllTextTail()\n"
                  "        textTail.ShowAllTextTail()\n"
                  "        textTail.UpdateShowingTextTail()\n"
                  "        chat.Update(board)\n"
                  "    def OnRender(self):\n"
                  "        app.RenderGame()\n"
                  "        grp.PopState()\n"
                  "        grp.SetInterfaceRenderState()\n"
                  "        if draw_text:\n"
                  "            textTail.ArrangeTextTail()\n"
                  "            textTail.Render()\n"
                  "            chat.Render(board)\n"
                  "game_window = GameWindow()\n";
        isReady = rLauncher.RunLine(script.c_str());
        if (!isReady)
            return;
        PyObject* poWindow = PyDict_GetItemString(rLauncher.GetMainDictionary(), "game_window");
        pWindow = UI::CWindowManager::Instance().Register(poWindow, "UI");
        pWindow->SetSize(800, 600);
        pWindow->SetPosition(0, 0);
    }
    // The instances and races go back to the pools; the application itself lives on to the end of the process.
    ~SGameWorld()
    {
        if (pWindow)
            UI::CWindowManager::Instance().DestroyWindow(pWindow);
        BenchApplication().GetNetworkStream().GetNetworkActorManager().Destroy();
        CPythonCharacterManager::Instance().Destroy();
        CPythonItem::Instance().DeleteAllItems();
        CPythonTextTail::Instance().Clear();
        CRaceManager::Instance().Destroy();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    SGameWorld(const SGameWorld&) = delete;
    SGameWorld& operator=(const SGameWorld&) = delete;

    int iCharacters;
    std::filesystem::path root;
    CVeskPackManager packs;
    UI::CWindow* pWindow = nullptr;
    bool isReady = false;
};

double MainThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs the game frame of a world of that many characters; false (the benchmark skipped) when it is not all there.
bool RunGameFrames(benchmark::State& state, int iCharacters, bool bText, const std::function<void()>& afterFrame)
{
    CPythonApplication& rApplication = BenchApplication();
    SGameWorld world(iCharacters, bText);
    if (!world.isReady)
    {
        state.SkipWithError("the game window's script did not run");
        return false;
    }
    world.pWindow->Show();
    // The first frames load the models and place the characters.
    for (int i = 0; i < 3; ++i)
        rApplication.Process();
    const CPythonChat& c_rChat = CPythonChat::Instance();
    const CPythonTextTail& c_rTails = CPythonTextTail::Instance();
    // A name tail never placed on the screen stays off it and draws nothing.
    const auto& c_rShowing = c_rTails.GetCharacterShowingList();
    const bool isTailOnScreen =
        std::any_of(c_rShowing.begin(), c_rShowing.end(),
                    [](const CPythonTextTail::STextTail* pTail)
                    { return pTail->x >= 0.0f && pTail->x < 800.0f && pTail->y >= 0.0f && pTail->y < 600.0f; });
    if (CPythonCharacterManager::Instance().GetAliveCount() != DWORD(iCharacters) ||
        CPythonItem::Instance().GetGroundItemCount() != c_iGroundItems || !isTailOnScreen ||
        c_rChat.GetVisibleLineCount(0) == 0)
    {
        state.SkipWithError("the world is not all there: characters, ground items, name tails on the screen or chat "
                            "lines missing");
        world.pWindow->Hide();
        return false;
    }
    afterFrame();
    // The main thread's own time beside the wall time: the software rasteriser's threads take the machine's other
    // cores, which other programs share.
    const double dCpuStart = MainThreadSeconds();
    for (auto _ : state)
    {
        rApplication.Process();
        afterFrame();
    }
    state.counters["main_cpu_us"] =
        (MainThreadSeconds() - dCpuStart) * 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const auto [draws, vertices] = DrawsOfFrame([&] { rApplication.Process(); });
    state.counters["draws"] = draws;
    state.counters["vertices"] = vertices;
    world.pWindow->Hide();
    state.counters["characters"] = double(CPythonCharacterManager::Instance().GetAliveCount());
    state.counters["items"] = double(CPythonItem::Instance().GetGroundItemCount());
    state.counters["tails"] = double(c_rTails.GetCharacterShowingList().size());
    state.counters["lines"] = double(c_rChat.GetVisibleLineCount(0));
    return true;
}

void BM_GameFrame(benchmark::State& state)
{
    benchmark::DoNotOptimize(s_isRegistered);
    BenchApplication();
    if (!IsBenchApplicationCurrent())
    {
        state.SkipWithError("run alone with BM_EmptyFrame: another benchmark replaced the application's managers");
        return;
    }
    RunGameFrames(state, c_iCharacters, true, [] {});
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The game frame drawn off screen by the OpenGL device, each frame waited for until drawn.
void GameFrameGL(benchmark::State& state, bool bText)
{
    benchmark::DoNotOptimize(s_isRegistered);
    BenchApplication();
    if (!IsBenchApplicationCurrent())
    {
        state.SkipWithError("run alone with BM_EmptyFrame: another benchmark replaced the application's managers");
        return;
    }
    CBenchOffscreenDevice device;
    if (!device.IsReady())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    RunGameFrames(state, int(state.range(0)), bText, [] { platform::d3d::gl::FinishRendering(); });
}

void BM_GameFrameGL(benchmark::State& state)
{
    GameFrameGL(state, true);
}
BENCHMARK(BM_GameFrameGL)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_GameFrameGLNoText(benchmark::State& state)
{
    GameFrameGL(state, false);
}
BENCHMARK(BM_GameFrameGLNoText)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The yardstick: a bare OpenGL clear and present of the frame's size on the same context.
void BM_BareGLClearPresent(benchmark::State& state)
{
    auto bare = platform::d3d::gl::CBareGL::Create(800, 600);
    if (!bare)
        return state.SkipWithError("no OpenGL context");
    bare->ClearAndPresent();
    platform::d3d::gl::FinishRendering();
    for (auto _ : state)
    {
        bare->ClearAndPresent();
        platform::d3d::gl::FinishRendering();
    }
}
BENCHMARK(BM_BareGLClearPresent)->Unit(benchmark::kMicrosecond);
} // namespace
