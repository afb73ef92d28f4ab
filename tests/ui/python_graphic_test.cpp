/*
 * Checks the grp script module and the CPythonGraphic object behind it against a recording
 * Direct3D 8 device. A test creates a device of the size it needs, calls through script or
 * directly on m_graphic, and then reads the result from the state manager, the device itself or
 * the recorded calls. Faults can be injected into single device calls to reach the failure paths.
 * Screenshots are written to the test directory and decoded again, so format conversion, file
 * naming and JPEG writing are checked together. Some tests replace process-wide sources such as
 * the clock, the documents folder or the font rasterizer, and must put them back before they end.
 */
#include "graphics/jpeg/JpegFile.h"
#include "graphics/state/StateManager.h"
#include "platform/Clock.h"
#include "platform/d3d/D3DFormat.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "platform/gdi/FontRasterizer.h"
#include "platform/shell/ShellFolder.h"
#include "tests/support/JpegDecode.h"
#include "tests/ui/GraphicFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
using python::PyObjectPtr;

class PythonGraphicTest : public testsupport::GraphicTest
{
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import grp"));
        // Raised turns an exception into the text "Type: message", or an empty string when the
        // call succeeds, so a test can compare it as a plain string.
        ASSERT_TRUE(launcher.RunLine("def Raised(f):\n"
                                     "    try:\n"
                                     "        f()\n"
                                     "    except Exception as e:\n"
                                     "        return type(e).__name__ + ': ' + str(e)\n"
                                     "    return ''\n"));
    }
    // Asks the device rather than any cached copy, so the tests see only what really arrived
    // there.
    D3DVIEWPORT8 DeviceViewport()
    {
        D3DVIEWPORT8 vp{};
        CGraphicBase::GetD3DDevice()->GetViewport(&vp);
        return vp;
    }
};

using testsupport::SImage;

SImage DecodeFile(const std::filesystem::path& path)
{
    return testsupport::DecodeJpeg(testsupport::ReadFile(path));
}

TEST_F(PythonGraphicTest, PopStateRestoresMatricesAndIgnoresAnEmptyStack)
{
    CreateDevice();
    CGraphicBase::SetOrtho2D(800.0f, 600.0f, 1000.0f);
    const D3DXMATRIX matBefore = CGraphicBase::GetProjectionMatrix();
    // Nothing has been pushed yet, so this pop must leave the projection as it is.
    ExpectNone({"grp.PopState()"});
    EXPECT_EQ(CGraphicBase::GetProjectionMatrix(), matBefore);

    ExpectNone({"grp.PushState()", "grp.SetPerspective(30.0, 1.3, 10.0, 1000.0)"});
    EXPECT_NE(CGraphicBase::GetProjectionMatrix(), matBefore);
    ExpectNone({"grp.PopState()"});
    EXPECT_EQ(CGraphicBase::GetProjectionMatrix(), matBefore);
    D3DXMATRIX matDevice;
    // The restored matrix has to be sent to the device too; bringing back only the cached copy
    // would leave the next draw with the perspective projection.
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &matDevice);
    EXPECT_EQ(matDevice, matBefore);
    ExpectNone({"grp.PopState()"});
    EXPECT_EQ(CGraphicBase::GetProjectionMatrix(), matBefore);
}

