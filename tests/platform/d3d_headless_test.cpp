/*
 * Drives a Direct3D 8 device that needs no display through the ordinary interfaces, and checks the
 * HRESULTs, the pixels read back and the calls noted by a recorder. HeadlessMachine() reaches one
 * shared state holding the adapters, scripted faults and recorder, so what a test changes there
 * lasts until Reset. The fixture resets it on both sides of a test and forgets the calls made
 * while creating the device, so lookups by name find the test's own calls. Buffer write tracking
 * and the recorder's storage are tested directly, without a device.
 */
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DDepthVisibility.h"
#include "platform/d3d/D3DX8Mesh.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/d3d/headless/HeadlessResources.h"
#include "tests/support/PresentParameters.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::d3d::HeadlessMachine;
using platform::d3d::SD3DCall;

namespace
{
// Returns a fresh structure by value, so a test can alter its copy before CreateDevice or Reset.
// The size fixes the limits of later pixel checks: (63, 31) is the last corner.
D3DPRESENT_PARAMETERS WindowedParameters()
{
    return testsupport::LockableWindowedParameters(64, 32, D3DFMT_D16);
}

// Gives each test its own device and interface. Reference counts read through m_device start at 1,
// the fixture's own reference, which is what the GetDevice check relies on.
class HeadlessDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Faults or capabilities left by an earlier test would otherwise act on the creation calls
        // below.
        HeadlessMachine().Reset();
        // A recorder starts out only counting, so without this the lookups by call name would find
        // nothing to return.
        HeadlessMachine().recorder.SetKeeping(true);
        // Direct3DCreate8 returns an interface that already carries a reference. Attach takes that
        // one over, so the release in TearDown balances it.
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(m_d3d);
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      m_device.GetAddressOf()),
                  D3D_OK);
        HeadlessMachine().recorder.Clear();
    }
    void TearDown() override
    {
        // The device goes before the interface that made it, and the machine is reset last, when
        // the fixture no longer holds either.
        m_device = nullptr;
        m_d3d = nullptr;
        HeadlessMachine().Reset();
    }

    // Format 0x142 has 24-byte vertices, so 48 bytes hold two. A failed creation is reported
    // without ending the test here, because ASSERT macros cannot return from a function that
    // yields a value; the caller then gets an empty pointer.
    ComPtr<IDirect3DVertexBuffer8> MakeVertexBuffer(UINT bytes, D3DPOOL pool = D3DPOOL_MANAGED)
    {
        ComPtr<IDirect3DVertexBuffer8> vb;
        EXPECT_EQ(m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0x142, pool, vb.GetAddressOf()), D3D_OK);
        return vb;
    }

    // Reads a single pixel by locking the whole back buffer, which must be lockable and hold four
    // bytes a pixel. Coordinates are not checked, so the caller keeps them inside the buffer.
    DWORD BackBufferPixel(UINT x, UINT y)
    {
        ComPtr<IDirect3DSurface8> surface;
        EXPECT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf()), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        DWORD pixel;
        // Rows are stepped by Pitch, which may be larger than width times 4. With a pitch of 256,
        // pixel (5, 5) starts at byte 5 * 256 + 5 * 4 = 1300.
        std::memcpy(&pixel, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        surface->UnlockRect();
        return pixel;
    }

    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
};

