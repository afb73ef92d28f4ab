// Random call sequences of valid types reach the OpenGL device off screen: states out of range, draws with wrong
// strides and counts, locks past the end, resets and render targets. No input may crash it or trip a sanitizer.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/PresentParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Turns fuzz bytes into a bounded run of Direct3D 8 calls on one device that lives as long as the
// process. The reader hands out bytes, words, floats and small numbers; one byte picks each call
// and the bytes after it fill the arguments. Textures, vertex buffers and the index buffer live in
// slots local to one input, so later steps bind, lock, draw from or replace what earlier steps
// made. Whatever is bound at the end is unbound before the slots release their references, because
// the next input begins with a reset of the same device.
class CCallReader
{
public:
    CCallReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    // Past the end it gives zeros, so a call whose bytes run out midway still gets all its
    // arguments.
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    DWORD Word()
    {
        DWORD v = 0;
        // The first byte read ends up highest: 01 02 03 04 gives 0x01020304.
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    float Float()
    {
        // The bits are taken as they are, so NaN, infinities and denormals reach the device too;
        // 3F 80 00 00 gives 1.0f.
        const DWORD bits = Word();
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    // A small value, most often below limit.
    UINT Small(UINT limit) { return Byte() % (limit + 1); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height)
{
    return testsupport::LockableWindowedParameters(width, height);
}

// Case 2 indexes these twelve entries with Small(11), whose result runs from 0 to 11 inclusive;
// the bound has to change with the list.
constexpr D3DFORMAT c_formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                   D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,     D3DFMT_A8L8,
                                   D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5,   D3DFMT_P8};
// Case 8's stride is drawn without regard to these layouts, so stride and format seldom match.
// Case 9 picks with Small(5), which covers exactly six entries.
constexpr DWORD c_fvfs[] = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                            D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                            D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
                            D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0),
                            D3DFVF_XYZ,
                            0x101};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One device for the whole run: making a context and compiling programs again for every input would leave no
    // time for the inputs. Each input starts from a reset device.
    static IDirect3DDevice8* s_pDevice = []() -> IDirect3DDevice8*
    {
        // The backend has to be chosen before Direct3DCreate8 is called below.
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        ComPtr<IDirect3D8> d3d;
        d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp = Parameters(32, 32);
        // Stays null if either creation step fails; every input then returns at once.
        IDirect3DDevice8* pDevice = nullptr;
        if (d3d)
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice);
        return pDevice;
    }();
    if (!s_pDevice)
        return 0;
    IDirect3DDevice8* device = s_pDevice;
    D3DPRESENT_PARAMETERS pp = Parameters(32, 32);
    // Brings back the 32x32 size after an earlier input's case 18 may have left another one.
    device->Reset(&pp);

    CCallReader in(data, size);
    // Declared outside the loop so that resources outlast the step that made them; they are
    // released on return, after the unbinding below.
    std::array<ComPtr<IDirect3DTexture8>, 4> textures;
    std::array<ComPtr<IDirect3DVertexBuffer8>, 2> vertexBuffers;
    ComPtr<IDirect3DIndexBuffer8> indices;
    std::vector<BYTE> scratch(4096);
    // 37 is odd, so each run of 256 bytes holds every value once; scratch[7] is 259 - 256 = 3. The
    // pattern serves as vertex memory in case 12 and as a mask in case 6.
    for (size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = BYTE(i * 37);

    // Each step uses up at least its selector byte, and the cap of 256 bounds the time one long
    // input can take.
    for (int steps = 0; in.More() && steps < 256; ++steps)
    {
        switch (in.Byte() % 20)
        {
        case 0:
            // About half the values are small, near the enumerated ones; the others are arbitrary
            // 32-bit words.
            device->SetRenderState(D3DRENDERSTATETYPE(in.Byte()), in.Byte() < 128 ? in.Small(16) : in.Word());
            break;
        case 1:
            // Direct3D 8 has stages 0 to 7, so a drawn 8 tests the first one out of range.
            device->SetTextureStageState(in.Small(8), D3DTEXTURESTAGESTATETYPE(in.Small(30)),
                                         in.Byte() < 128 ? in.Small(40) : in.Word());
            break;
        case 2:
        {
            ComPtr<IDirect3DTexture8>& t = textures[in.Small(3)];
            // Emptied first, so a failed create cannot leave the old texture in the slot.
            t = nullptr;
            // One byte value in eight asks for a render target, which Direct3D 8 allows only in
            // the default pool.
            const DWORD usage = in.Byte() < 32 ? D3DUSAGE_RENDERTARGET : 0;
            device->CreateTexture(in.Small(64), in.Small(64), in.Small(7), usage, c_formats[in.Small(11)],
                                  usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, t.GetAddressOf());
            break;
        }
        case 3:
        {
            ComPtr<IDirect3DTexture8>& t = textures[in.Small(3)];
            const UINT level = in.Small(3);
            // Braces evaluate left to right, so the bytes fill left, top, right and bottom in
            // turn. Edges reach 70, past the largest texture of 64, and may be reversed.
            const RECT rect = {LONG(in.Small(70)), LONG(in.Small(70)), LONG(in.Small(70)), LONG(in.Small(70))};
            D3DLOCKED_RECT locked{};
            D3DSURFACE_DESC desc{};
            if (t && SUCCEEDED(t->GetLevelDesc(level, &desc)) &&
                SUCCEEDED(t->LockRect(level, &locked, in.Byte() & 1 ? &rect : nullptr, 0)))
            {
                // Only the first byte of the locked part is surely inside.
                *static_cast<BYTE*>(locked.pBits) = in.Byte();
                t->UnlockRect(level);
            }
            break;
        }
        case 4:
            device->SetTexture(in.Small(8), textures[in.Small(3)].Get());
            break;
        case 5:
        {
            ComPtr<IDirect3DVertexBuffer8>& vb = vertexBuffers[in.Small(1)];
            vb = nullptr;
            // Sizes run from 0 to 4080 bytes in steps of 16, so an empty buffer is asked for as
            // well.
            device->CreateVertexBuffer(in.Small(255) * 16, in.Byte() & 1 ? D3DUSAGE_DYNAMIC : 0, 0, D3DPOOL_MANAGED,
                                       vb.GetAddressOf());
            break;
        }
        case 6:
        {
            ComPtr<IDirect3DVertexBuffer8>& vb = vertexBuffers[in.Small(1)];
            BYTE* p = nullptr;
            // Offset and length each reach 2040, so together they can pass the end of all but the
            // largest buffer.
            const UINT offset = in.Small(255) * 8, bytes = in.Small(255) * 8;
            if (vb && SUCCEEDED(vb->Lock(offset, bytes, &p, in.Byte() & 1 ? D3DLOCK_DISCARD : 0)))
            {
                D3DVERTEXBUFFER_DESC desc{};
                vb->GetDesc(&desc);
                // A length of 0 locks through to the end, so the count comes from the buffer's
                // size: 160 bytes locked at offset 40 leave 120 to write. The cap keeps the
                // scratch index in range.
                const size_t n = std::min<size_t>(bytes ? bytes : desc.Size - offset, scratch.size());
                // With the input used up, Byte gives 0 and the scratch pattern itself is written,
                // so the vertices still vary.
                for (size_t i = 0; i < n; ++i)
                    p[i] = BYTE(in.Byte() ^ scratch[i]);
                vb->Unlock();
            }
            break;
        }
        case 7:
        {
            indices = nullptr;
            const D3DFORMAT format = in.Byte() & 1 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
            // Sizes of 4 to 260 bytes in steps of 4 hold whole indices in either format.
            if (SUCCEEDED(device->CreateIndexBuffer(in.Small(64) * 4 + 4, 0, format, D3DPOOL_MANAGED,
                                                    indices.GetAddressOf())))
            {
                BYTE* p = nullptr;
                if (SUCCEEDED(indices->Lock(0, 0, &p, 0)))
                {
                    D3DINDEXBUFFER_DESC desc{};
                    indices->GetDesc(&desc);
                    // Filled byte by byte whatever the index width: two bytes of 8 make the 16-bit
                    // index 0x0808, or 2056, far past a small vertex buffer.
                    for (UINT i = 0; i < desc.Size; ++i)
                        p[i] = in.Byte() < 200 ? BYTE(in.Small(8)) : in.Byte();
                    indices->Unlock();
                }
            }
            break;
        }
        case 8:
            device->SetStreamSource(0, vertexBuffers[in.Small(1)].Get(), in.Small(64));
            device->SetIndices(indices.Get(), in.Small(8));
            break;
        case 9:
            // The mask lets random bits into positions 16 to 27 only, where a vertex format keeps
            // its texture coordinate sizes; the low 16 bits stay as listed.
            device->SetVertexShader(c_fvfs[in.Small(5)] | (in.Byte() < 16 ? in.Word() & 0xfff0000 : 0));
            break;
        case 10:
            // Valid primitive types are 1 to 6, so 0 and 7 are tried as well.
            device->DrawPrimitive(D3DPRIMITIVETYPE(in.Small(7)), in.Small(64), in.Small(64));
            break;
        case 11:
            // The vertex range given here is drawn independently of the indices actually stored in
            // the buffer.
            device->DrawIndexedPrimitive(D3DPRIMITIVETYPE(in.Small(7)), in.Small(8), in.Small(64), in.Small(16),
                                         in.Small(32));
            break;
        case 12:
        {
            // Three vertices per primitive is the most any type needs. With a stride of 65, 21
            // primitives claim 4095 bytes and are drawn, while 22 claim 4290 and are skipped.
            const UINT stride = in.Small(64) + 1, count = in.Small(32);
            // The caller's memory must hold what it claims: at most the scratch bytes.
            if (uint64_t(count) * 3 * stride <= scratch.size())
                device->DrawPrimitiveUP(D3DPRIMITIVETYPE(in.Small(7)), count, scratch.data(), stride);
            break;
        }
        case 13:
        {
            D3DMATRIX m;
            // Only the first row takes arbitrary floats; the others keep 1 on the diagonal and
            // values below 4 elsewhere.
            for (float& f : m.m[0])
                f = in.Float();
            for (int r = 1; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    m.m[r][c] = r == c ? 1.0f : float(in.Byte()) / 64.0f;
            // Mostly 0 to 3, which include view and projection, or 256 to 259, the first four
            // world matrices; otherwise 0 to 24, which takes in the texture matrices.
            device->SetTransform(
                D3DTRANSFORMSTATETYPE(in.Byte() < 200 ? in.Small(3) + 256 * (in.Byte() & 1) : in.Small(24)), &m);
            break;
        }
        case 14:
        {
            D3DLIGHT8 light{};
            light.Type = D3DLIGHTTYPE(in.Small(4));
            light.Diffuse = {in.Float(), 1, 1, 1};
            light.Position = {in.Float(), 0, -1};
            light.Direction = {0, in.Float(), 1};
            light.Range = in.Float();
            light.Attenuation0 = in.Float();
            light.Theta = in.Float();
            light.Phi = in.Float();
            light.Falloff = in.Float();
            const DWORD index = in.Small(12);
            device->SetLight(index, &light);
            device->LightEnable(index, in.Byte() & 1);
            D3DMATERIAL8 material{};
            material.Diffuse = {1, 1, 1, 1};
            material.Power = in.Float();
            device->SetMaterial(&material);
            break;
        }
        case 15:
        {
            // Origin plus size can reach 80, well outside a 32x32 target, and the depth range is
            // unchecked.
            const D3DVIEWPORT8 viewport = {in.Small(40), in.Small(40), in.Small(40),
                                           in.Small(40), in.Float(),   in.Float()};
            device->SetViewport(&viewport);
            break;
        }
        case 16:
        {
            // The raw words make extreme or inverted edges; the second rectangle overhangs the
            // target on purpose-sized small negatives.
            const D3DRECT rects[2] = {{LONG(in.Word()), LONG(in.Small(40)), LONG(in.Small(40)), LONG(in.Word())},
                                      {-5, -5, 100, 100}};
            // The count stays within the two rectangles, but it may be nonzero while the pointer
            // is null.
            device->Clear(in.Small(2), in.Byte() & 1 ? rects : nullptr, in.Small(7), in.Word(), in.Float(), in.Word());
            break;
        }
        case 17:
        {
            if (in.Byte() & 1)
            {
                // The scene is closed around Present and opened again for the draws that follow.
                device->EndScene();
                device->Present(nullptr, nullptr, nullptr, nullptr);
                device->BeginScene();
            }
            else
            {
                ComPtr<IDirect3DSurface8> surface;
                D3DLOCKED_RECT locked{};
                if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf())) &&
                    SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
                    surface->UnlockRect();
            }
            break;
        }
        case 18:
        {
            // Default-pool resources (render-target textures) block a reset, as they should.
            D3DPRESENT_PARAMETERS reset = Parameters(in.Small(48) + 1, in.Small(48) + 1);
            // The result is ignored: after a refused reset the steps go on with the same device.
            device->Reset(&reset);
            break;
        }
        case 19:
        {
            ComPtr<IDirect3DTexture8>& t = textures[in.Small(3)];
            ComPtr<IDirect3DSurface8> level, back;
            if (t && SUCCEEDED(t->GetSurfaceLevel(in.Small(2), level.GetAddressOf())))
            {
                if (in.Byte() & 1)
                {
                    device->SetRenderTarget(level.Get(), nullptr);
                }
                else if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.GetAddressOf())))
                {
                    // Up to 40 pixels a side, so the source can exceed a 32x32 back buffer and the
                    // chosen level.
                    const RECT rect = {0, 0, LONG(in.Small(40)), LONG(in.Small(40))};
                    device->CopyRects(back.Get(), &rect, 1, level.Get(), nullptr);
                }
            }
            break;
        }
        }
    }
    // Nothing of this input stays bound, so the next reset succeeds.
    for (DWORD stage = 0; stage < 8; ++stage)
        device->SetTexture(stage, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    ComPtr<IDirect3DSurface8> back;
    // Case 19 may have left a texture level as the target; the back buffer takes its place.
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.GetAddressOf())))
        device->SetRenderTarget(back.Get(), nullptr);
    // Closes a scene that case 17 may have left open.
    device->EndScene();
    return 0;
}