TEST_F(PythonGraphicTest, ViewportSaveAndRestore)
{
    CreateDevice(800, 600);
    // The arguments are fractions of the back buffer, so 1.0 x 1.0 covers all 800 x 600 pixels.
    ExpectNone({"grp.SetViewport(0.0, 0.0, 1.0, 1.0)"});
    D3DVIEWPORT8 vp = DeviceViewport();
    EXPECT_EQ(vp.Width, 800u);
    EXPECT_EQ(vp.Height, 600u);

    // The second call saves the viewport set by the first, and RestoreViewport goes back to that
    // one.
    ExpectNone({"grp.SetViewport(0.5, 0.5, 0.25, 0.25)", "grp.SetViewport(0.0, 0.0, 0.5, 0.5)"});
    EXPECT_EQ(DeviceViewport().Width, 400u);
    ExpectNone({"grp.RestoreViewport()"});
    vp = DeviceViewport();
    // These are the first call's fractions in pixels: 0.5 * 800 = 400, 0.5 * 600 = 300, 0.25 * 800
    // = 200 and 0.25 * 600 = 150.
    EXPECT_EQ(vp.X, 400u);
    EXPECT_EQ(vp.Y, 300u);
    EXPECT_EQ(vp.Width, 200u);
    EXPECT_EQ(vp.Height, 150u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(PythonGraphicTest, FailedViewportKeepsTheDeviceViewport)
{
    CreateDevice(800, 600);
    // An injected fault hits the next call of that name and is then used up, so the later
    // SetViewport reaches the device normally.
    Faults().Inject("SetViewport", D3DERR_INVALIDCALL);
    m_graphic->SetViewport(10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ(DeviceViewport().Width, 800u);
    // A script's fractions below zero or not numbers give no wrapped values.
    m_graphic->SetViewport(-5.0f, std::nanf(""), 30.0f, 40.0f);
    EXPECT_EQ(DeviceViewport().X, 0u);
    EXPECT_EQ(DeviceViewport().Y, 0u);
}

TEST_F(PythonGraphicTest, GammaOnlyWithFullScreenGamma)
{
    CreateDevice();
    ExpectNone({"grp.SetGamma(1.0)"});
    const auto* pCall = Recorder().Last("SetGammaRamp");
    ASSERT_NE(pCall, nullptr);
    const D3DGAMMARAMP ramp = pCall->DataAs<D3DGAMMARAMP>();
    // Entry 128 is 128 * 255 = 32640, but entry 255 is 65026, one more than 255 * 255. Replacing
    // the formula with a plain multiplication by 255 would therefore change the ramp.
    EXPECT_EQ(ramp.red[128], 32640);
    EXPECT_EQ(ramp.blue[255], 65026);
    EXPECT_EQ(pCall->Arg(0), D3DSGR_NO_CALIBRATION);
    m_device.Destroy();

    // The capability is cleared while no device exists, so that the next device is created without
    // it.
    platform::d3d::HeadlessMachine().adapters[0].halCaps.Caps2 &= ~D3DCAPS2_FULLSCREENGAMMA;
    CreateDevice();
    Recorder().Clear();
    m_graphic->SetGamma(1.4f);
    // Without full-screen gamma support the call is dropped before it reaches the device.
    EXPECT_EQ(Recorder().Count("SetGammaRamp"), 0u);
}

TEST_F(PythonGraphicTest, InterfaceAndGameRenderStates)
{
    CreateDevice(1024, 768);
    // The game state is set first so that the interface state below has lighting and blending to
    // change; otherwise its checks could pass on leftover values.
    m_graphic->SetGameRenderState();
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));

    m_graphic->SetInterfaceRenderState();
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_MAGFILTER), DWORD(D3DTEXF_NONE));
    D3DXMATRIX matOrtho;
    // Bottom is 768 and top is 0, so y grows downwards and one unit is one pixel, as the
    // interface's coordinates expect.
    D3DXMatrixOrthoOffCenterRH(&matOrtho, 0.0f, 1024.0f, 768.0f, 0.0f, 0.0f, 1000.0f);
    EXPECT_EQ(CGraphicBase::GetProjectionMatrix(), matOrtho);
}

TEST_F(PythonGraphicTest, OmniLightSetsTwoLights)
{
    CreateDevice();
    ExpectNone({"grp.SetOmniLight()"});
    D3DLIGHT8 spot{}, point{};
    STATEMANAGER.GetLight(0, &spot);
    STATEMANAGER.GetLight(1, &point);
    EXPECT_EQ(spot.Type, D3DLIGHT_SPOT);
    // The angles are in radians: the inner cone is 30 degrees (pi / 6 = 0.5236) and the outer one
    // 45 degrees (pi / 4 = 0.7854). Direct3D needs the inner angle to be no larger than the outer.
    EXPECT_NEAR(spot.Theta, 0.5236f, 1e-4f);
    EXPECT_NEAR(spot.Phi, 0.7854f, 1e-4f);
    EXPECT_EQ(point.Type, D3DLIGHT_POINT);
    EXPECT_EQ(point.Attenuation0, 0.1f);
    BOOL bEnabled = FALSE;
    CGraphicBase::GetD3DDevice()->GetLightEnable(1, &bEnabled);
    EXPECT_TRUE(bEnabled);
}

