/*
 * Tests how display adapters, devices and modes are collected and searched, using a simulated
 * machine whose adapters, formats and capabilities each test sets first. Build reads that machine,
 * so a change to it shows only after the next Build. ConfirmDevice is handed to Build as the
 * callback that accepts or refuses a vertex processing mode, and it also stores the largest
 * texture size in static state that later checks read.
 */
#include "tests/graphics/DeviceFixture.h"

using platform::d3d::DefaultHeadlessAdapter;
using platform::d3d::DefaultHeadlessCaps;
using platform::d3d::HeadlessMachine;
using platform::d3d::SHeadlessAdapter;

namespace
{
class DeviceEnumeration : public testsupport::DeviceFixture
{
protected:
    bool Build()
    {
        // A fresh interface is created for each build. Attach takes over the reference that
        // Direct3DCreate8 returns without adding another, so it is released once at the end of the
        // scope.
        ComPtr<IDirect3D8> d3d;
        d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        return m_enumeration.Build(d3d.Get(), ConfirmDevice);
    }
    // Nothing is checked for null here, so call it only after a successful Build that found this
    // adapter.
    const SDeviceRecord& Hal(UINT adapter = 0) { return *m_enumeration.GetAdapter(adapter)->GetDevice(0); }

    CDeviceEnumeration m_enumeration;
};

TEST_F(DeviceEnumeration, OnlyTheFirstTenAdaptersAndFailedOnesAreSkipped)
{
    HeadlessMachine().adapters.assign(12, DefaultHeadlessAdapter());
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_enumeration.GetAdapterCount(), 10u);
    EXPECT_EQ(m_enumeration.GetAdapter(10), nullptr);

    // A failed adapter leaves no gap: the next moves up and keeps its own number.
    HeadlessMachine().adapters.assign(3, DefaultHeadlessAdapter());
    HeadlessMachine().adapters[0].bDisplayModeFails = true;
    ASSERT_TRUE(Build());
    // The same enumeration object held ten adapters before, so a count of 2 also shows that a new
    // Build replaces the old records.
    EXPECT_EQ(m_enumeration.GetAdapterCount(), 2u);
    // The position in the list and the adapter's own number differ here: position 0 holds adapter
    // 1.
    EXPECT_EQ(m_enumeration.GetAdapter(0)->m_uAdapterOrdinal, 1u);

    HeadlessMachine().adapters.clear();
    EXPECT_FALSE(Build());
}

TEST_F(DeviceEnumeration, ModesIgnoreRefreshRatesSmallSizesAndSortByFormatThenSize)
{
    SHeadlessAdapter& adapter = Adapter();
    // Seven modes shrink to four: the three refresh rates of 800 x 600 become one entry and 640 x
    // 400 is dropped as too small. The 16-bit modes come first, each format sorted by size.
    adapter.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 75, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8},
                     {640, 400, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5},  {640, 480, 60, D3DFMT_X8R8G8B8},
                     {640, 480, 60, D3DFMT_R5G6B5}};
    ASSERT_TRUE(Build());
    const SDeviceRecord& hal = Hal();
    struct Expected
    {
        UINT width, height;
        D3DFORMAT format;
    } expected[] = {{640, 480, D3DFMT_R5G6B5},
                    {1024, 768, D3DFMT_R5G6B5},
                    {640, 480, D3DFMT_X8R8G8B8},
                    {800, 600, D3DFMT_X8R8G8B8}};
    ASSERT_EQ(hal.GetModeCount(), std::size(expected));
    for (UINT i = 0; i < hal.GetModeCount(); ++i)
    {
        EXPECT_EQ(hal.GetMode(i)->m_uWidth, expected[i].width) << i;
        EXPECT_EQ(hal.GetMode(i)->m_uHeight, expected[i].height) << i;
        EXPECT_EQ(hal.GetMode(i)->m_eD3DFmtPixel, expected[i].format) << i;
    }
    UINT mode = 99;
    // The size exists in both depths, so the bit count decides: 16 finds index 0, and 32 finds
    // index 2, behind the two 16-bit modes.
    ASSERT_TRUE(hal.Find(640, 480, 16, false, &mode));
    EXPECT_EQ(mode, 0u);
    ASSERT_TRUE(hal.Find(640, 480, 32, true, &mode));
    EXPECT_EQ(mode, 2u);
    // 1024 x 768 exists, but only in 16 bits.
    EXPECT_FALSE(hal.Find(1024, 768, 32, false, &mode));
    EXPECT_EQ(hal.GetMode(4), nullptr);
}

