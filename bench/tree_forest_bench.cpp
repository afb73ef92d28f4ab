// The forest's frame over 500 instances of one tree (every pass: a branch, a frond and a leaf draw per instance, no
// billboards at full detail), against the same draws made bare on the same recording device. Both report the draws
// and vertices of one frame, so the two can be seen to draw alike. Both frames run inside a scene, as the client draws
// them: only there do the world transforms reach the device.
#include "bench/BenchDraws.h"
#include "bench/BenchTempFile.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/state/StateManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/tree/TreeFormat.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int c_iInstances = 500;

std::string Tree()
{
    platform::tree::STreeDescription d;
    d.frondLevels = 1;
    return platform::tree::WriteTree(d);
}

struct SForestScene
{
    SForestScene()
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        const std::filesystem::path path = treeFile.Name();
        packs.SetDataRoot(path.parent_path().string());
        forest.SetLights(nullptr);
        for (int i = 0; i < c_iInstances; ++i)
            forest.CreateInstance(float(i % 25) * 10.0f, float(i / 25) * 10.0f, 0.0f, 1,
                                  path.filename().string().c_str());
    }
    ~SForestScene() { platform::d3d::HeadlessMachine().Reset(); }

    // Draw calls and the vertices they read in one run of the frame.
    template <typename F>
    void CountFrame(benchmark::State& state, F&& frame)
    {
        const auto [draws, vertices] = DrawsOfFrame(frame);
        state.counters["draws"] = draws;
        state.counters["vertices"] = vertices;
    }

    CGraphicDevice device;
    CVeskPackManager packs;
    benchsupport::CTempFile treeFile{Tree(), ".spt"};
    CSpeedTreeForestDirectX8 forest;
};

void BM_ForestRender500(benchmark::State& state)
{
    SForestScene scene;
    const auto frame = [&]
    {
        STATEMANAGER.BeginScene();
        scene.forest.Render(CSpeedTreeForestDirectX8::Wrapper_All);
        STATEMANAGER.EndScene();
    };
    for (auto _ : state)
        frame();
    scene.CountFrame(state, frame);
    state.counters["instances"] = c_iInstances;
}
BENCHMARK(BM_ForestRender500);

// The yardstick: what the forest draws at full detail, bare. Per pass one binding, then per instance the world
// matrix and the draw: the branch strip, the frond strip, the leaf cards.
void BM_BareStripDraws500(benchmark::State& state)
{
    SForestScene scene;
    CSpeedTreeWrapper* pModel = nullptr;
    scene.forest.GetMainTree(1, &pModel, nullptr);
    const CSpeedTreeWrapper::SShared& c_rShared = *pModel->GetShared();
    CStateManager& rState = STATEMANAGER;
    const auto place = [&rState](int i)
    {
        D3DXMATRIX mat;
        D3DXMatrixTranslation(&mat, float(i), 0.0f, 0.0f);
        rState.SetTransform(D3DTS_WORLD, &mat);
    };
    const auto strips = [&](const CGraphicVertexBuffer& c_rVertices, const CGraphicIndexBuffer& c_rIndices,
                            unsigned short usVertexCount, unsigned uIndexCount)
    {
        rState.SetStreamSource(0, c_rVertices.GetD3DVertexBuffer(), 32);
        rState.SetIndices(c_rIndices.GetD3DIndexBuffer(), 0);
        for (int i = 0; i < c_iInstances; ++i)
        {
            place(i);
            rState.DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, usVertexCount, 0, uIndexCount - 2);
        }
    };
    const auto frame = [&]
    {
        rState.BeginScene();
        rState.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        strips(c_rShared.branchVertexBuffer, c_rShared.branchIndexBuffer, c_rShared.branchVertexCount,
               c_rShared.branchIndexCount);
        strips(c_rShared.frondVertexBuffer, c_rShared.frondIndexBuffer, c_rShared.frondVertexCount,
               c_rShared.frondIndexCount);
        rState.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        rState.SetStreamSource(0, c_rShared.leafVertexBuffers[0]->GetD3DVertexBuffer(), 24);
        for (int i = 0; i < c_iInstances; ++i)
        {
            place(i);
            rState.DrawPrimitive(D3DPT_TRIANGLELIST, 0, c_rShared.leafCapacity * 2);
        }
        rState.EndScene();
    };
    for (auto _ : state)
        frame();
    scene.CountFrame(state, frame);
}
BENCHMARK(BM_BareStripDraws500);
} // namespace