TEST_F(PythonGraphicTest, CoolTimeBoxDrawsAFanAndRestoresTheStage)
{
    CreateDevice();
    // Give the stage a known operation first, so the check after the draw can tell that it was put
    // back.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.BeginScene();
    Recorder().Clear();
    m_graphic->RenderCoolTimeBox(100.0f, 100.0f, 16.0f, 0.5f);
    const auto* pDraw = Recorder().Last("DrawPrimitive");
    ASSERT_NE(pDraw, nullptr);
    EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_TRIANGLEFAN));
    // Argument 2 of DrawPrimitive is the primitive count: a fraction of 0.5 gives a fan of four
    // triangles.
    EXPECT_EQ(pDraw->Arg(2), 4u);
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));

    Recorder().Clear();
    // At 1.0 there is nothing left to cover, so no draw is issued at all.
    m_graphic->RenderCoolTimeBox(100.0f, 100.0f, 16.0f, 1.0f);
    EXPECT_EQ(Recorder().Count("DrawPrimitive"), 0u);
    STATEMANAGER.EndScene();
}

TEST_F(PythonGraphicTest, ButtonFramesLeaveTheirLastEdgeColour)
{
    CreateDevice();
    m_graphic->RenderDownButton(0, 0, 10, 10);
    // The diffuse colour is shared screen state and the button functions do not restore it: a down
    // button leaves white, an up button black. Whatever is drawn next has to set its own colour.
    EXPECT_EQ(CScreen::GetDiffuseColor(), 0xffffffffu);
    m_graphic->RenderUpButton(0, 0, 10, 10);
    EXPECT_EQ(CScreen::GetDiffuseColor(), 0xff000000u);
}

