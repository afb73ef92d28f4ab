/*
 * Covers creating, locking and recreating vertex and index buffers on a recorded device. Sizes are
 * derived from an element count and a vertex format or index format, and the tests read them back
 * from the arguments of the recorded device calls. A buffer object keeps its creation parameters
 * apart from the device buffer, so the device side can be destroyed and made again. Calls on an
 * object without a device buffer must fail by returning false.
 */
#include "graphics/buffer/GraphicIndexBuffer.h"
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "tests/graphics/DeviceFixture.h"
#include "tests/support/SyserrCapture.h"

#include <cstring>

namespace
{
// Position 12, colour 4 and one texture coordinate pair 8 bytes: a stride of 24.
constexpr DWORD c_dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GraphicBuffer : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        Recorder().Clear();
    }
};

TEST_F(GraphicBuffer, EveryUsageLocksWritable)
{
    for (DWORD dwUsage : {DWORD(0), D3DUSAGE_WRITEONLY, D3DUSAGE_DYNAMIC, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                          D3DUSAGE_SOFTWAREPROCESSING})
    {
        SCOPED_TRACE(dwUsage);
        Recorder().Clear();
        CGraphicVertexBuffer vb;
        ASSERT_TRUE(vb.Create(4, c_dwFVF, dwUsage, D3DPOOL_SYSTEMMEM));
        const auto* pCreate = Recorder().Last("CreateVertexBuffer");
        ASSERT_NE(pCreate, nullptr);
        EXPECT_EQ(pCreate->Arg(0), 96u);
        EXPECT_EQ(pCreate->Arg(1), dwUsage);

        void* pvData = nullptr;
        ASSERT_TRUE(vb.Lock(&pvData));
        // Filling the whole buffer proves that the lock gives writable memory for its full size, 4
        // x 24 = 96 bytes.
        std::memset(pvData, 0xab, vb.GetBufferSize());
        EXPECT_TRUE(vb.Unlock());
        // The flags stay 0 even for dynamic buffers, so a plain Lock neither discards nor skips
        // waiting.
        EXPECT_EQ(Recorder().Last("Lock")->Arg(2), 0u) << "lock flags";
    }
}

TEST_F(GraphicBuffer, VertexBufferLocksRangesAndRecreatesFromItsParameters)
{
    CGraphicVertexBuffer vb;
    void* pvData = nullptr;
    EXPECT_FALSE(vb.Lock(&pvData));
    EXPECT_FALSE(vb.Unlock());

    ASSERT_TRUE(vb.Create(10, c_dwFVF, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED));
    EXPECT_EQ(vb.GetVertexStride(), 24u);
    ASSERT_TRUE(vb.LockRange(3, &pvData));
    EXPECT_EQ(Recorder().Last("Lock")->Arg(1), 72u);
    vb.Unlock();
    // A count of 0 is a size of 0: the whole buffer.
    ASSERT_TRUE(vb.LockRange(0, &pvData));
    EXPECT_EQ(Recorder().Last("Lock")->Arg(1), 0u);
    vb.Unlock();
    // The buffer holds 10 vertices, so a range of 11 is refused.
    EXPECT_FALSE(vb.LockRange(11, &pvData));

    // Creating again lets go of the first device buffer.
    ComPtr<IDirect3DVertexBuffer8> first(vb.GetD3DVertexBuffer());
    ASSERT_TRUE(vb.Create(2, c_dwFVF, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED));
    EXPECT_NE(vb.GetD3DVertexBuffer(), first.Get());
    // The extra reference keeps the first buffer alive, so its address can't be reused and the
    // comparison above means something. Detach gives that reference up to this Release, and a
    // result of 0 shows that vb no longer holds one.
    EXPECT_EQ(first.Detach()->Release(), 0u);

    vb.DestroyDeviceObjects();
    EXPECT_TRUE(vb.IsEmpty());
    Recorder().Clear();
    ASSERT_TRUE(vb.CreateDeviceObjects());
    // The parameters of the latest Create survive the destruction: 2 x 24 = 48 bytes.
    EXPECT_EQ(Recorder().Last("CreateVertexBuffer")->Arg(0), 48u);
}

TEST_F(GraphicBuffer, FailedCreationLeavesNoBuffer)
{
    testsupport::SyserrCapture syserr;
    CGraphicVertexBuffer vb;
    EXPECT_FALSE(vb.Create(0, c_dwFVF, 0, D3DPOOL_MANAGED));
    EXPECT_FALSE(vb.Create(0x7fffffff, c_dwFVF, 0, D3DPOOL_MANAGED)) << "byte size beyond 32 bits";
    // The arguments of the next call are valid, so only the injected device error can make it
    // fail.
    Faults().Inject("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(vb.Create(4, c_dwFVF, 0, D3DPOOL_MANAGED));
    EXPECT_TRUE(vb.IsEmpty());

    CGraphicIndexBuffer ib;
    EXPECT_FALSE(ib.Create(-1, D3DFMT_INDEX16));
    // A colour format has no index size, so it is refused like the negative count before it.
    EXPECT_FALSE(ib.Create(6, D3DFMT_X8R8G8B8));
    EXPECT_TRUE(syserr.Has("bad size"));
}

TEST_F(GraphicBuffer, IndexBufferSizeFollowsTheFormat)
{
    CGraphicIndexBuffer ib;
    void* pvData = nullptr;
    EXPECT_FALSE(ib.Lock(&pvData));
    EXPECT_FALSE(ib.Unlock());

    struct
    {
        D3DFORMAT eFormat;
        // Six indices take 2 bytes each in the 16-bit format and 4 in the 32-bit one.
        UINT uBytes;
    } cases[] = {{D3DFMT_INDEX16, 12}, {D3DFMT_INDEX32, 24}};
    for (const auto& c : cases)
    {
        // The second round creates over the first buffer without a Destroy between them.
        ASSERT_TRUE(ib.Create(6, c.eFormat));
        const auto* pCreate = Recorder().Last("CreateIndexBuffer");
        EXPECT_EQ(pCreate->Arg(0), c.uBytes);
        EXPECT_EQ(pCreate->Arg(1), D3DUSAGE_WRITEONLY);
        EXPECT_EQ(pCreate->Arg(3), DWORD(D3DPOOL_MANAGED));
        ASSERT_TRUE(ib.Lock(&pvData));
        std::memset(pvData, 0, c.uBytes);
        EXPECT_TRUE(ib.Unlock());
    }
    ib.Destroy();
    EXPECT_TRUE(ib.IsEmpty());
}
} // namespace
