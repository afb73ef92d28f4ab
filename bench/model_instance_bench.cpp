// A model instance's frame (pose, skin, draw on the headless device) against the bare runtime calls it makes.
#include "bench/BenchFigure.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/instance/GrannyModelInstance.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace modelmaker;

// Both benchmarks build their figure from these two counts, and the yardstick also sizes its poses
// and output array with them.
constexpr int c_iBones = 40;
constexpr int c_iVertices = 2000;

// A chain of 40 bones, one deformable mesh of 2,000 four-weight vertices, one looping animation of every bone.
std::vector<uint8_t> FigureFile()
{
    return WriteModelFile(benchfigure::ChainFigure(c_iBones, {c_iVertices}, 10, 0.02f));
}

struct SWorld
{
    SWorld()
    {
        // Set before the device is created, so the setting already holds during its setup.
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
    }
    CGraphicDevice device;
    CResourceManager manager;
};

SWorld& World()
{
    // One device and resource manager for the whole program, built on the first call. The
    // yardstick does not call World(), since the runtime alone needs no device.
    static SWorld s_world;
    return s_world;
}

void BM_ModelInstanceDeformAndRender(benchmark::State& state)
{
    World();
    // Declared before the thing and therefore destroyed after it, so the bytes stay valid for as
    // long as the thing exists.
    const std::vector<uint8_t> bytes = FigureFile();
    CGraphicThing thing("bench\\figure.gr2");
    thing.OnLoad(int(bytes.size()), bytes.data());
    CGrannyModelInstance* pInstance = CGrannyModelInstance::New();
    pInstance->SetModel(thing.GetModelPointer(0));
    pInstance->SetMotion(thing.GetMotionPointer(0), 0.0f, 0, 1.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (auto _ : state)
    {
        // The step of 0.016 seconds matches the yardstick's. The pose and skin must be computed by
        // Deform before the groups are drawn, or the draw would show the previous frame's
        // vertices.
        pInstance->AdvanceTime(0.016f);
        pInstance->SetModelClock(120);
        pInstance->Deform(&identity);
        pInstance->RenderNormalGroups();
    }
    // Given back while the thing, whose model and motion it was set to, still exists.
    CGrannyModelInstance::Delete(pInstance);
    // Items are vertices, 2,000 per frame in both benchmarks.
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iVertices);
}

// The yardstick: the runtime's sampling and skinning of the same file into a plain array.
void BM_BareRuntimeSampleAndDeform(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = FigureFile();
    granny_file* pFile = GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data());
    granny_file_info* pInfo = GrannyGetFileInfo(pFile);
    granny_model* pModel = pInfo->Models[0];
    granny_model_instance* pInstance = GrannyInstantiateModel(pModel);
    granny_control* pControl = GrannyPlayControlledAnimation(0.0f, pInfo->Animations[0], pInstance);
    // A loop count of 0 repeats the animation without end, so late iterations still sample a
    // playing control.
    GrannySetControlLoopCount(pControl, 0);
    // The local and world poses need room for all 40 bones of the skeleton, because the sampling
    // call below fills that many.
    granny_local_pose* pLocal = GrannyNewLocalPose(c_iBones);
    granny_world_pose* pWorld = GrannyNewWorldPose(c_iBones);
    granny_mesh* pMesh = pModel->MeshBindings[0].Mesh;
    // The mesh is bound to the skeleton it was built on, so source and target are the same.
    granny_mesh_binding* pBinding = GrannyNewMeshBinding(pMesh, pModel->Skeleton, pModel->Skeleton);
    // The output layout must be that of the array below, as the deformer writes its vertices
    // straight into it.
    granny_mesh_deformer* pDeformer =
        GrannyNewMeshDeformer(GrannyGetMeshVertexType(pMesh), GrannyPNT332VertexType, GrannyDeformPositionNormal);
    std::vector<granny_pnt332_vertex> out(c_iVertices);
    float fClock = 0.0f;
    for (auto _ : state)
    {
        fClock += 0.016f;
        // Sampling reads the instance's clock, so the clock is set first. The skinning then uses
        // the composite matrices that sampling left in the world pose.
        GrannySetModelClock(pInstance, fClock);
        GrannySampleModelAnimationsAccelerated(pInstance, c_iBones, nullptr, pLocal, pWorld);
        GrannyDeformVertices(pDeformer, GrannyGetMeshBindingToBoneIndices(pBinding),
                             GrannyGetWorldPoseComposite4x4Array(pWorld), c_iVertices, GrannyGetMeshVertices(pMesh),
                             out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The objects go before the file, because the model, mesh and skeleton they refer to live
    // inside it.
    GrannyFreeMeshDeformer(pDeformer);
    GrannyFreeMeshBinding(pBinding);
    GrannyFreeWorldPose(pWorld);
    GrannyFreeLocalPose(pLocal);
    GrannyFreeModelInstance(pInstance);
    GrannyFreeFile(pFile);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iVertices);
}
} // namespace

BENCHMARK(BM_ModelInstanceDeformAndRender);
BENCHMARK(BM_BareRuntimeSampleAndDeform);