// Fills the back buffer with four flat quadrants and saves it; the decoded shot shows the quadrant colours.
void ExpectQuadrantsSurvive(D3DFORMAT eFormat, const std::filesystem::path& file)
{
    // GetBackBuffer adds a reference, which the Release after filling gives back; a reference left
    // over would keep the surface alive beyond this helper.
    IDirect3DSurface8* pSurface = nullptr;
    ASSERT_EQ(CGraphicBase::GetD3DDevice()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface), D3D_OK);
    D3DSURFACE_DESC desc{};
    pSurface->GetDesc(&desc);
    ASSERT_EQ(desc.Format, eFormat);
    const D3DCOLOR c_adwColors[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(pSurface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
        {
            // Rows are stepped by the locked pitch, which may be larger than width times pixel
            // size.
            BYTE* p = static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch +
                      size_t(x) * platform::d3d::BitsPerPixel(eFormat) / 8;
            // The quadrants are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom
            // right, the same order as the colours and the probes.
            const int q = (y >= desc.Height / 2 ? 2 : 0) + (x >= desc.Width / 2 ? 1 : 0);
            platform::d3d::WriteColor(p, eFormat, 1, c_adwColors[q]);
        }
    // The surface must be unlocked before the screenshot, which locks it again to read the pixels.
    pSurface->UnlockRect();
    pSurface->Release();

    ASSERT_TRUE(CPythonGraphic::Instance().SaveScreenShot(file.string().c_str()));
    const SImage image = DecodeFile(file);
    ASSERT_EQ(image.width, int(desc.Width));
    ASSERT_EQ(image.height, int(desc.Height));
    // The probes suit a 64 x 48 image, whose quadrants meet at x = 32 and y = 24. Each lies at
    // least 16 pixels from a seam, clear of the colour bleeding that JPEG causes there. Another
    // device size needs other probes.
    const int c_aiProbe[4][2] = {{8, 8}, {56, 8}, {8, 40}, {56, 40}};
    for (int q = 0; q < 4; ++q)
    {
        // The decoded image has three bytes a pixel without row padding. Probe 3 at (56, 40)
        // starts at byte (40 * 64 + 56) * 3 = 7848.
        const BYTE* p = &image.pixels[(size_t(c_aiProbe[q][1]) * image.width + c_aiProbe[q][0]) * 3];
        // JPEG is lossy and 16-bit formats lose low bits as well, hence a tolerance of 6 instead
        // of equality.
        EXPECT_NEAR(p[0], (c_adwColors[q] >> 16) & 0xff, 6) << q;
        EXPECT_NEAR(p[1], (c_adwColors[q] >> 8) & 0xff, 6) << q;
        EXPECT_NEAR(p[2], c_adwColors[q] & 0xff, 6) << q;
    }
}

TEST_F(PythonGraphicTest, ScreenShotOfX8R8G8B8)
{
    CreateDevice(64, 48, D3DFMT_X8R8G8B8);
    ExpectQuadrantsSurvive(D3DFMT_X8R8G8B8, dir.Path() / "x8.jpg");
}

TEST_F(PythonGraphicTest, ScreenShotOfR5G6B5)
{
    CreateDevice(64, 48, D3DFMT_R5G6B5);
    ExpectQuadrantsSurvive(D3DFMT_R5G6B5, dir.Path() / "565.jpg");
}

TEST_F(PythonGraphicTest, ScreenShotFailuresAreLogged)
{
    CreateDevice(64, 48);
    // Each fault serves one attempt: the first screenshot stops at the back buffer, the second
    // gets past it and stops at the lock, and the third gets through both and fails on the file.
    Faults().Inject("GetBackBuffer", D3DERR_INVALIDCALL);
    EXPECT_FALSE(m_graphic->SaveScreenShot("a.jpg"));
    Faults().Inject("LockRect", D3DERR_INVALIDCALL);
    EXPECT_FALSE(m_graphic->SaveScreenShot("b.jpg"));
    // The parent directory does not exist, and this function does not create it.
    EXPECT_FALSE(m_graphic->SaveScreenShot((dir.Path() / "missing" / "c.jpg").string().c_str()));
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("Failed to get back buffer (0x8876086c)"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to lock the surface (0x8876086c)"), std::string::npos);
    EXPECT_NE(log.find("Failed to save JPEG file. ("), std::string::npos);
    EXPECT_NE(log.find("c.jpg, 64, 48)"), std::string::npos);
}

TEST_F(PythonGraphicTest, ScreenShotIntoTheDocumentsFolder)
{
    CreateDevice(32, 32);
    // The folder and the clock are fixed so that the full path can be predicted. The folder
    // callbacks capture this, so they must be removed before the fixture goes away.
    platform::SetDocumentsFolderSource([this] { return (dir.Path() / "docs").string(); });
    SYSTEMTIME st{};
    st.wMonth = 2;
    st.wDay = 3;
    st.wHour = 9;
    st.wMinute = 5;
    st.wSecond = 7;
    platform::SetLocalTimeSource([st] { return st; });

    // The name is month and day, an underscore, then hour, minute and second, each padded to two
    // digits: 02 03 _ 09 05 07. The test never creates the docs folder, so saving has to make the
    // directories itself.
    const std::string expected = (dir.Path() / "docs" / "TESRA2" / "0203_090507.jpg").string();
    EXPECT_EQ(EvalLong("grp.SaveScreenShot()[0]"), 1);
    EXPECT_EQ(EvalText("grp.SaveScreenShot()[1]"), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));

    // The given text is put straight in front of the name with no separator added, and the
    // returned path stays relative.
    EXPECT_EQ(EvalText("grp.SaveScreenShotToPath('shot_')[1]"), "shot_0203_090507.jpg");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "shot_0203_090507.jpg"));

    // A plain file now stands where a directory is needed, so creating the subfolder fails. The
    // script then gets 0 and an empty path.
    std::ofstream(dir.Path() / "blocked") << "x";
    platform::SetDocumentsFolderSource([this] { return (dir.Path() / "blocked").string(); });
    EXPECT_EQ(EvalLong("grp.SaveScreenShot()[0]"), 0);
    EXPECT_EQ(EvalText("grp.SaveScreenShot()[1]"), "");
    EXPECT_NE(ErrorLog().find("Failed to create directory ["), std::string::npos);

    // Empty functions remove the replacements, which would otherwise outlive this test.
    platform::SetDocumentsFolderSource({});
    platform::SetLocalTimeSource({});
}

