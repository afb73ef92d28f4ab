/*
 * Checks device creation, the capability flags it derives and the resets that follow. Tests shape
 * a headless adapter, by changing its capabilities, modes or driver name or by injecting failures,
 * and do so before Create reads them. They then compare the result code, the shared state in
 * CGraphicBase and the present parameters the recorder kept. Tests that need several machines call
 * SetUp again in their own body to start from a new one.
 */
#include "tests/graphics/DeviceFixture.h"

#include <cstring>
#include <fstream>

using platform::d3d::SD3DCall;
using testsupport::DeviceFixture;
using testsupport::GraphicBaseProbe;

namespace
{
// Writes the list of known bad drivers into the working directory. Opening the stream replaces an
// earlier list, and the file outlives the test case unless the caller removes it.
void WriteBadDriverFile(const char* c_szText)
{
    std::ofstream("grpblk.txt") << c_szText;
}

// Removes a mode at whatever refresh rates it is listed. It has to run before Create, which looks
// the modes up.
void RemoveModes(platform::d3d::SHeadlessAdapter& adapter, UINT width, UINT height, D3DFORMAT format)
{
    std::erase_if(adapter.modes, [&](const D3DDISPLAYMODE& m)
                  { return m.Width == width && m.Height == height && m.Format == format; });
}

using GraphicDeviceCreate = DeviceFixture;

TEST_F(GraphicDeviceCreate, ResultCodes)
{
    struct Case
    {
        const char* what;
        // Changes the fake machine after SetUp and before Create. It may be empty, which leaves a
        // plain machine.
        std::function<void(GraphicDeviceCreate&)> setUp;
        bool windowed;
        // Warnings are bits added to a successful result: 257 is 1 + 256, 513 is 1 + 512, and both
        // warnings together give 769 = 1 + 256 + 512. A creation that succeeded only on the retry
        // returns 32 alone.
        UINT expected;
        size_t boxes;
    } cases[] = {
        {"a plain machine", {}, true, CGraphicDevice::CREATE_OK, 0},
        {"no hardware transform and lighting: software processing warns",
         [](auto& t) { t.Adapter().halCaps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; }, true, 257, 0},
        {"a listed driver warns and shows the text once",
         [](auto&) { WriteBadDriverFile("headless.dll 60001 10001\n"); }, true, 513, 1},
        {"a listed driver with software processing",
         [](auto& t)
         {
             // The first line names another driver, so the search must go on to the second, which
             // also has to match without a line break at its end.
             WriteBadDriverFile("x 1 2\nheadless.dll 60001 10001");
             t.Adapter().halCaps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
         },
         true, 769, 1},
        {"the name in another case is not listed", [](auto&) { WriteBadDriverFile("HEADLESS.DLL 60001 10001\n"); },
         true, CGraphicDevice::CREATE_OK, 0},
        {"another version is not listed", [](auto&) { WriteBadDriverFile("headless.dll 60001 10002\n"); }, true,
         CGraphicDevice::CREATE_OK, 0},
        {"a failed first attempt retries at the default refresh",
         [](auto& t) { t.Faults().Inject("CreateDevice", D3DERR_NOTAVAILABLE); }, true, 32, 0},
        {"the retry drops the warning bits but the box was shown",
         [](auto& t)
         {
             WriteBadDriverFile("headless.dll 60001 10001\n");
             t.Faults().Inject("CreateDevice", D3DERR_OUTOFVIDEOMEMORY);
         },
         true, 32, 1},
        {"two failed attempts", [](auto& t) { t.Faults().Inject("CreateDevice", D3DERR_INVALIDCALL, 2); }, true, 16, 0},
        {"no Direct3D", [](auto& t) { t.Faults().Inject("Direct3DCreate8", E_FAIL); }, true, 2, 0},
        {"no usable adapter", [](auto& t) { t.Adapter().bDisplayModeFails = true; }, true, 64, 0},
        {"no 800x600 32-bit mode", [](auto& t) { RemoveModes(t.Adapter(), 800, 600, D3DFMT_X8R8G8B8); }, true, 128, 0},
        {"no windowed rendering, even in full screen",
         [](auto& t) { t.Adapter().halCaps.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED; }, false, 128, 0},
        {"a windowed 3dfx adapter on a 32-bit desktop",
         [](auto& t) { std::strcpy(t.Adapter().identifier.Driver, "3DFXvoodoo.dll"); }, true, 1024, 0},
        {"the device's capabilities cannot be read",
         [](auto& t)
         {
             // The enumeration asks the Direct3D object (two arguments) first; the device's question has none.
             t.Faults().Inject("GetDeviceCaps", E_FAIL, 1, 0, [](const SD3DCall& call) { return call.argc == 0; });
         },
         true, 8, 0},
        {"the shared index buffers cannot be made",
         [](auto& t) { t.Faults().Inject("CreateIndexBuffer", E_OUTOFMEMORY, 1, 2); }, true,
         CGraphicDevice::CREATE_FAILED, 0},
    };
    for (const Case& c : cases)
    {
        // The test framework has already run SetUp once for the whole test. Running it per case,
        // paired with the TearDown below, keeps one case's faults and adapter changes from
        // reaching the next.
        SetUp();
        // The texts must be registered before Create, which shows the box itself. Both are
        // registered, yet the software processing cases expect no box of their own: only the
        // driver warning is shown.
        m_device.RegisterWarningString(CGraphicDevice::CREATE_BAD_DRIVER, "bad driver");
        m_device.RegisterWarningString(CGraphicDevice::CREATE_NO_TNL, "no hardware T&L");
        if (c.setUp)
            c.setUp(*this);
        EXPECT_EQ(m_device.Create(nullptr, 800, 600, c.windowed), c.expected) << c.what;
        EXPECT_EQ(m_boxes.size(), c.boxes) << c.what;
        if (c.boxes)
        {
            EXPECT_EQ(m_boxes[0], "Warning: bad driver");
            EXPECT_EQ(m_boxTypes[0], MB_TOPMOST);
        }
        TearDown();
        // A list left behind would make the next case warn as well.
        std::remove("grpblk.txt");
    }
}

TEST_F(GraphicDeviceCreate, FullScreenTakesTheFormatOfThe800x600ModeAndRetriesAtRefreshZero)
{
    // One injected failure hits the first attempt only, so the retry succeeds and both sets of
    // parameters can be compared.
    Faults().Inject("CreateDevice", D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device.Create(nullptr, 1024, 768, false, 32, 75), UINT(CGraphicDevice::CREATE_REFRESHRATE));
    const auto creates = Recorder().Find("CreateDevice");
    ASSERT_EQ(creates.size(), 2u);
    const auto first = creates[0]->DataAs<D3DPRESENT_PARAMETERS>();
    const auto second = creates[1]->DataAs<D3DPRESENT_PARAMETERS>();
    EXPECT_EQ(first.FullScreen_RefreshRateInHz, 75u);
    // Zero leaves the refresh rate to the driver. The retry gives up the 75 Hz asked for but keeps
    // the size of 1024 x 768.
    EXPECT_EQ(second.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(second.BackBufferWidth, 1024u);
    EXPECT_EQ(second.BackBufferHeight, 768u);
    // The 800x600 mode list is sorted by format descending: 16-bit R5G6B5 comes before X8R8G8B8, but only a 32-bit
    // format is asked for.
    EXPECT_EQ(second.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(second.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(second.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(creates[1]->Arg(0), 0u); // adapter
    EXPECT_EQ(creates[1]->Arg(1), DWORD(D3DDEVTYPE_HAL));
    EXPECT_EQ(creates[1]->Arg(2), DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
}

TEST_F(GraphicDeviceCreate, AdapterQuirksSetTheDeviceFlags)
{
    struct Case
    {
        const char* driver;
        D3DFORMAT desktop;
        // The second case is one byte short of 64 MB and already counts as low. The last two have
        // plenty of memory and are still marked low because of their driver.
        UINT textureMemory;
        bool low, weak, lineOff;
    } cases[] = {
        {"headless.dll", D3DFMT_X8R8G8B8, 256u << 20, false, false, false},
        {"headless.dll", D3DFMT_X8R8G8B8, (64u << 20) - 1, true, false, false},
        {"sisgfx.dll", D3DFMT_X8R8G8B8, 256u << 20, true, true, true},
        {"3dfxvoodoo.dll", D3DFMT_R5G6B5, 256u << 20, true, true, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        std::strcpy(Adapter().identifier.Driver, c.driver);
        // The 3dfx case needs a 16-bit desktop, since a windowed device on a 32-bit one is refused
        // with 1024.
        Adapter().desktop.Format = c.desktop;
        Adapter().availableTextureMem = c.textureMemory;
        EXPECT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK)) << c.driver;
        EXPECT_EQ(CGraphicBase::IsLowTextureMemory(), c.low) << c.driver;
        EXPECT_EQ(CGraphicBase::IsWeakAdapter(), c.weak) << c.driver;
        // Shadow textures are turned off exactly for the weak adapters in this table, so both
        // flags share one expected value.
        EXPECT_EQ(CGraphicBase::IsShadowTextureDisabled(), c.weak) << c.driver;
        EXPECT_EQ(CGraphicBase::IsLineDrawingOff(), c.lineOff) << c.driver;
        TearDown();
    }
}

TEST_F(GraphicDeviceCreate, BlockCompressionFollowsTheDeviceAnswers)
{
    // The failure is repeated without a limit but only for questions about DXT5, the sixth
    // argument of CheckDeviceFormat. One missing format is enough to clear the flag for block
    // compression as a whole.
    Faults().Inject("CheckDeviceFormat", D3DERR_NOTAVAILABLE, -1, 0,
                    [](const SD3DCall& call) { return call.Arg(5) == D3DFMT_DXT5; });
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    EXPECT_FALSE(CGraphicBase::IsBlockCompressionSupported());

    // Any other failure leaves the flag as it is.
    SetUp();
    Faults().Inject("CheckDeviceFormat", D3DERR_INVALIDCALL, -1, 0,
                    [](const SD3DCall& call) { return call.Arg(5) == D3DFMT_DXT1; });
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    EXPECT_TRUE(CGraphicBase::IsBlockCompressionSupported());
}

TEST_F(GraphicDeviceCreate, FillsTheSharedObjects)
{
    ASSERT_EQ(CreateWindowed(640, 480), UINT(CGraphicDevice::CREATE_OK));
    UINT width = 0, height = 0;
    CGraphicBase::GetScreenSize(&width, &height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    EXPECT_NE(CStateManager::InstancePtr(), nullptr);
    EXPECT_NE(CGraphicBase::GetMatrixStack(), nullptr);
    EXPECT_NE(CGraphicBase::GetPNTVertexShader(), 0u);
    EXPECT_NE(CGraphicBase::GetPNT2VertexShader(), 0u);
    // A sphere of 32 slices and 32 stacks has 30 bands of 64 triangles and two caps of 32, which
    // makes 1984 = 2 x 32 x 31.
    EXPECT_EQ(CGraphicBase::GetSphereMesh()->GetNumFaces(), 2u * 32 * 31);
    // Nine rings of 8 vertices form the side, and each end adds 8 rim vertices and a centre: 72 +
    // 18 = 90.
    EXPECT_EQ(CGraphicBase::GetCylinderMesh()->GetNumVertices(), 9u * 8 + 2 * 9);
    EXPECT_EQ(CGraphicBase::GetMaxTextureWidth(), 4096u);
    EXPECT_TRUE(CGraphicBase::IsHardwareVertexShader());

    // The first clear is opaque black over colour and depth.
    const SD3DCall* pClear = Recorder().Last("Clear");
    ASSERT_NE(pClear, nullptr);
    EXPECT_EQ(pClear->Arg(1), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(pClear->Arg(2), 0xff000000u);

    // The rectangle of two triangles and the cube's edges.
    BYTE* p = nullptr;
    IDirect3DIndexBuffer8* pRect = GraphicBaseProbe::DefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
    ASSERT_EQ(pRect->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
    // The two triangles share the edge between corners 1 and 2, and both run in the same
    // direction, so culling treats them alike.
    const WORD rect[] = {0, 2, 1, 2, 3, 1};
    EXPECT_EQ(std::memcmp(p, rect, sizeof(rect)), 0);
    pRect->Unlock();
    D3DINDEXBUFFER_DESC desc{};
    GraphicBaseProbe::DefaultIndexBuffer(CGraphicBase::DEFAULT_IB_LINE_CUBE)->GetDesc(&desc);
    // A cube has 12 edges, and a line list needs two indices for each.
    EXPECT_EQ(desc.Size, 24u * sizeof(WORD));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    D3DVERTEXBUFFER_DESC vbDesc{};
    // 99 is the last buffer of the rotation, so this also shows that creation filled the whole
    // set. Its 384 bytes are 16 vertices of 24 bytes.
    GraphicBaseProbe::PDTBuffer(99)->GetDesc(&vbDesc);
    EXPECT_EQ(vbDesc.Size, 384u);
    EXPECT_EQ(vbDesc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(vbDesc.Usage, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC);
    // Position 0x002, diffuse colour 0x040 and one texture coordinate set 0x100, which matches the
    // stride of 24.
    EXPECT_EQ(vbDesc.FVF, 0x142u);

    m_device.Destroy();
    // Destroying the device must also clear the shared pointer and remove the state manager, so
    // that nothing keeps using a released device.
    EXPECT_EQ(CGraphicBase::GetD3DDevice(), nullptr);
    EXPECT_EQ(CStateManager::InstancePtr(), nullptr);
}

TEST_F(GraphicDeviceCreate, SoftwareProcessingHasNoHardwareVertexShader)
{
    Adapter().halCaps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // The adapter still claims vertex shader 1.1, so the answer must depend on the processing mode
    // as well as on the version.
    Adapter().halCaps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    ASSERT_EQ(CreateWindowed(), 257u);
    EXPECT_FALSE(CGraphicBase::IsHardwareVertexShader());
}

TEST_F(GraphicDeviceCreate, ResizeAndWebPageModeResetTheDevice)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    // A cull mode other than the default makes it visible below that the reset put the default
    // state back.
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Recorder().Clear();

    // The back buffer already has this size, so the call succeeds without a Reset.
    EXPECT_TRUE(m_device.ResizeBackBuffer(800, 600));
    EXPECT_EQ(Recorder().Count("Reset"), 0u);
    EXPECT_TRUE(m_device.ResizeBackBuffer(1024, 700));
    EXPECT_EQ(Recorder().Count("Reset"), 1u);
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    UINT width = 0, height = 0;
    CGraphicBase::GetScreenSize(&width, &height);
    EXPECT_EQ(width, 1024u);
    // Projections to the screen (names over characters, picking) take the new back buffer's viewport.
    EXPECT_EQ(CGraphicBase::GetViewport().Width, 1024u);
    EXPECT_EQ(CGraphicBase::GetViewport().Height, 700u);

    Faults().Inject("Reset", D3DERR_DEVICELOST);
    EXPECT_FALSE(m_device.ResizeBackBuffer(640, 480));
    CGraphicBase::GetScreenSize(&width, &height);
    // The call returned false, yet the screen size already reports the width that was asked for.
    EXPECT_EQ(width, 640u);

    const RECT page = {10, 20, 110, 220};
    m_device.DisableWebBrowserMode(); // never enabled: nothing to restore
    // Two so far: the resize to 1024 x 700 and the one that failed. Disabling the mode added none.
    EXPECT_EQ(Recorder().Count("Reset"), 2u);
    m_device.EnableWebBrowserMode(page);
    EXPECT_TRUE(CGraphicDevice::IsWebBrowserMode());
    const auto copy = Recorder().Last("Reset")->DataAs<D3DPRESENT_PARAMETERS>();
    // Direct3D 8 can present a part of the back buffer to a part of the window only with a copy
    // swap effect, so entering and leaving this mode each cost a Reset.
    EXPECT_EQ(copy.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(copy.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    m_device.EnableWebBrowserMode(page); // already copying
    EXPECT_EQ(Recorder().Count("Reset"), 3u);
    m_device.DisableWebBrowserMode();
    EXPECT_FALSE(CGraphicDevice::IsWebBrowserMode());
    EXPECT_EQ(Recorder().Last("Reset")->DataAs<D3DPRESENT_PARAMETERS>().SwapEffect, D3DSWAPEFFECT_DISCARD);

    // Full screen never resets for a new size.
    SetUp();
    ASSERT_EQ(m_device.Create(nullptr, 800, 600, false), UINT(CGraphicDevice::CREATE_OK));
    Recorder().Clear();
    // In full screen the call reports success and leaves the device as it is.
    EXPECT_TRUE(m_device.ResizeBackBuffer(1024, 768));
    EXPECT_EQ(Recorder().Count("Reset"), 0u);
}

TEST_F(GraphicDeviceCreate, EveryResetKeepsTheMaximumAnisotropy)
{
    // The adapter offers 16 so that the expected 4 can't be mistaken for the adapter's own
    // maximum.
    Adapter().halCaps.MaxAnisotropy = 16;
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    EXPECT_EQ(DeviceFixture::DeviceMaxAnisotropy(), 4u);

    // A Reset returns texture stage states to their defaults, so each path that resets has to set
    // the anisotropy again. The three paths are checked one after the other on the same device.
    ASSERT_TRUE(m_device.ResizeBackBuffer(1024, 700));
    EXPECT_EQ(DeviceFixture::DeviceMaxAnisotropy(), 4u) << "resize";
    m_device.EnableWebBrowserMode({10, 20, 110, 220});
    EXPECT_EQ(DeviceFixture::DeviceMaxAnisotropy(), 4u) << "web page";
    m_device.DisableWebBrowserMode();
    EXPECT_EQ(DeviceFixture::DeviceMaxAnisotropy(), 4u) << "back from the web page";
    // Three resets confirm that each of the checks above followed a real Reset and didn't just
    // read the value from creation.
    EXPECT_EQ(Recorder().Count("Reset"), 3u);
}
} // namespace