// Runs without the fixture, since creating the device is itself under test, and therefore resets
// the machine by hand at both ends.
TEST(HeadlessDirect3D, CreateDeviceChecksThePresentation)
{
    HeadlessMachine().Reset();
    ComPtr<IDirect3D8> d3d;
    d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);

    // The first row is the accepted baseline, and each later row breaks one rule. The unlisted
    // size asks for refresh 0, for example, so that the size alone is at fault and not the rate.
    struct Case
    {
        const char* what;
        BOOL windowed;
        UINT width, height;
        D3DFORMAT format;
        UINT refresh;
        DWORD behaviour;
        HRESULT expected;
    } cases[] = {
        {"listed full-screen mode", FALSE, 1024, 768, D3DFMT_X8R8G8B8, 75, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {"unlisted refresh", FALSE, 1024, 768, D3DFMT_X8R8G8B8, 85, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
        {"unlisted size", FALSE, 1000, 700, D3DFMT_X8R8G8B8, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
        {"windowed, not the desktop format", TRUE, 64, 32, D3DFMT_R5G6B5, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
        {"two kinds of processing", TRUE, 64, 32, D3DFMT_X8R8G8B8, 0,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"pure without hardware processing", TRUE, 64, 32, D3DFMT_X8R8G8B8, 0,
         D3DCREATE_PUREDEVICE | D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        pp.Windowed = c.windowed;
        pp.BackBufferWidth = c.width;
        pp.BackBufferHeight = c.height;
        pp.BackBufferFormat = c.format;
        pp.FullScreen_RefreshRateInHz = c.refresh;
        ComPtr<IDirect3DDevice8> device;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &pp, device.GetAddressOf()), c.expected)
            << c.what;
        // A refused creation must also leave the pointer empty; an error code beside a live device
        // would fail here.
        EXPECT_EQ(bool(device), c.expected == D3D_OK) << c.what;
    }

    // Hardware processing needs transform and lighting; there is no reference device by default.
    HeadlessMachine().adapters[0].halCaps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    ComPtr<IDirect3DDevice8> device;
    // Mixed processing includes the hardware path, so clearing that one capability bit is enough
    // to refuse it.
    EXPECT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, device.GetAddressOf()),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.GetAddressOf()),
        D3DERR_NOTAVAILABLE);
    // An adapter index out of range is a malformed call and gives INVALIDCALL. The two requests
    // above are well formed but cannot be met, which gives NOTAVAILABLE.
    EXPECT_EQ(
        d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.GetAddressOf()),
        D3DERR_INVALIDCALL);
    // Restores the capability bit cleared above, which would otherwise stay cleared for whatever
    // runs next.
    HeadlessMachine().Reset();
}

// Uses raw pointers because the counts themselves are checked. The texture goes 1, 2, 1 through
// AddRef and Release; binding makes it 2 and the creator's Release 1; GetTexture makes it 2 again
// and its Release 1, leaving the binding's reference alone.
TEST_F(HeadlessDevice, AddRefAndReleaseReturnCountsAndBindingHoldsAReference)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    EXPECT_EQ(pTexture->AddRef(), 2u);
    EXPECT_EQ(pTexture->Release(), 1u);
    m_device->SetTexture(0, pTexture);
    EXPECT_EQ(pTexture->Release(), 1u); // the device still holds it
    IDirect3DBaseTexture8* pBound = nullptr;
    m_device->GetTexture(0, &pBound);
    EXPECT_EQ(pBound, pTexture);
    EXPECT_EQ(pBound->Release(), 1u);
    m_device->SetTexture(0, nullptr); // the last reference goes here

    IDirect3DDevice8* pDevice = nullptr;
    // The buffer is a temporary that is gone after this check, while pDevice keeps the reference
    // GetDevice added. Releasing that must leave 1, so the dead buffer has left no reference on
    // the device.
    ASSERT_EQ(MakeVertexBuffer(24)->GetDevice(&pDevice), D3D_OK);
    EXPECT_EQ(pDevice, m_device.Get());
    EXPECT_EQ(pDevice->Release(), 1u);
}