TEST_F(PythonGraphicTest, ModuleErrorRules)
{
    // Bad arguments return None silently, except Translate and RenderGradationBar.
    ExpectNone({"grp.SetColor('x')", "grp.RenderLine(1, 2)", "grp.SetViewport()", "grp.GenerateColor(1.0)",
                "grp.SetGamma(None)", "grp.SetAlpha()", "grp.SetColorRenderState(1, 2, 3)", "grp.RenderBox()",
                "grp.SaveScreenShotToPath(3)"});
    EXPECT_EQ(EvalText("Raised(lambda: grp.Translate(1.0, 'y', 0.0))"), "RuntimeError: grp.Translate:Wrong Y");
    EXPECT_EQ(EvalText("Raised(lambda: grp.Translate('x', 0.0, 0.0))"), "RuntimeError: grp.Translate:Wrong X");
    // rfind with position 0 matches only at the start, so this checks the exception type and
    // leaves Python's wording open.
    EXPECT_EQ(EvalText("Raised(lambda: grp.RenderGradationBar(1, 2, 3, 4, 5))").rfind("TypeError", 0), 0u);
    // The arguments are red, green, blue and alpha, while the packed result has alpha in the top
    // byte: 0xff, 0xff, 0, 0.
    EXPECT_EQ(EvalLong("grp.GenerateColor(1.0, 0.0, 0.0, 1.0)"), 0xffff0000L);
}

TEST_F(PythonGraphicTest, DrawingBeforeTheDeviceDoesNothing)
{
    // No device has been created here; the calls must return None without touching one, and the
    // screenshot reports 0.
    ExpectNone({"grp.RenderBar(1, 2, 3, 4)", "grp.SetInterfaceRenderState()", "grp.Identity()",
                "grp.RenderRoundBox(0, 0, 10, 10)", "grp.SetViewport(0.0, 0.0, 1.0, 1.0)", "grp.SetGamma(1.0)",
                "grp.SetOmniLight()"});
    EXPECT_EQ(EvalLong("grp.SaveScreenShotToPath('x')[0]"), 0);
}

TEST_F(PythonGraphicTest, RoundBoxDrawsEightLines)
{
    CreateDevice();
    STATEMANAGER.BeginScene();
    Recorder().Clear();
    ExpectNone({"grp.RenderRoundBox(10, 20, 30, 40)"});
    const auto draws = Recorder().Find("DrawPrimitive");
    // Each line is a separate draw, so the number of draws is the number of lines.
    ASSERT_EQ(draws.size(), 8u);
    for (const auto* pDraw : draws)
        EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_LINELIST));
    STATEMANAGER.EndScene();
}
} // namespace

namespace
{
TEST_F(PythonGraphicTest, OwnsTheCullingManager)
{
    // The culling manager singleton is the member of the graphic object, so it lives exactly as
    // long as that object does. Culling can be called with or without a device.
    EXPECT_EQ(CCullingManager::InstancePtr(), &m_graphic->GetCullingManager());
    ExpectNone({"grp.Culling()"});
    CreateDevice();
    ExpectNone({"grp.Culling()"});
}

TEST_F(PythonGraphicTest, TextBarsByHandle)
{
    // The rasterizer is a local registered by pointer, so it has to outlive its users. That is why
    // the end of the test first destroys the graphic object with its remaining bar, and only then
    // clears the pointer.
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    platform::gdi::SetFontRasterizer(&rasterizer);
    CreateDevice();
    // Handle 0 names no bar, and measuring then gives (0, 0) instead of raising.
    EXPECT_EQ(EvalText("repr(grp.TextBarGetTextExtent(0, 'abc'))"), "(0, 0)");
    Run("bar = grp.CreateTextBar(300, 40)\nbig = grp.CreateBigTextBar(64, 64, 20)");
    EXPECT_NE(EvalLong("bar"), 0);
    EXPECT_EQ(m_graphic->GetTextBarCount(), 2u);
    // The fixed metrics make each character 8 wide and 12 high: 3 * 8 = 24.
    EXPECT_EQ(EvalText("repr(grp.TextBarGetTextExtent(bar, 'abc'))"), "(24, 12)");
    // The calls run in order and the bar is destroyed last. Handle 0 and a short argument list are
    // ignored silently.
    ExpectNone({"grp.TextBarSetTextColor(bar, 255, 0, 0)", "grp.TextBarTextOut(bar, 1, 2, 'hi')",
                "grp.SetTextBarClipRect(bar, 0, 0, 10, 10)", "grp.ClearTextBar(bar)", "grp.RenderTextBar(bar, 5, 5)",
                "grp.ClearTextBar(0)", "grp.TextBarTextOut(bar, 1)", "grp.DestroyTextBar(bar)"});
    EXPECT_EQ(m_graphic->GetTextBarCount(), 1u);
    // A destroyed bar's handle names nothing.
    EXPECT_EQ(EvalText("repr(grp.TextBarGetTextExtent(bar, 'abc'))"), "(0, 0)");
    ExpectNone({"grp.DestroyTextBar(bar)", "grp.ClearTextBar(bar)"});
    // A bar no memory holds fails with handle 0.
    EXPECT_EQ(EvalLong("grp.CreateTextBar(100000, 100000)"), 0);
    EXPECT_EQ(EvalLong("grp.CreateTextBar(-1, 10)"), 0);
    m_graphic.reset();
    platform::gdi::SetFontRasterizer(nullptr);
}
} // namespace

