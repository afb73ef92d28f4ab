// A program that keeps an OpenGL resource in a static until its end: the driver ends at exit before that static goes,
// and the program still ends as it meant to.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/platform/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
using testsupport::STLVertex;
using testsupport::TL_FVF;

// Made before the device, so it goes after the driver's own end at exit.
ComPtr<IDirect3DVertexBuffer8>& KeptBuffer()
{
    static ComPtr<IDirect3DVertexBuffer8> s_kept;
    return s_kept;
}

void DrawOnceKeepingTheBufferAndExit()
{
    KeptBuffer() = nullptr;
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
    {
        ComPtr<IDirect3D8> d3d;
        d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp = testsupport::LockableWindowedParameters(16, 16);
        ComPtr<IDirect3DDevice8> device;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      device.GetAddressOf()) != D3D_OK)
            std::exit(2);
        if (device->CreateVertexBuffer(4 * sizeof(STLVertex), D3DUSAGE_WRITEONLY, TL_FVF, D3DPOOL_MANAGED,
                                       KeptBuffer().GetAddressOf()) != D3D_OK)
            std::exit(3);
        BYTE* p = nullptr;
        if (KeptBuffer()->Lock(0, 0, &p, 0) != D3D_OK)
            std::exit(4);
        const STLVertex quad[4] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0},
                                   {8, 0, 0.5f, 1, 0xffffffff, 1, 0},
                                   {0, 8, 0.5f, 1, 0xffffffff, 0, 1},
                                   {8, 8, 0.5f, 1, 0xffffffff, 1, 1}};
        std::memcpy(p, quad, sizeof(quad));
        KeptBuffer()->Unlock();
        device->SetVertexShader(TL_FVF);
        device->SetStreamSource(0, KeptBuffer().Get(), sizeof(STLVertex));
        if (device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2) != D3D_OK)
            std::exit(5);
    }
    std::exit(0);
}

TEST(GLDriverAtExit, AResourceKeptInAStaticPastTheDriversEndLetsTheProgramEndCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawOnceKeepingTheBufferAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace
