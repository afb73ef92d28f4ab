// The game frame drawn off screen by the OpenGL device on a loaded map: the map maker's scenic map with 1,000 crates
// (area objects) and 500 trees placed in the camera's view, the application's frame with the game's render passes.
// The yardstick draws the same meshes bare on the same device: per crate its world matrix, texture and indexed draw,
// per tree its branch strip and leaf cards, between a clear and a present: --benchmark_filter='LoadedMap'.
// The terrain of the same view alone, as the frame draws it (every layer and both shadows), between a clear and a
// present; its yardstick draws the same patches bare, each once with one ground texture and nothing blended:
// --benchmark_filter='Terrain.*GL'.
// Each reports per pass of its frame the time (each pass finished before the next) and the fragments shaded
// (bench/BenchPasses.h); VESK_BENCH_FRAME_DIR=<dir> writes each frame's picture there (bench/BenchFrameDump.h).
// A frame that shades no fragment, or whose script fails, is not timed: the benchmark stops with the reason
// (bench/BenchFrameChecks.h).
#include "app/module/AppModule.h"
#include "bench/BenchApplication.h"
#include "bench/BenchDraws.h"
#include "bench/BenchFrameChecks.h"
#include "bench/BenchFrameDump.h"
#include "bench/BenchModules.h"
#include "bench/BenchPasses.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"
#include "models/model/GrannyModel.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLYardstick.h"
#include "tools/mapmaker/MapMaker.h"
#include "tools/mapmaker/ScenicMap.h"
#include "ui/module/UIModules.h"
#include "world/background/BackgroundModule.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const bool s_isRegistered = RegisterBenchModules({{"app", initapp}, {"background", initbackground}, {"grp", initgrp}});

constexpr int c_iObjects = 1000;
constexpr int c_iTrees = 500;
constexpr const char* c_szMapName = "benchloaded";
// The property numbers of the scenic map's broad tree and crate, with the map maker's first seed.
constexpr uint32_t c_dwTree = 100000 + 1 * 10 + 1, c_dwCrate = 100000 + 1 * 10 + 7;
// The demo's camera: distance, pitch, rotation, height; it looks north (to smaller y) from the south.
constexpr float c_afCamera[4] = {1800.0f, 10.0f, 0.0f, 120.0f};

struct SPlace
{
    float x, y;
    bool bTree;
};

// Rows ahead of the centre, each as wide as about 80 % of the view at its distance: crates and trees interleaved.
std::vector<SPlace> Placements()
{
    std::vector<SPlace> places;
    const float cx = mapmaker::c_fScenicCentreX, cy = mapmaker::c_fScenicCentreY;
    const auto row = [&](int iCount, int iRows, float fFirst, float fStep, bool bTree)
    {
        const int iColumns = iCount / iRows;
        for (int r = 0; r < iRows; ++r)
        {
            const float fAhead = fFirst + float(r) * fStep;
            const float fHalf = 0.28f * (c_afCamera[0] + fAhead);
            for (int c = 0; c < iColumns; ++c)
                places.push_back({cx - fHalf + 2.0f * fHalf * (float(c) + 0.5f) / float(iColumns), cy - fAhead, bTree});
        }
    };
    row(c_iObjects, 25, 300.0f, 160.0f, false);
    row(c_iTrees, 20, 600.0f, 200.0f, true);
    return places;
}

std::vector<uint8_t> Text(const std::string& c_rText)
{
    return {c_rText.begin(), c_rText.end()};
}

// The map and the game window in the program's one application, for one run of a benchmark.
struct SLoadedMap
{
    SLoadedMap()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        // The property folder is read from the working folder.
        std::filesystem::current_path(root);
        packs.SetDataRoot(root.string());

        mapmaker::SMapOptions options;
        options.name = c_szMapName;
        options.scenic = true;
        mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
        // Where the map looks for its environment when the map folder names none.
        files[std::string("quor work/environment/") + c_szMapName + ".tsenv"] =
            files[std::string("environment/") + c_szMapName + ".tsenv"];
        std::string error;
        if (!mapmaker::WriteFolder(files, root.string(), &error))
            return;