TEST_F(HeadlessDevice, LockOfSizeZeroIsTheRestOfTheBuffer)
{
    auto vb = MakeVertexBuffer(96);
    BYTE* pWhole = nullptr;
    BYTE* pTail = nullptr;
    // Starts as a non-null value so that the null seen after the failed lock can only have been
    // written by Lock.
    BYTE* pBad = reinterpret_cast<BYTE*>(1);
    ASSERT_EQ(vb->Lock(0, 0, &pWhole, 0), D3D_OK);
    std::memset(pWhole, 0xab, 96); // the whole buffer is writable
    ASSERT_EQ(vb->Lock(16, 0, &pTail, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(pTail, pWhole + 16);
    // Bytes 90 to 106 would run past the 96 in the buffer. The request is refused whole, not
    // shortened to the 6 bytes that remain.
    EXPECT_EQ(vb->Lock(90, 16, &pBad, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pBad, nullptr);
    // Locks nest: two succeeded, so two unlocks succeed and the third has nothing to match. The
    // refused lock did not add to the count.
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);

    // Calls are found in the order made, so element 1 is the second lock. The output pointer is
    // not among the recorded arguments, which puts the flags at 2; argument 3 is the resource
    // type, which the caller never passed.
    const SD3DCall* pLock = HeadlessMachine().recorder.Find("Lock")[1];
    EXPECT_EQ(pLock->Arg(0), 16u);
    EXPECT_EQ(pLock->Arg(2), D3DLOCK_NOOVERWRITE);
    EXPECT_EQ(pLock->Arg(3), D3DRTYPE_VERTEXBUFFER);
}

// What a backend learns of the writes since it last looked: their range, and for a dynamic buffer whether one
// discarded the contents and whether all of them promised not to overwrite what pending draws read.
TEST(HeadlessBufferMemory, WritesCarryTheLockFlagsOfDynamicBuffers)
{
    using platform::d3d::CHeadlessBufferMemory;
    // One row is a series of locks on a fresh buffer, and begin and end give the half-open byte
    // range expected once all of them are unlocked.
    struct SCase
    {
        const char* what;
        bool bDynamic;
        std::vector<std::pair<UINT, DWORD>> locks; // offset (16 bytes each), flags
        size_t begin, end;
        bool bDiscard, bNoOverwrite;
    };
    // The range is a single span from the lowest to the highest byte written, gaps included: in
    // the discard row, 0 to 16 and 32 to 48 become 0 to 48. That row's first lock made no promise,
    // so bNoOverwrite is false. A read-only lock is no write even with DISCARD, and leaves the
    // empty range, SIZE_MAX to 0. A static buffer reports its range but neither flag.
    const SCase cases[] = {
        {"plain", true, {{16, 0}}, 16, 32, false, false},
        {"discard", true, {{0, D3DLOCK_DISCARD}, {32, D3DLOCK_NOOVERWRITE}}, 0, 48, true, false},
        {"no-overwrite", true, {{16, D3DLOCK_NOOVERWRITE}, {48, D3DLOCK_NOOVERWRITE}}, 16, 64, false, true},
        {"no-overwrite then plain", true, {{16, D3DLOCK_NOOVERWRITE}, {0, 0}}, 0, 32, false, false},
        {"read only", true, {{0, D3DLOCK_READONLY | D3DLOCK_DISCARD}}, SIZE_MAX, 0, false, false},
        {"static buffer", false, {{0, D3DLOCK_DISCARD}, {16, D3DLOCK_NOOVERWRITE}}, 0, 32, false, false},
    };
    for (const SCase& c : cases)
    {
        // The furthest lock, 16 bytes at offset 48, ends exactly at this size of 64.
        CHeadlessBufferMemory memory(64, c.bDynamic);
        for (const auto& [offset, flags] : c.locks)
        {
            BYTE* p = nullptr;
            ASSERT_EQ(memory.Lock(D3DRTYPE_VERTEXBUFFER, offset, 16, &p, flags), D3D_OK) << c.what;
            ASSERT_EQ(memory.Unlock(D3DRTYPE_VERTEXBUFFER), D3D_OK) << c.what;
        }
        const CHeadlessBufferMemory::SWrites writes = memory.TakeDirty();
        EXPECT_EQ(writes.begin, c.begin) << c.what;
        EXPECT_EQ(writes.end, c.end) << c.what;
        EXPECT_EQ(writes.bDiscard, c.bDiscard) << c.what;
        EXPECT_EQ(writes.bNoOverwrite, c.bNoOverwrite) << c.what;
        // Taken: nothing is left for the next look.
        const CHeadlessBufferMemory::SWrites again = memory.TakeDirty();
        EXPECT_TRUE(again.Empty() && !again.bDiscard && !again.bNoOverwrite) << c.what;
    }
}

// Reset must put device state back to its defaults, drop the bindings and keep managed resources,
// but only once no default-pool resource is alive.
TEST_F(HeadlessDevice, ResetRestoresDefaultsKeepsManagedAndRefusesWhileDefaultPoolLives)
{
    auto managed = MakeVertexBuffer(48);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetStreamSource(0, managed.Get(), 24);
    m_device->SetVertexShader(0x142);

    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // Differs from the first width of 64, so the viewport check at the end can tell a rebuilt
    // viewport from a stale one.
    pp.BackBufferWidth = 128;
    {
        // The inner scope matters: the buffer is released at its end, and the same Reset that was
        // refused here succeeds straight after.
        auto defaultPool = MakeVertexBuffer(48, D3DPOOL_DEFAULT);
        EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
    }
    ASSERT_EQ(m_device->Reset(&pp), D3D_OK);

    DWORD value = 0;
    m_device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    m_device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    m_device->GetVertexShader(&value);
    EXPECT_EQ(value, 0u);
    // Preset to a live buffer, so a null afterwards proves the device wrote it. The preset takes
    // no reference, so overwriting it loses none.
    IDirect3DVertexBuffer8* pStream = managed.Get();
    UINT stride = 99;
    m_device->GetStreamSource(0, &pStream, &stride);
    EXPECT_EQ(pStream, nullptr);
    D3DVIEWPORT8 viewport{};
    m_device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 128u);

    BYTE* p = nullptr;
    // Only the binding was dropped; the managed buffer itself can still be locked after the reset.
    EXPECT_EQ(managed->Lock(0, 0, &p, 0), D3D_OK);
    managed->Unlock();
}

TEST_F(HeadlessDevice, DrawsRecordTheirVerticesAndAnUpDrawLeavesNoStreamZero)
{
    // Each row is one vertex of six floats, 24 bytes, with the position in the first three. That
    // matches the stride passed to SetStreamSource.
    const float triangle[3][6] = {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0}, {0, 1, 0, 1, 0, 1}};
    auto vb = MakeVertexBuffer(sizeof(triangle));
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, triangle, sizeof(triangle));
    vb->Unlock();

    m_device->SetVertexShader(0x142);
    m_device->SetStreamSource(0, vb.Get(), 24);
    // One line starting at vertex 1 reads vertices 1 and 2, the last in the buffer. Recorded data
    // begins at the first vertex drawn, so offset 0 is vertex 1. A triangle from the same start
    // would also need vertex 3.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINELIST, 1, 1), D3D_OK);
    const SD3DCall* pDraw = HeadlessMachine().recorder.Last("DrawPrimitive");
    EXPECT_EQ(pDraw->VertexCount(), 2u);
    EXPECT_EQ(pDraw->vertexShader, 0x142u);
    EXPECT_EQ(pDraw->DataAs<float>(0), 1.0f);                                         // vertex 1's x
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL); // past the end

    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 24), D3D_OK);
    EXPECT_EQ(HeadlessMachine().recorder.Last("DrawPrimitiveUP")->data.size(), sizeof(triangle));
    // The presets make sure that null and 0 come from the device. A draw from user memory unbinds
    // stream 0, so the point draw below is refused and the stream must be set again before the
    // indexed draw.
    IDirect3DVertexBuffer8* pStream = vb.Get();
    UINT stride = 99;
    m_device->GetStreamSource(0, &pStream, &stride);
    EXPECT_EQ(pStream, nullptr);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);

    // Indexed draws record the vertex range and the indices.
    const WORD indices[] = {2, 1, 0};
    ComPtr<IDirect3DIndexBuffer8> ib;
    ASSERT_EQ(m_device->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          ib.GetAddressOf()),
              D3D_OK);
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();
    m_device->SetStreamSource(0, vb.Get(), 24);
    m_device->SetIndices(ib.Get(), 0);
    // The range is three vertices from 0, which covers the indices 2, 1 and 0.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    pDraw = HeadlessMachine().recorder.Last("DrawIndexedPrimitive");
    EXPECT_EQ(pDraw->VertexCount(), 3u);
    // The data holds vertices, and the indices are stored apart from it. This WORD is therefore
    // part of vertex 0's x, which is 0.0, and not the first index, which is 2.
    EXPECT_EQ(pDraw->DataAs<WORD>(0), 0u);
    EXPECT_EQ(pDraw->indices.size(), sizeof(indices));
    EXPECT_EQ(pDraw->pObject, vb.Get());

    // Taking its indices from user memory, this draw unbinds the index buffer as well, as the null
    // written over pIndices shows.
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, triangle, 24),
              D3D_OK);
    IDirect3DIndexBuffer8* pIndices = ib.Get();
    UINT base = 7;
    m_device->GetIndices(&pIndices, &base);
    EXPECT_EQ(pIndices, nullptr);
}

TEST_F(HeadlessDevice, ScriptedAnswersAndInjectedFaults)
{
    auto& faults = HeadlessMachine().faults;
    // Faults for the same call queue up and are used in the order injected, once each by default.
    // When the queue is empty the call gives its normal answer.
    faults.Inject("TestCooperativeLevel", D3DERR_DEVICELOST);
    faults.Inject("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

    // The second lock fails, every other succeeds.
    faults.Inject("Lock", D3DERR_INVALIDCALL, 1, 1);
    // The two numbers passed with the Lock fault are how often it fires and how many calls it
    // first lets through, so locks one, two and three pass, fail and pass.
    auto vb = MakeVertexBuffer(24);
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);

    // Only DXT formats are refused.
    faults.Inject("CheckDeviceFormat", D3DERR_NOTAVAILABLE, -1, 0,
                  [](const SD3DCall& c) { return c.Arg(5) == D3DFMT_DXT3; });
    // With a count of -1 the fault never runs out, so DXT3 is refused both times. The predicate
    // looks at argument 5, the format asked about, and lets DXT1 through.
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT3),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT3),
              D3DERR_NOTAVAILABLE);

    faults.Inject("Reset", D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_DEVICELOST);
    // A call that fails by injection is still recorded, with the injected result. The fault is
    // then spent, so the next Reset goes through.
    EXPECT_EQ(HeadlessMachine().recorder.Last("Reset")->hr, D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
}

