// Model files from the packs through the model layer on the headless device: any bytes load or stay empty, and
// every model that loads poses, plays its file's motions, skins, draws, measures and is picked without leaving
// its buffers.
#include "fuzz/support/HeadlessDevice.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/image/GraphicImage.h"
#include "models/instance/GrannyModelInstance.h"
#include "models/thing/GraphicThing.h"

#include <cstdint>

namespace
{
// Loads each input as a model file and takes every model in it through an instance's whole life:
// bind, animate, deform, draw, measure, pick, delete. The device world is built once, on the first
// input, and shared by all later ones.
struct SThingWorld : fuzzsupport::SHeadlessDevice
{
    SThingWorld()
    {
        // The base is constructed first, so the device is set up before these two calls.
        RegisterResource<CGraphicImage>("dds");
        CGrannyModelInstance::CreateDeformVertexBufferCache();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SThingWorld world;
    if (size > 1 << 20)
        return 0;
    // The name only labels the object here; the bytes go straight to OnLoad.
    CGraphicThing thing("fuzz\\thing.gr2");
    if (!thing.OnLoad(int(size), data))
        return 0;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int m = 0; m < thing.GetModelCount(); ++m)
    {
        CGrannyModel* pModel = thing.GetModelPointer(m);
        if (!pModel)
            continue;
        CGrannyModelInstance* pInstance = CGrannyModelInstance::New();
        // Sized by the model's own deformable vertex count, which comes from the file.
        CGraphicVertexBuffer* pBuffer =
            CGrannyModelInstance::__AllocDeformVertexBuffer(unsigned(pModel->GetDeformableVertexCount()));
        pInstance->SetModel(pModel, pBuffer);
        for (int a = 0; a < thing.GetMotionCount(); ++a)
        {
            pInstance->SetMotion(thing.GetMotionPointer(a), 0.1f, a % 2, 1.0f);
            pInstance->AdvanceTime(0.35f);
            pInstance->SetModelClock(120);
            pInstance->Deform(&identity);
        }
        // Repeated outside the loop so that a model in a file without motions is deformed before
        // it is drawn.
        pInstance->Deform(&identity);
        pInstance->RenderNormalGroups();
        pInstance->RenderBlendGroups();
        pInstance->RenderWithoutTextures();
        D3DXVECTOR3 lo, hi;
        pInstance->GetBoundBox(&lo, &hi);
        float u, v, t;
        pInstance->Intersect(&identity, &u, &v, &t);
        // The instance was given the buffer, so it goes first.
        CGrannyModelInstance::Delete(pInstance);
        CGrannyModelInstance::__FreeDeformVertexBuffer(pBuffer);
    }
    // Tears down and rebuilds the device objects of a loaded file once its instances are gone.
    thing.DestroyDeviceObjects();
    thing.CreateDeviceObjects();
    return 0;
}