        CPythonBackground& rBackground = BenchApplication().GetBackground();
        rBackground.Initialize();
        // The properties are read once a process: another map's benchmark may have read its own first.
        CPropertyManager& rProperties = rBackground.GetPropertyManager();
        CProperty* pProperty = nullptr;
        if (!rProperties.Get(c_dwTree, &pProperty))
            rProperties.Register((std::string("property/tree/") + c_szMapName + "_tree.prt").c_str());
        if (!rProperties.Get(c_dwCrate, &pProperty))
            rProperties.Register((std::string("property/building/") + c_szMapName + "_crate.prb").c_str());
        const float cx = mapmaker::c_fScenicCentreX, cy = mapmaker::c_fScenicCentreY;
        // Loaded once for the ground's heights, then again with the objects on the ground.
        if (!rBackground.LoadMap(c_szMapName, cx, cy, 0.0f))
            return;
        std::string lines;
        unsigned uCount = 0;
        for (const SPlace& c_rPlace : Placements())
        {
            char szLine[128];
            std::snprintf(szLine, sizeof(szLine), "Object%03u %.0f %.0f %.0f %u 0#0#0 0\r\n", uCount++, c_rPlace.x,
                          -c_rPlace.y, rBackground.GetHeight(c_rPlace.x, c_rPlace.y),
                          c_rPlace.bTree ? c_dwTree : c_dwCrate);
            lines += szLine;
        }
        files.clear();
        files[std::string(c_szMapName) + "/000000/AreaData.txt"] =
            Text("AreaDataFile\r\nObjectCount " + std::to_string(uCount) + "\r\n" + lines);
        if (!mapmaker::WriteFolder(files, root.string(), &error))
            return;
        rBackground.Destroy();
        rBackground.Initialize();
        if (!rBackground.LoadMap(c_szMapName, cx, cy, 0.0f))
            return;
        fz = rBackground.GetHeight(cx, cy);

        CPythonLauncher& rLauncher = BenchLauncher();
        // RenderGame pushes the world's matrices for the interface pass to pop: unpopped, the stack grows a frame at a
        // time.
        char szScript[1024];
        std::snprintf(szScript, sizeof(szScript),
                      "import app, background, grp\n"
                      "app.SetCamera(%f, %f, %f, %f)\n"
                      "background.SetShadowLevel(background.SHADOW_ALL)\n"
                      "app.SetCenterPosition(%f, %f, %f)\n"
                      "class MapWindow:\n"
                      "    def OnUpdate(self):\n"
                      "        app.UpdateGame()\n"
                      "    def OnRender(self):\n"
                      "        app.RenderGame()\n"
                      "        grp.PopState()\n"
                      "        grp.SetInterfaceRenderState()\n"
                      "map_window = MapWindow()\n",
                      double(c_afCamera[0]), double(c_afCamera[1]), double(c_afCamera[2]), double(c_afCamera[3]),
                      double(cx), double(-cy), double(fz));
        if (!rLauncher.RunLine(szScript))
            return;
        PyObject* poWindow = PyDict_GetItemString(rLauncher.GetMainDictionary(), "map_window");
        pWindow = UI::CWindowManager::Instance().Register(poWindow, "UI");
        pWindow->SetSize(800, 600);
        pWindow->SetPosition(0, 0);
        pWindow->Show();
        isReady = true;
    }
    ~SLoadedMap()
    {
        if (pWindow)
        {
            pWindow->Hide();
            UI::CWindowManager::Instance().DestroyWindow(pWindow);
        }
        BenchApplication().GetBackground().Destroy();
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(root, ec);
    }
    SLoadedMap(const SLoadedMap&) = delete;
    SLoadedMap& operator=(const SLoadedMap&) = delete;

    std::filesystem::path root, previous;
    CVeskPackManager packs;
    UI::CWindow* pWindow = nullptr;
    float fz = 0.0f;
    bool isReady = false;
};