// Keeping no depth, the headless device answers at once, every point visible, and records the question.
TEST_F(HeadlessDevice, DepthVisibilityAnswersVisible)
{
    const platform::d3d::SDepthSample c_aSamples[2] = {{10.0f, 10.0f, 1.0f}, {20.0f, 20.0f, 0.0f}};
    std::vector<BYTE> visible;
    // No question has been asked yet, so there is no answer to read.
    EXPECT_FALSE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible));
    ASSERT_TRUE(platform::d3d::QueryDepthVisibility(m_device.Get(), c_aSamples));
    ASSERT_TRUE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible));
    // One byte comes back for each sample, in this case 1 for both the depth of 1.0 and the depth
    // of 0.0.
    EXPECT_EQ(visible, (std::vector<BYTE>{1, 1}));
    ASSERT_NE(HeadlessMachine().recorder.Last("QueryDepthVisibility"), nullptr);
    EXPECT_EQ(HeadlessMachine().recorder.Last("QueryDepthVisibility")->Arg(0), 2u);
    EXPECT_FALSE(platform::d3d::QueryDepthVisibility(nullptr, c_aSamples));
    EXPECT_FALSE(platform::d3d::ReadDepthVisibility(nullptr, &visible));
}

TEST_F(HeadlessDevice, ClearFillsTheViewportOfTheLockableBackBuffer)
{
    // The viewport still covers the whole 64 by 32 target, so both opposite corners take the
    // colour.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(BackBufferPixel(0, 0), 0xff102030u);
    EXPECT_EQ(BackBufferPixel(63, 31), 0xff102030u);

    // Starting at 5 with a size of 10, the viewport covers pixels 5 to 14 in both directions. The
    // four checks sit just inside and just outside those edges.
    const D3DVIEWPORT8 viewport = {5, 5, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
    EXPECT_EQ(BackBufferPixel(5, 5), 0xffff0000u);
    EXPECT_EQ(BackBufferPixel(14, 14), 0xffff0000u);
    EXPECT_EQ(BackBufferPixel(4, 4), 0xff102030u);
    EXPECT_EQ(BackBufferPixel(15, 15), 0xff102030u);

    // The rectangle is clipped to the viewport. Pixels 0 to 7 meet 5 to 14 in 5 to 7, so (7, 7)
    // changes, while (4, 4) lies in the rectangle but keeps its colour.
    const D3DRECT rect = {0, 0, 8, 8};
    m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    EXPECT_EQ(BackBufferPixel(7, 7), 0xff00ff00u);
    EXPECT_EQ(BackBufferPixel(4, 4), 0xff102030u); // outside the viewport
}

TEST_F(HeadlessDevice, TexturesHaveMipChainsAndCopy)
{
    ComPtr<IDirect3DTexture8> texture;
    // A level count of 0 asks for the full chain. The width halves through 64, 32, 16, 8, 4, 2, 1,
    // which is seven levels; the height reaches 1 sooner and stays there.
    ASSERT_EQ(m_device->CreateTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.GetAddressOf()), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(6, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    D3DLOCKED_RECT locked{};
    // Level 1 is 32 pixels wide at 4 bytes each, hence a pitch of 128.
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 128);
    texture->UnlockRect(1);

    ComPtr<IDirect3DTexture8> dxt;
    ASSERT_EQ(m_device->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, dxt.GetAddressOf()), D3D_OK);
    ASSERT_EQ(dxt->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32); // four 8-byte blocks a row
    dxt->UnlockRect(0);
    EXPECT_EQ(m_device->CreateTexture(8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, dxt.GetAddressOf()),
              D3DERR_INVALIDCALL);

    ComPtr<IDirect3DSurface8> a, b;
    m_device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, a.GetAddressOf());
    m_device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, b.GetAddressOf());
    a->LockRect(&locked, nullptr, 0);
    // Index 5 is row 1, column 1, given rows of four pixels with no padding: 1 * 4 + 1.
    static_cast<DWORD*>(locked.pBits)[5] = 0x12345678; // pixel (1, 1)
    a->UnlockRect();
    // The right and bottom edges are exclusive, so this is the one pixel (1, 1). It lands at (3,
    // 0), the last column of the target.
    const RECT source = {1, 1, 2, 2};
    const POINT target = {3, 0};
    ASSERT_EQ(m_device->CopyRects(a.Get(), &source, 1, b.Get(), &target), D3D_OK);
    b->LockRect(&locked, nullptr, 0);
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[3], 0x12345678u);
    b->UnlockRect();
    // Column 4 is one past the edge. The copy is refused, not clipped to nothing.
    const POINT outside = {4, 0};
    EXPECT_EQ(m_device->CopyRects(a.Get(), &source, 1, b.Get(), &outside), D3DERR_INVALIDCALL);
}

