#pragma once
// A device of the OpenGL backend off screen (EGL, no display), 64x64, with a depth buffer and a lockable back
// buffer, and helpers that draw quads and read pixels back.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/D3DRecorder.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/PresentParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace testsupport
{
struct STLVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD TL_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GLDeviceTest : public ::testing::Test
{
protected:
    static constexpr UINT SIZE = 64;

    void SetUp() override
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(m_d3d);
        D3DPRESENT_PARAMETERS pp = Parameters();
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      m_device.GetAddressOf()),
                  D3D_OK);
    }
    void TearDown() override
    {
        m_device = nullptr;
        m_d3d = nullptr;
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        platform::d3d::HeadlessMachine().Reset();
    }

    static D3DPRESENT_PARAMETERS Parameters() { return testsupport::LockableWindowedParameters(SIZE, SIZE); }

    // The back buffer's pixels, row by row, as A8R8G8B8 values with the alpha cleared.
    std::vector<DWORD> ReadBackBuffer()
    {
        std::vector<DWORD> pixels(SIZE * SIZE);
        ComPtr<IDirect3DSurface8> surface;
        EXPECT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf()), D3D_OK);
        D3DLOCKED_RECT locked{};
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return pixels;
        for (UINT y = 0; y < SIZE; ++y)
            std::memcpy(&pixels[y * SIZE], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, SIZE * 4);
        surface->UnlockRect();
        for (DWORD& p : pixels)
            p &= 0xffffff;
        return pixels;
    }
    DWORD Pixel(UINT x, UINT y) { return ReadBackBuffer()[y * SIZE + x]; }

    void Clear(D3DCOLOR color)
    {
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }

    // A pre-transformed quad over [x0, x1) x [y0, y1), one colour, texture coordinates 0..1.
    void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f)
    {
        const STLVertex quad[4] = {{x0, y0, z, 1.0f, color, 0.0f, 0.0f},
                                   {x1, y0, z, 1.0f, color, 1.0f, 0.0f},
                                   {x0, y1, z, 1.0f, color, 0.0f, 1.0f},
                                   {x1, y1, z, 1.0f, color, 1.0f, 1.0f}};
        m_device->SetVertexShader(TL_FVF);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STLVertex)), D3D_OK);
    }

    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
};

// Channels of two A8R8G8B8 values differ by at most `tolerance`.
inline bool Near(DWORD a, DWORD b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}
} // namespace testsupport