TEST_F(DeviceEnumeration, ThirtyTwoBitRequestsPreferX8R8G8B8)
{
    Adapter().displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R8G8B8};
    // All three modes have the requested size and the preferred format comes last, so the search
    // cannot pass by taking the first one listed.
    Adapter().modes = {{800, 600, 60, D3DFMT_R8G8B8}, {800, 600, 60, D3DFMT_A8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
    ASSERT_TRUE(Build());
    UINT mode = 99, device = 99, adapter = 99;
    ASSERT_TRUE(m_enumeration.Find(800, 600, 32, true, &mode, &device, &adapter));
    EXPECT_EQ(m_enumeration.GetAdapter(adapter)->GetMode(device, mode)->m_eD3DFmtPixel, D3DFMT_X8R8G8B8);
    EXPECT_EQ(m_enumeration.GetAdapter(adapter)->GetMode(device, 9), nullptr);
    EXPECT_EQ(m_enumeration.GetAdapter(adapter)->GetDevice(1), nullptr);
}

TEST_F(DeviceEnumeration, BehaviourFollowsTheConfirmationRules)
{
    // Pure processing is refused even with every needed capability, and plain hardware is taken.
    // Hardware needs both light capabilities plus one more: texture generation normally, or
    // clipping of transformed vertices when software tiling is on. If something is missing the
    // result is mixed, and without hardware transform and lighting it is software.
    struct Case
    {
        const char* what;
        DWORD devCaps, vertexCaps, miscCaps;
        bool softwareTiling;
        DWORD expected;
    } cases[] = {
        {"pure is refused, hardware taken", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE,
         D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_TEXGEN, 0, false,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"no transform and lighting", 0, 0, 0, false, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"no positional lights", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_TEXGEN, 0,
         false, D3DCREATE_MIXED_VERTEXPROCESSING},
        {"no texture generation", D3DDEVCAPS_HWTRANSFORMANDLIGHT,
         D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS, D3DPMISCCAPS_CLIPTLVERTS, false,
         D3DCREATE_MIXED_VERTEXPROCESSING},
        {"software tiling wants clipping instead", D3DDEVCAPS_HWTRANSFORMANDLIGHT,
         D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS, D3DPMISCCAPS_CLIPTLVERTS, true,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"software tiling without clipping", D3DDEVCAPS_HWTRANSFORMANDLIGHT,
         D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_TEXGEN, 0, true,
         D3DCREATE_MIXED_VERTEXPROCESSING},
    };
    for (const Case& c : cases)
    {
        D3DCAPS8& caps = Adapter().halCaps;
        caps.DevCaps = c.devCaps;
        caps.VertexProcessingCaps = c.vertexCaps;
        caps.PrimitiveMiscCaps = c.miscCaps;
        caps.MaxTextureWidth = 2048;
        CGraphicBase::SetSoftwareTiling(c.softwareTiling);
        ASSERT_TRUE(Build()) << c.what;
        EXPECT_EQ(Hal().GetMode(0)->m_dwD3DBehavior, c.expected) << c.what;
        // Build stores this size through the callback, so it must follow the capabilities set for
        // the case.
        EXPECT_EQ(CGraphicBase::GetMaxTextureWidth(), 2048u) << c.what;
    }
    // The tiling flag is static and would otherwise carry over into later tests.
    CGraphicBase::SetSoftwareTiling(false);
}

TEST_F(DeviceEnumeration, ConfirmDeviceIgnoresTheFormatAndRecordsTheLastAcceptedTextureSize)
{
    D3DCAPS8 caps = DefaultHeadlessCaps();
    caps.MaxTextureWidth = 1024;
    caps.MaxTextureHeight = 512;
    EXPECT_FALSE(ConfirmDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, D3DFMT_X8R8G8B8));
    // A refusal stores nothing, so the width is still 0.
    EXPECT_EQ(CGraphicBase::GetMaxTextureWidth(), 0u);
    EXPECT_TRUE(ConfirmDevice(caps, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_UNKNOWN));
    EXPECT_EQ(CGraphicBase::GetMaxTextureWidth(), 1024u);
    EXPECT_EQ(CGraphicBase::GetMaxTextureHeight(), 512u);
    // Without vertex capabilities hardware is refused and software is still accepted. The width
    // then drops from 1024 to 64, which shows that the last accepted value is kept, not the
    // largest.
    caps.VertexProcessingCaps = 0;
    caps.MaxTextureWidth = 64;
    EXPECT_FALSE(ConfirmDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
    EXPECT_TRUE(ConfirmDevice(caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
    EXPECT_EQ(CGraphicBase::GetMaxTextureWidth(), 64u);
}

TEST_F(DeviceEnumeration, DepthStencilIsTheFirstThatFits)
{
    // D32 is listed first in the first three cases and still loses, so the search follows its own
    // order of preference and not the adapter's. D16 wins whenever it is there, D24X8 goes before
    // D24S8, and D32 comes after the 24-bit formats tried here.
    struct Case
    {
        std::vector<D3DFORMAT> supported;
        D3DFORMAT expected;
    } cases[] = {
        {{D3DFMT_D32, D3DFMT_D16, D3DFMT_D24S8}, D3DFMT_D16},
        {{D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8}, D3DFMT_D24X8},
        {{D3DFMT_D32, D3DFMT_D24X4S4}, D3DFMT_D24X4S4},
        {{D3DFMT_D32}, D3DFMT_D32},
        {{D3DFMT_D15S1}, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        Adapter().depthFormats = c.supported;
        // Build succeeds even in the last case, where no depth format fits and the mode records
        // D3DFMT_UNKNOWN.
        ASSERT_TRUE(Build());
        EXPECT_EQ(Hal().GetMode(0)->m_eD3DFmtDepthStencil, c.expected);
    }
}

TEST_F(DeviceEnumeration, WindowedCapabilityDependsOnTheDesktopFormat)
{
    // A 16-bit desktop the device can use: windowed-capable.
    Adapter().desktop.Format = D3DFMT_R5G6B5;
    ASSERT_TRUE(Build());
    EXPECT_TRUE(Hal().m_isWindowed);

    // A desktop format the device cannot display: not windowed-capable, so windowed requests find nothing.
    Adapter().desktop.Format = D3DFMT_A8R8G8B8;
    ASSERT_TRUE(Build());
    EXPECT_FALSE(Hal().m_isWindowed);
    UINT mode = 0, device = 0, adapter = 0;
    // The two searches differ only in the windowed flag: losing windowed support hides the device
    // from windowed requests and leaves full-screen ones alone.
    EXPECT_FALSE(m_enumeration.Find(800, 600, 32, true, &mode, &device, &adapter));
    EXPECT_TRUE(m_enumeration.Find(800, 600, 32, false, &mode, &device, &adapter));

    // A reference device gives a second record.
    Adapter().bHasReference = true;
    ASSERT_TRUE(Build());
    ASSERT_EQ(m_enumeration.GetAdapter(0)->GetDeviceCount(), 2u);
    // The reference device comes after the hardware one, so index 0 keeps its meaning.
    EXPECT_EQ(m_enumeration.GetAdapter(0)->GetDevice(1)->m_eD3DDevType, D3DDEVTYPE_REF);
}
} // namespace