TEST_F(HeadlessDevice, SphereAndCylinderMeshes)
{
    ID3DXMesh* pSphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(m_device.Get(), 1.0f, 32, 32, &pSphere, nullptr), D3D_OK);
    // With 32 slices and 32 stacks there are 31 inner rings of 32 vertices and two poles, 994 in
    // all. Faces are 32 at each pole and 64 in each of the 30 bands between, 1984.
    EXPECT_EQ(pSphere->GetNumVertices(), 32u * 31 + 2);
    EXPECT_EQ(pSphere->GetNumFaces(), 2u * 32 * 31);
    EXPECT_EQ(pSphere->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    // Drawing the mesh is how its vertices are reached: the recorder keeps a copy, 24 bytes each
    // with the position first, and each position must lie on the unit sphere.
    EXPECT_EQ(pSphere->DrawSubset(0), D3D_OK);
    const SD3DCall* pDraw = HeadlessMachine().recorder.Last("DrawIndexedPrimitive");
    ASSERT_EQ(pDraw->VertexCount(), 32u * 31 + 2);
    for (UINT i = 0; i < pDraw->VertexCount(); ++i)
    {
        const D3DVECTOR v = pDraw->DataAs<D3DVECTOR>(i * 24);
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    }
    EXPECT_EQ(pSphere->Release(), 0u);

    ID3DXMesh* pCylinder = nullptr;
    ASSERT_EQ(D3DXCreateCylinder(m_device.Get(), 1.0f, 1.0f, 1.0f, 8, 8, &pCylinder, nullptr), D3D_OK);
    // Eight stacks need nine rings of 8 vertices, and each cap adds its own ring of 8 and a
    // centre: 72 + 18 = 90. Faces are 128 on the side and 8 on each cap.
    EXPECT_EQ(pCylinder->GetNumVertices(), 9u * 8 + 2 * 9);
    EXPECT_EQ(pCylinder->GetNumFaces(), 2u * 8 * 8 + 2 * 8);
    IDirect3DIndexBuffer8* pIB = nullptr;
    pCylinder->GetIndexBuffer(&pIB);
    D3DINDEXBUFFER_DESC desc{};
    pIB->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    pIB->Release();
    pCylinder->Release();
}
} // namespace

namespace
{
// A recorder keeps nothing until asked (it only counts); asked, a long run keeps the most recent calls.
TEST(D3DRecorder, KeepsNothingUnlessAskedThenTheMostRecentCalls)
{
    platform::d3d::CD3DRecorder recorder;
    SD3DCall unkept;
    unkept.szName = "DrawPrimitiveUP";
    recorder.Record(std::move(unkept));
    EXPECT_EQ(recorder.Total(), 1u);
    EXPECT_TRUE(recorder.Calls().empty());
    // Clear also sets the total back to 0, without which the exact count checked at the end would
    // be one too high.
    recorder.Clear();

    recorder.SetKeeping(true);
    // Ten calls over the limit force the recorder to drop some of the oldest.
    const size_t total = platform::d3d::CD3DRecorder::MAX_KEPT_CALLS + 10;
    for (size_t i = 0; i < total; ++i)
    {
        SD3DCall call;
        call.szName = "SetRenderState";
        // The argument is the call's own number, so the last kept call can be identified as the
        // newest.
        call.SetArgs({DWORD(i)});
        recorder.Record(std::move(call));
    }
    EXPECT_EQ(recorder.Total(), total);
    // How many calls are dropped at a time is left open: fewer than the total must remain, and the
    // newest must be last.
    EXPECT_LT(recorder.Calls().size(), total);
    EXPECT_EQ(recorder.Calls().back().Arg(0), DWORD(total - 1));
}
} // namespace
