// Terrain queries over a million points against bare reads of the same rasters, and one frame of terrain drawing
// over a 3 x 3 block of map-maker terrains against as many bare indexed draws on the headless device.
#include "bench/BenchHeadlessWorld.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int c_iPoints = 1000000;

// The slots and proxies of the map, reached for the frame.
struct CBenchMap : CMapOutdoor
{
    using CMapOutdoor::m_pTerrain;
    using CMapOutdoor::m_v3Player;
};

// A 3 x 3 map from the map maker, every terrain loaded and built, the viewer in the middle looking down.
struct STerrainBench
{
    CCameraManager cameras;
    CGraphicDevice device;
    CVeskPackManager packManager;
    CResourceManager resources;
    CTextureSet textureSet;
    CBenchMap map;
    std::vector<CTerrain*> terrains;
    std::vector<int> points; // x, y pairs over the centre terrain and a little beyond

    STerrainBench()
    {
        const std::string root = benchworld::StartHeadless(device, resources);
        packManager.SetDataRoot(root);
        mapmaker::SMapOptions options;
        options.name = "terrainbench";
        options.width = options.height = 3;
        options.textureCount = 6;
        std::string error;
        mapmaker::WriteFolder(mapmaker::MakeMapFiles(options), root, &error);
        textureSet.Load("textureset/terrainbench.txt", 1.0f / 3200.0f);
        CTerrainImpl::SetTextureSet(&textureSet);

        map.SetViewRadius(128);
        map.CreatePatchIndexBuffers();
        map.BuildQuadTree();
        for (WORD y = 0; y < 3; ++y)
            for (WORD x = 0; x < 3; ++x)
            {
                char szSector[64];
                std::snprintf(szSector, sizeof(szSector), "terrainbench/%06u/", unsigned(x * 1000 + y));
                const std::string sector = szSector;
                CTerrain* pTerrain = CTerrain::New();
                pTerrain->SetMapOutdoor(&map);
                pTerrain->SetCoordinate(x, y);
                pTerrain->SetHeightScale(0.5f);
                pTerrain->LoadHeightMap((sector + "height.raw").c_str());
                pTerrain->LoadAttrMap((sector + "attr.atr").c_str());
                pTerrain->LoadWaterMap((sector + "water.wtr").c_str());
                pTerrain->RAW_AllocateSplats((sector + "tile.raw").c_str(), false);
                pTerrain->LoadShadowTexture((sector + "shadowmap.dds").c_str());
                pTerrain->BuildAllPatches();
                map.m_pTerrain[size_t(y * 3 + x)] = pTerrain;
                terrains.push_back(pTerrain);
            }
        // The viewer in the middle of the centre terrain: its cell (64, 64).
        map.AssignPatchProxies(64, 64);
        map.m_v3Player = D3DXVECTOR3(38400.0f, -38400.0f, 0.0f);
        map.SetDrawShadow(true);
        CGraphicBase::SetPerspective(60.0f, 4.0f / 3.0f, 100.0f, 100000.0f);
        // The map maker's ground lies thousands of units up: the eye stays 6,000 above it.
        const float fGround = terrains[4]->GetHeight(38400, 38400);
        cameras.GetCurrentCamera()->SetViewParams({38400, -38400 - 4000, fGround + 6000}, {38400, -38400, fGround},
                                                  {0, 0, 1});
        CGraphicBase::ApplyMatrices();

        for (int i = 0; i < c_iPoints; ++i)
            points.push_back(25600 - 300 + int((uint32_t(i) * 2654435761u) % 26200u));
    }
};

STerrainBench& Bench()
{
    static STerrainBench* s_pBench = new STerrainBench;
    return *s_pBench;
}

void BM_TerrainHeightAndAttributes(benchmark::State& state)
{
    const CTerrain* pTerrain = Bench().terrains[4];
    const std::vector<int>& points = Bench().points;
    for (auto _ : state)
    {
        float fSum = 0.0f;
        int iOn = 0;
        for (int i = 0; i + 1 < c_iPoints; i += 2)
        {
            fSum += pTerrain->GetHeight(points[size_t(i)], points[size_t(i) + 1]);
            iOn += pTerrain->isAttrOn(WORD((points[size_t(i)] - 25600) / 100 & 0xFF),
                                      WORD((points[size_t(i) + 1] - 25600) / 100 & 0xFF), 1);
        }
        benchmark::DoNotOptimize(fSum);
        benchmark::DoNotOptimize(iOn);
    }
    state.SetItemsProcessed(state.iterations() * c_iPoints);
}
BENCHMARK(BM_TerrainHeightAndAttributes);

// The same samples read straight from the arrays: the four corners of the cell and one attribute byte.
void BM_BareRasterReads(benchmark::State& state)
{
    const CTerrain* pTerrain = Bench().terrains[4];
    const WORD* pHeights = pTerrain->GetHeightMap();
    const BYTE* pAttributes = pTerrain->GetAttrMap();
    const std::vector<int>& points = Bench().points;
    for (auto _ : state)
    {
        float fSum = 0.0f;
        int iOn = 0;
        for (int i = 0; i + 1 < c_iPoints; i += 2)
        {
            const int x = std::clamp(points[size_t(i)] - 25600, 0, 25599);
            const int y = std::clamp(points[size_t(i) + 1] - 25600, 0, 25599);
            const WORD* p = pHeights + (y / 200 + 1) * 131 + x / 200 + 1;
            fSum += float(p[0] + p[1] + p[131] + p[132]) * 0.5f;
            iOn += pAttributes[((y / 100) & 0xFF) * 256 + ((x / 100) & 0xFF)] & 1;
        }
        benchmark::DoNotOptimize(fSum);
        benchmark::DoNotOptimize(iOn);
    }
    state.SetItemsProcessed(state.iterations() * c_iPoints);
}
BENCHMARK(BM_BareRasterReads);

void BM_RenderTerrain3x3(benchmark::State& state)
{
    STerrainBench& b = Bench();
    for (auto _ : state)
        b.map.RenderTerrain();
    int iPatches = 0, iSplats = 0;
    float fRatio = 0.0f;
    b.map.GetRenderingStats(&iPatches, &iSplats, &fRatio);
    state.counters["patches"] = iPatches;
    state.counters["draws"] = iSplats;
}
BENCHMARK(BM_RenderTerrain3x3);

// As many indexed draws as the frame made, from one patch's buffers, straight to the device.
void BM_BareIndexedDraws(benchmark::State& state)
{
    STerrainBench& b = Bench();
    auto& recorder = platform::d3d::HeadlessMachine().recorder;
    recorder.SetKeeping(true);
    recorder.Clear();
    b.map.RenderTerrain();
    const size_t uDraws = recorder.Count("DrawIndexedPrimitive");
    recorder.Clear();
    recorder.SetKeeping(false);

    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    CTerrainPatch* pPatch = b.terrains[4]->GetTerrainPatchPtr(3, 3);
    STATEMANAGER.SetStreamSource(0, pPatch->HardwareTransformPatch_GetVertexBufferPtr()->GetD3DVertexBuffer(), 24);
    STATEMANAGER.SetIndices(b.map.GetIndexBuffer(0).GetD3DIndexBuffer(), 0);
    for (auto _ : state)
        for (size_t i = 0; i < uDraws; ++i)
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 289, 0, 572);
    state.counters["draws"] = double(uDraws);
}
BENCHMARK(BM_BareIndexedDraws);
} // namespace