namespace
{
// Numbers outside every range reach no undefined conversion or sum: colours saturate to the channel's ends (NaN to
// 0), rectangles are summed in 64 bits and still drawn, a text bar too large for memory is refused.
TEST_F(PythonGraphicTest, OutOfRangeNumbersAreClampedOrRefused)
{
    CreateDevice();
    struct SCase
    {
        const char* c_szCall;
        DWORD dwClear, dwDiffuse; // the colours afterwards, both set to 0 before
        bool isDrawn;
    };
    // Only values far out of range saturate. In 0xfffee7ff, red 2.0 gives 510 = 0x1fe and keeps
    // the low byte 0xfe, green -0.1 gives -25 with the low byte 0xe7, and infinite blue becomes
    // 0xff. The clear colour gets a full alpha although 0 is passed.
    const SCase cases[] = {
        {"grp.SetClearColor(1e308, 0, 0, 0)", 0xffff0000, 0, false},
        {"grp.SetClearColor(float('nan'), float('-inf'), -1e308, 0)", 0xff000000, 0, false},
        {"grp.SetDiffuseColor(1, 1, 1e308, 0)", 0, 0x00ffffff, false},
        {"grp.SetDiffuseColor(2.0, -0.1, float('inf'), 1)", 0, 0xfffee7ff, false},
        {"grp.RenderBox(289, 2147483647, -202, 322)", 0, 0, true},
        {"grp.RenderBar(2147483648, 1048578, 2, 2147483647)", 0, 0, true},
        {"grp.RenderLine(0, 2147483648, 1024, 4294967295)", 0, 0, true},
        {"grp.RenderGradationBar(-2**31, -2**31, -2**31, -2**31, 0, 0)", 0, 0, true},
    };
    for (const SCase& c_rkCase : cases)
    {
        SCOPED_TRACE(c_rkCase.c_szCall);
        // Both colours are shared state, so they are reset for each case; otherwise one case's
        // result would show up in the next.
        CScreen::SetClearColor(0, 0, 0, 0);
        CScreen::SetDiffuseColor(0, 0, 0, 0);
        STATEMANAGER.BeginScene();
        Recorder().Clear();
        ExpectNone({c_rkCase.c_szCall});
        // Either draw function counts, so the check does not depend on how a shape is sent to the
        // device.
        EXPECT_EQ(Recorder().Count("DrawPrimitiveUP") + Recorder().Count("DrawPrimitive") > 0, c_rkCase.isDrawn);
        STATEMANAGER.EndScene();
        EXPECT_EQ(CScreen::GetClearColor(), c_rkCase.dwClear);
        EXPECT_EQ(CScreen::GetDiffuseColor(), c_rkCase.dwDiffuse);
    }
    EXPECT_EQ(EvalLong("grp.GenerateColor(2**63, 0, 0, 0)"), 0x00ff0000L);
    EXPECT_EQ(EvalLong("grp.GenerateColor(-1e308, 1e-310, float('nan'), 1e308)"), 0xff000000L);
    EXPECT_EQ(EvalLong("grp.CreateTextBar(1048668, 254)"), 0);
    EXPECT_EQ(EvalLong("grp.CreateTextBar(2147483647, 2147483647)"), 0);
    // Refused bars must leave no entry behind.
    EXPECT_EQ(m_graphic->GetTextBarCount(), 0u);
}
} // namespace