// Runs the benchmark's body on the loaded map drawn by the OpenGL device, or skips it with the reason.
template <typename F>
void OnLoadedMap(benchmark::State& state, F&& body)
{
    benchmark::DoNotOptimize(s_isRegistered);
    BenchApplication();
    if (!IsBenchApplicationCurrent())
        return state.SkipWithError("run alone: another benchmark replaced the application's managers");
    CBenchOffscreenDevice device;
    if (!device.IsReady())
        return state.SkipWithError("no OpenGL device");
    const CBenchScriptFailures failures;
    SLoadedMap map;
    if (!map.isReady)
        return state.SkipWithError("the map did not load");
    body(map, BenchApplication(), failures);
}

// One untimed frame; then, once the next has shown that it draws, the timed ones; the frame's draw count as a
// counter. False, with the benchmark stopped, when a frame draws nothing or a script of one failed.
template <typename F>
bool TimeFrames(benchmark::State& state, const CBenchScriptFailures& c_rFailures, F& frame)
{
    frame();
    if (!RefuseFrameDrawingNothing(state, c_rFailures, frame))
        return false;
    for (auto _ : state)
        frame();
    if (!RefuseFailedScripts(state, c_rFailures))
        return false;
    state.counters["draws"] = DrawsOfFrame(frame).first;
    return true;
}

// The frames of the loaded map.
void MapFrames(benchmark::State& state, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures)
{
    // The first frames place the objects and build the trees' shapes.
    for (int i = 0; i < 2; ++i)
        rApplication.Process();
    const auto frame = [&]
    {
        rApplication.Process();
        platform::d3d::gl::FinishRendering();
    };
    if (!TimeFrames(state, c_rFailures, frame))
        return;
    CountFramePasses(state, [&] { rApplication.Process(); });
    DumpBenchFrame("loaded_map");
}

void BM_LoadedMapFrameGL(benchmark::State& state)
{
    OnLoadedMap(state, [&](const SLoadedMap&, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures)
                { MapFrames(state, rApplication, c_rFailures); });
}
BENCHMARK(BM_LoadedMapFrameGL)->Unit(benchmark::kMicrosecond);

// Ends a scene drawn by hand, shows it and waits for the rasteriser to finish it.
void PresentAndFinish()
{
    STATEMANAGER.EndScene();
    CGraphicBase::GetD3DDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    platform::d3d::gl::FinishRendering();
}

// The game's camera, as RenderGame sets it: the interface leaves its own projection and matrices on the device.
void ApplyGameCamera(CPythonApplication& rApplication)
{
    CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, rApplication.GetBackground().GetFarClip());
    CGraphicBase::ApplyMatrices();
    STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::GetIdentityMatrix());
}

