// The forest's frame over 500 instances of one tree (every pass: a branch, a frond and a leaf draw per instance, no
// billboards at full detail), against as many bare indexed draws of one strip on the same recording device.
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

    CGraphicDevice device;
    CVeskPackManager packs;
    benchsupport::CTempFile treeFile{Tree(), ".spt"};
    CSpeedTreeForestDirectX8 forest;
};

void BM_ForestRender500(benchmark::State& state)
{
    SForestScene scene;
    for (auto _ : state)
        scene.forest.Render(CSpeedTreeForestDirectX8::Wrapper_All);
    state.counters["instances"] = c_iInstances;
}
BENCHMARK(BM_ForestRender500);

// The yardstick: one bound strip drawn three times per instance, with the world matrix set before each draw.
void BM_BareStripDraws500(benchmark::State& state)
{
    SForestScene scene;
    CSpeedTreeWrapper* pModel = nullptr;
    scene.forest.GetMainTree(1, &pModel, nullptr);
    pModel->BindBranchState();
    const CSpeedTreeWrapper::SShared& c_rShared = *pModel->GetShared();
    CStateManager& rState = STATEMANAGER;
    D3DXMATRIX mat;
    for (auto _ : state)
        for (int i = 0; i < 3 * c_iInstances; ++i)
        {
            D3DXMatrixTranslation(&mat, float(i), 0.0f, 0.0f);
            rState.SetTransform(D3DTS_WORLD, &mat);
            rState.DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, c_rShared.branchVertexCount, 0,
                                        c_rShared.branchIndexCount - 2);
        }
}
BENCHMARK(BM_BareStripDraws500);
} // namespace