// The crates' and trees' meshes drawn bare through the same device, between a clear and a present.
void BareDraws(benchmark::State& state, const SLoadedMap& map, CPythonApplication& rApplication,
               const CBenchScriptFailures& c_rFailures)
{
    rApplication.Process();

    auto* pCrate = dynamic_cast<CGraphicThing*>(CResourceManager::Instance().GetResourcePointer("building/crate.gr2"));
    CSpeedTreeWrapper* pTree = nullptr;
    CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!pCrate || !pCrate->GetModelPointer(0) || !pForest || !pForest->GetMainTree(c_dwTree, &pTree, nullptr))
        return state.SkipWithError("the crate or the tree is not loaded");
    CGrannyModel& rModel = *pCrate->GetModelPointer(0);
    const CSpeedTreeWrapper::SShared& c_rTree = *pTree->GetShared();
    const std::vector<SPlace> places = Placements();
    std::vector<D3DXMATRIX> crates, trees;
    for (const SPlace& c_rPlace : places)
    {
        D3DXMATRIX mat;
        D3DXMatrixTranslation(&mat, c_rPlace.x, -c_rPlace.y, map.fz);
        (c_rPlace.bTree ? trees : crates).push_back(mat);
    }
    IDirect3DTexture8* pCrateTexture = nullptr;
    if (const CGrannyMesh* pMesh = rModel.GetMeshCount() ? rModel.GetMeshPointer(0) : nullptr)
        if (const CGrannyMesh::STriGroupNode* pGroup = pMesh->GetTriGroupNodeList(CGrannyMaterial::TYPE_DIFFUSE_PNT))
            if (CGrannyMaterial* pMaterial =
                    pCrate->GetModelPointer(0)->GetMaterialPalette().GetMaterialPointer(pGroup->mtrlIndex))
                pCrateTexture = pMaterial->GetD3DTexture(0);

    CStateManager& rState = STATEMANAGER;
    const auto frame = [&]
    {
        rState.BeginScene();
        CGraphicBase::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF406080, 1.0f, 0);
        ApplyGameCamera(rApplication);
        rState.SetVertexShader(rModel.GetVertexFormatFlags());
        rState.SetStreamSource(0, rModel.GetVertexBuffer()->GetD3DVertexBuffer(), rModel.GetRigidVertexStride());
        rState.SetTexture(0, pCrateTexture);
        for (const D3DXMATRIX& c_rMat : crates)
        {
            rState.SetTransform(D3DTS_WORLD, &c_rMat);
            for (int m = 0; m < rModel.GetMeshCount(); ++m)
            {
                const CGrannyMesh& c_rMesh = *rModel.GetMeshPointer(m);
                rState.SetIndices(rModel.GetIndexBuffer().GetD3DIndexBuffer(), UINT(c_rMesh.GetVertexOffset()));
                for (const CGrannyMesh::STriGroupNode* pGroup =
                         c_rMesh.GetTriGroupNodeList(CGrannyMaterial::TYPE_DIFFUSE_PNT);
                     pGroup; pGroup = pGroup->pNextTriGroupNode)
                    rState.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(c_rMesh.GetVertexCount()),
                                                UINT(pGroup->idxPos), UINT(pGroup->triCount));
            }
        }
        rState.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        rState.SetTexture(0, c_rTree.branchTexture.GetTexturePointer()->GetD3DTexture());
        rState.SetStreamSource(0, c_rTree.branchVertexBuffer.GetD3DVertexBuffer(), 32);
        rState.SetIndices(c_rTree.branchIndexBuffer.GetD3DIndexBuffer(), 0);
        for (const D3DXMATRIX& c_rMat : trees)
        {
            rState.SetTransform(D3DTS_WORLD, &c_rMat);
            rState.DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, c_rTree.branchVertexCount, 0,
                                        c_rTree.branchIndexCount - 2);
        }
        rState.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        rState.SetTexture(0, c_rTree.compositeTexture.GetTexturePointer()->GetD3DTexture());
        rState.SetStreamSource(0, c_rTree.leafVertexBuffers[0]->GetD3DVertexBuffer(), 24);
        for (const D3DXMATRIX& c_rMat : trees)
        {
            rState.SetTransform(D3DTS_WORLD, &c_rMat);
            rState.DrawPrimitive(D3DPT_TRIANGLELIST, 0, c_rTree.leafCapacity * 2);
        }
        PresentAndFinish();
    };
    if (!TimeFrames(state, c_rFailures, frame))
        return;
    CountFramePasses(state, frame);
    DumpBenchFrame("bare_loaded_map");
}

// The yardstick.
void BM_BareLoadedMapDrawsGL(benchmark::State& state)
{
    OnLoadedMap(state,
                [&](const SLoadedMap& c_rMap, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures)
                { BareDraws(state, c_rMap, rApplication, c_rFailures); });
}
BENCHMARK(BM_BareLoadedMapDrawsGL)->Unit(benchmark::kMicrosecond);

// The view's terrain between a clear and a present: drawn by the map, or bare.
void TerrainFrames(benchmark::State& state, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures,
                   bool bBare)
{
    // The first frames place the camera and fill the character shadow texture the terrain samples.
    for (int i = 0; i < 3; ++i)
        rApplication.Process();
    CPythonBackground& rBackground = rApplication.GetBackground();
    CMapOutdoor* pMap = rBackground.GetMapOutdoor();
    const CCamera* pCamera = CCameraManager::Instance().GetCurrentCamera();
    CTextureSet* pSet = CTerrainImpl::GetTextureSet();
    if (!pMap || pMap->GetRenderList().empty() || !pCamera || !pSet || pSet->GetTextureCount() < 2)
        return state.SkipWithError("no terrain in view");
    const CMapOutdoor::TTerrainRenderList patches = pMap->GetRenderList();
    const CTextureSet::STexture& c_rGround = pSet->GetTexture(1);
    const D3DXMATRIX matGround = pCamera->GetInverseViewMatrix() * c_rGround.m_matTransform;

    CStateManager& rState = STATEMANAGER;
    const auto bare = [&]
    {
        rState.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        rState.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        rState.SetRenderState(D3DRS_FOGENABLE, FALSE);
        rState.SetRenderState(D3DRS_LIGHTING, FALSE);
        rState.SetTexture(0, c_rGround.pd3dTexture);
        rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        rState.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        rState.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        rState.SetTransform(D3DTS_TEXTURE0, &matGround);
        rState.SetTransform(D3DTS_WORLD, &CGraphicBase::GetIdentityMatrix());
        rState.SetVertexShader(CTerrainPatch::c_dwTerrainFVF);
        DWORD dwCount = 0;
        D3DPRIMITIVETYPE eType = D3DPT_TRIANGLESTRIP;
        pMap->SetPatchDrawVars(0, &dwCount, &eType);
        for (const auto& [fDistance, lProxy] : patches)
        {
            const CTerrainPatchProxy* pProxy = pMap->GetPatchProxy(size_t(lProxy));
            CTerrainPatch* pPatch = pProxy && pProxy->isUsed() ? pProxy->GetTerrainPatchPtr() : nullptr;
            if (!pPatch || pPatch->HardwareTransformPatch_GetVertexBufferPtr()->IsEmpty())
                continue;
            rState.SetStreamSource(0, pPatch->HardwareTransformPatch_GetVertexBufferPtr()->GetD3DVertexBuffer(), 24);
            rState.DrawIndexedPrimitive(eType, 0, 289, 0, dwCount);
        }
    };
    const auto frame = [&]
    {
        rState.BeginScene();
        CGraphicBase::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF406080, 1.0f, 0);
        ApplyGameCamera(rApplication);
        if (bBare)
        {
            bare();
        }
        else
        {
            rBackground.BeginEnvironment();
            pMap->RenderTerrain();
            rBackground.EndEnvironment();
        }
        PresentAndFinish();
    };
    if (!TimeFrames(state, c_rFailures, frame))
        return;
    CountFramePasses(state, frame);
    DumpBenchFrame(bBare ? "bare_terrain" : "terrain");
    state.counters["patches"] = double(patches.size());
}

void BM_TerrainFrameGL(benchmark::State& state)
{
    OnLoadedMap(state, [&](const SLoadedMap&, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures)
                { TerrainFrames(state, rApplication, c_rFailures, false); });
}
BENCHMARK(BM_TerrainFrameGL)->Unit(benchmark::kMicrosecond);

// The yardstick.
void BM_BareTerrainDrawsGL(benchmark::State& state)
{
    OnLoadedMap(state, [&](const SLoadedMap&, CPythonApplication& rApplication, const CBenchScriptFailures& c_rFailures)
                { TerrainFrames(state, rApplication, c_rFailures, true); });
}
BENCHMARK(BM_BareTerrainDrawsGL)->Unit(benchmark::kMicrosecond);
} // namespace
