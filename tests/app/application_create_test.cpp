/*
 * Checks how the application starts and stops: the window, the device, the cursors, the settings
 * it passes on, and the errors it raises for the scripts. A test prepares the simulated platform
 * first, with faults, adapter capabilities or a configuration file, then calls Create and examines
 * the outcome. The order matters because Create acts on what it finds at that moment. Some results
 * land in static members that outlive the application, so the tests that change them put them
 * back. The last tests cover the stored centre position and the server clock, which need no
 * device.
 */
#include "app/application/CreateDeviceResult.h"
#include "graphics/resource/ResourceManager.h"
#include "models/lod/GrannyLODController.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"
#include "tests/app/ApplicationFixture.h"
#include "tools/modelmaker/ModelBuilder.h"
#include "world/terrain/TerrainPatch.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;

// Runs each result code through the interpretation and compares all four answers. Codes are
// matched whole and not bit by bit: 6 contains the bits of both 2 and 4, yet gives UNKNOWN_ERROR
// and neither of their messages. 257 counts as a success and also asks for the least level of
// detail.
TEST(CreateDeviceResult, EachCodeMapsToItsErrorAndLevelOfDetail)
{
    struct SCase
    {
        UINT uResult;
        // Null means success; the loop derives the expected isSuccess from it, so the table needs
        // no column for that.
        const char* c_szScriptError;
        const char* c_szTraceLine;
        bool isMinLOD;
    };
    const SCase c_aCases[] = {
        {1, nullptr, nullptr, false},
        {2, "CREATE_NO_DIRECTX", "CreateDevice: DirectX 8.1 or greater required to run game", false},
        {3, nullptr, nullptr, false},
        {4, "GetDevCaps failed", "CreateDevice: GetDevCaps failed", false},
        {6, "UNKNOWN_ERROR", "CreateDevice: Unknown Error!", false},
        {8, "GetDevCaps2 failed", "CreateDevice: GetDevCaps2 failed", false},
        {16, "CREATE_DEVICE", "CreateDevice: GraphicDevice create failed", false},
        {32, nullptr, nullptr, false},
        {64, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed", false},
        {128, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed", false},
        {257, nullptr, nullptr, true},
        {1024, "CREATE_FORMAT", "CreateDevice: Change the screen format", false},
    };
    for (const SCase& c : c_aCases)
    {
        SCOPED_TRACE(c.uResult);
        const SCreateDeviceResult r = InterpretCreateDeviceResult(c.uResult);
        EXPECT_EQ(r.isSuccess, c.c_szScriptError == nullptr);
        // EXPECT_STREQ takes two null pointers as equal and a null against a string as different,
        // so the success rows need no case of their own.
        EXPECT_STREQ(r.c_szScriptError, c.c_szScriptError);
        EXPECT_STREQ(r.c_szTraceLine, c.c_szTraceLine);
        EXPECT_EQ(r.isMinLODMode, c.isMinLOD);
    }
}

using CreateTest = ApplicationTest;

class FullScreenTest : public ApplicationTest
{
protected:
    // The full-screen test passes Create another size and asks for a window. The size passed there
    // wins over 800 x 600, while the colour depth and the window mode come from this text.
    std::string ConfigText() const override { return "WIDTH 800\nHEIGHT 600\nBPP 16\nWINDOWED 0\n"; }
};

TEST_F(CreateTest, AWindowedClientGetsTheConfiguredSizeDeviceCursorsAndKeyboard)
{
    ASSERT_TRUE(Create());
    HWND hWnd = m_app->GetWindowHandle();
    ASSERT_TRUE(IsWindow(hWnd));
    EXPECT_TRUE(IsWindowVisible(hWnd));
    // WS_VISIBLE is masked out because it is set once the window is shown; what remains must be
    // exactly the style of a fixed-size window, with no sizing border.
    EXPECT_EQ(DWORD(GetWindowLongA(hWnd, GWL_STYLE)) & ~WS_VISIBLE, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT rc;
    // The client area starts at (0, 0), so right and bottom are its width and height. The
    // configured size applies to this area and not to the outer frame.
    GetClientRect(hWnd, &rc);
    EXPECT_EQ(rc.right, 800);
    EXPECT_EQ(rc.bottom, 600);
    ASSERT_NE(CGraphicBase::GetD3DDevice(), nullptr);
    EXPECT_EQ(CGraphicBase::GetPresentParameters().BackBufferCount, 2u);
    // The settings reach the graphics and the cursor through the application.
    EXPECT_EQ(ISystemGraphic::InstancePtr()->GetDirect3D(), CGraphicBase::GetD3D());
    EXPECT_EQ(ISystemCursor::InstancePtr(), m_app.get());
    EXPECT_TRUE(CGraphicBase::GetPresentParameters().Windowed);
    EXPECT_EQ(platform::GetLiveCursorCount(), 15);
    EXPECT_FALSE(m_app->IsMinimized());
    EXPECT_TRUE(platform::GetDisplayChanges().empty());

    // Sticky keys lose their hot key while the client runs and get it back at the end.
    EXPECT_EQ(platform::GetStickyKeysFlags(), 0x1FEu & ~(SKF_AVAILABLE | SKF_HOTKEYACTIVE));
    // Destroyed inside the test, ahead of the fixture's own shutdown, so that what it gives back
    // can be checked. The window handle was copied earlier because it is still needed to ask
    // whether the window is gone.
    m_app->Destroy();
    EXPECT_EQ(platform::GetStickyKeysFlags(), 0x1FEu);
    EXPECT_EQ(CGraphicBase::GetD3DDevice(), nullptr);
    EXPECT_EQ(platform::GetLiveCursorCount(), 0);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "tesra2.cfg"));
}

TEST_F(CreateTest, ASecondClientSitsInTheBottomRightCorner)
{
    // The other client is only a window titled "vesk" under a class name of its own. It has to
    // exist before Create, which chooses the position.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "other client";
    RegisterClassA(&wc);
    ASSERT_NE(CreateWindowExA(0, "other client", "vesk", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    ASSERT_TRUE(Create());
    RECT rc;
    GetWindowRect(m_app->GetWindowHandle(), &rc);
    // On the 1024 x 768 desktop this puts the outer frame at left 224 and top 108.
    EXPECT_EQ(rc.left, 1024 - 800);
    EXPECT_EQ(rc.top, 768 - 600 - 60);
}

TEST_F(FullScreenTest, TheConfigurationDecidesFullScreenThroughADisplayChange)
{
    // The scripts ask for a window; the configuration says full screen.
    ASSERT_TRUE(m_app->Create("vesk", 1024, 768, 1));
    // The style is tested as a mask because other bits may be set too. The cast to DWORD keeps the
    // comparison unsigned, WS_POPUP being the top bit.
    EXPECT_EQ(DWORD(GetWindowLongA(m_app->GetWindowHandle(), GWL_STYLE)) & WS_POPUP, WS_POPUP);
    // Once by the creation and once more when the window is first activated.
    ASSERT_EQ(platform::GetDisplayChanges().size(), 2u);
    for (const auto& change : platform::GetDisplayChanges())
    {
        EXPECT_FALSE(change.restore);
        EXPECT_EQ(change.mode.dmPelsWidth, 1024u);
        EXPECT_EQ(change.mode.dmPelsHeight, 768u);
        EXPECT_EQ(change.mode.dmBitsPerPel, 16u);
        EXPECT_EQ(change.flags, CDS_FULLSCREEN);
    }
    // The device runs in a window over the changed display.
    EXPECT_TRUE(CGraphicBase::GetPresentParameters().Windowed);

    // Losing the focus gives the desktop mode back and minimises; coming back changes the mode again.
    platform::MinimizeWindowByUser(m_app->GetWindowHandle());
    // ASSERT and not EXPECT, since the next check reads the third entry and would run past the end
    // of a shorter list.
    ASSERT_EQ(platform::GetDisplayChanges().size(), 3u);
    EXPECT_TRUE(platform::GetDisplayChanges()[2].restore);
    EXPECT_TRUE(m_app->IsMinimized());
    platform::RestoreWindowByUser(m_app->GetWindowHandle());
    ASSERT_EQ(platform::GetDisplayChanges().size(), 4u);
    EXPECT_FALSE(platform::GetDisplayChanges()[3].restore);
    EXPECT_FALSE(m_app->IsMinimized());
}

TEST_F(CreateTest, FailuresReachTheScriptsAsRuntimeErrors)
{
    struct SCase
    {
        // Run just before Create, so the fault hits that one attempt. All cases use the same
        // application, which therefore has to accept another Create after a failed one.
        std::function<void()> inject;
        // Compared with the whole exception text, so the quotes inside the cursor case are part of
        // the message. The log line is only searched for, as the log holds other lines too.
        const char* c_szError;
        const char* c_szLine;
    };
    const SCase c_aCases[] = {
        {[] { platform::FailNextCreateWindow(); }, "CREATE_WINDOW", "CMSWindow::Create failed"},
        {[] { platform::FailNextLoadCursor(); }, "\"CREATE_CURSOR\"", "CMSWindow::Cursors Create Error"},
        {[] { platform::d3d::HeadlessMachine().faults.Inject("Direct3DCreate8", E_FAIL); }, "CREATE_NO_DIRECTX",
         "CreateDevice: DirectX 8.1 or greater required to run game"},
    };
    for (const SCase& c : c_aCases)
    {
        SCOPED_TRACE(c.c_szError);
        c.inject();
        EXPECT_FALSE(Create());
        PyObject* poType = nullptr;
        PyObject* poValue = nullptr;
        PyObject* poTrace = nullptr;
        // Takes the exception over and clears Python's error state, so the next case starts
        // without one. The three references now belong to the test, which has to release them; any
        // of them may be null, hence Py_XDECREF.
        PyErr_Fetch(&poType, &poValue, &poTrace);
        EXPECT_EQ(poType, PyExc_RuntimeError);
        std::string text;
        EXPECT_TRUE(poValue && Py_GetCodePageString(poValue, &text));
        EXPECT_EQ(text, c.c_szError);
        Py_XDECREF(poType);
        Py_XDECREF(poValue);
        Py_XDECREF(poTrace);
        EXPECT_NE(ErrorLog().find(c.c_szLine), std::string::npos);
    }
}

// A device the driver cannot make at the person's size: the default size is tried, and kept (in the window and the
// settings) only when the device starts at it; when it starts at no size, the person's size stays as it was.
class PersonsSizeTest : public ApplicationTest
{
protected:
    // Within the desktop's 1024 x 768, which bounds a window's size.
    std::string ConfigText() const override { return "WIDTH 800\nHEIGHT 600\nWINDOWED 1\n"; }

    // The driver fails that many device creations (each size tries twice; -1: every one).
    bool CreateFailing(int iFailures)
    {
        // The count has to be set before Create, which uses up one failure for every device it
        // tries to make.
        platform::d3d::HeadlessMachine().faults.Inject("CreateDevice", D3DERR_NOTAVAILABLE, iFailures);
        const bool isCreated = Create();
        // A failed Create leaves a Python exception pending, which would otherwise surface in a
        // later, unrelated Python call.
        PyErr_Clear();
        // Removes what was not used up. With -1 the fault would never run out.
        platform::d3d::HeadlessMachine().faults.Clear();
        return isCreated;
    }

    // Compares the size in two places, the settings and the window's client area, because the
    // fallback has to change both or neither.
    void ExpectSize(int iWidth, int iHeight)
    {
        EXPECT_EQ(CPythonSystem::Instance().GetWidth(), DWORD(iWidth));
        EXPECT_EQ(CPythonSystem::Instance().GetHeight(), DWORD(iHeight));
        RECT rc{};
        GetClientRect(m_app->GetWindowHandle(), &rc);
        EXPECT_EQ(rc.right, iWidth);
        EXPECT_EQ(rc.bottom, iHeight);
    }
};

TEST_F(PersonsSizeTest, ADeviceThatStartsAtTheDefaultKeepsIt)
{
    // Both tries at 800 x 600 fail, so the third creation, the first at the default size, succeeds
    // and 1024 x 768 is kept.
    EXPECT_TRUE(CreateFailing(2));
    ExpectSize(1024, 768);
}

TEST_F(PersonsSizeTest, ADeviceThatStartsAtNoSizeLeavesThePersonsSize)
{
    // Every creation fails, at the default size as well. The window is still there to be measured,
    // and the log must not mention a size that was never taken up.
    EXPECT_FALSE(CreateFailing(-1));
    ExpectSize(800, 600);
    EXPECT_EQ(ErrorLog().find("1024 x 768"), std::string::npos) << ErrorLog();
}

TEST_F(CreateTest, ADeviceWithoutHardwareVertexProcessingHoldsModelsAtTheLeastDetail)
{
    // Capabilities are lowered before Create. Both the transform-and-light bit and the vertex
    // shader version go, so the adapter offers no vertex processing in hardware.
    auto& adapter = platform::d3d::HeadlessMachine().adapters[0];
    adapter.halCaps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    adapter.halCaps.VertexShaderVersion = 0;
    // Switched off first, so finding it on afterwards is the work of Create.
    CGrannyLODController::SetMinLODMode(false);
    ASSERT_TRUE(Create());
    EXPECT_TRUE(CGrannyLODController::IsMinLODMode());
    // A static switch, not part of the application, so it would carry over into later tests.
    CGrannyLODController::SetMinLODMode(false);
}

// The configured tiling reaches the terrain of the maps to come; automatic follows the hardware's vertex shaders.
TEST_F(CreateTest, TheTerrainTakesTheConfiguredSoftwareTiling)
{
    struct SCase
    {
        // The cases show that 1 forces software tiling, 2 forces it off and 0 goes by the
        // hardware. The two forced values are paired with the hardware for which 0 would give the
        // opposite answer, so a setting that was ignored would show.
        int iTiling;
        bool isHardwareVertexShader;
        bool isSoftwareTiling;
    };
    for (const SCase& c : {SCase{1, true, true}, SCase{2, false, false}, SCase{0, false, true}, SCase{0, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "SOFTWARE_TILING " << c.iTiling << ", hardware vertex shaders "
                                        << c.isHardwareVertexShader);
        // Each case needs a new application, and the old one must be gone before the platform is
        // reset beneath it. The reset also restores the adapter capabilities that an earlier case
        // lowered.
        m_app->Clear();
        m_app->Destroy();
        m_app.reset();
        ResetPlatform();
        if (!c.isHardwareVertexShader)
        {
            auto& adapter = platform::d3d::HeadlessMachine().adapters[0];
            adapter.halCaps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
            adapter.halCaps.VertexShaderVersion = 0;
        }
        // Replaces the whole file, so the base text is written again with the one extra line. It
        // has to be there before the new application is built and created.
        testsupport::WriteFile(dir.Path() / "tesra2.cfg",
                               ConfigText() + "SOFTWARE_TILING " + std::to_string(c.iTiling) + "\n");
        m_app = std::make_unique<CPythonApplication>();
        ASSERT_TRUE(Create());
        EXPECT_EQ(CGraphicBase::IsHardwareVertexShader(), c.isHardwareVertexShader);
        // The tiling is read only after the background has been created, as the map manager is
        // expected to have it by then.
        m_app->GetBackground().Create();
        EXPECT_EQ(CMapManager::IsSoftwareTilingEnable(), c.isSoftwareTiling);
    }
    // These three statics outlive the last application of the loop and are put back for the tests
    // that follow.
    CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
    CGraphicBase::SetSoftwareTiling(false);
    CGrannyLODController::SetMinLODMode(false);
}

TEST_F(CreateTest, PlacedModelsLeftAliveGoAtShutdownBeforeTheirFilesAndBuffers)
{
    ASSERT_TRUE(Create());
    modelmaker::SModelFile file;
    // Two bones: root has parent -1, and hand is a child of bone 0, offset by 10 in z. The
    // attachment below refers to hand by name.
    file.skeletons.push_back({"s", {{"root", -1, {}, {0, 0, 0, 1}}, {"hand", 0, {0, 0, 10}, {0, 0, 0, 1}}}});
    file.materials.push_back({"skin", {}, {}, {}});
    modelmaker::SMesh mesh{"body", false, {}, {0, 1, 2}, {{0, 0, 1}}, {0}, {{"root", {}, {}}, {"hand", {}, {}}}};
    // Three vertices at x = 0, 1 and 2 for the one triangle. Their first bone index alternates 0,
    // 1, 0 into the mesh's list of root and hand, so the mesh really depends on both bones.
    for (int i = 0; i < 3; ++i)
    {
        modelmaker::SVertex vertex;
        vertex.position[0] = float(i);
        vertex.bones[0] = uint8_t(i % 2);
        mesh.vertices.push_back(vertex);
    }
    file.meshes.push_back(mesh);
    file.models.push_back({"body", 0, {0}});
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
    // The length is passed explicitly because model data may contain zero bytes, at which a plain
    // C string would end.
    testsupport::WriteFile(dir.Path() / "figure.gr2",
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    // Two parts of one object, one hung on the other, both skinning into deform buffers of the cache.
    auto* pThing = static_cast<CGraphicThing*>(CResourceManager::Instance().GetResourcePointer("figure.gr2"));
    ASSERT_NE(pThing, nullptr);
    // Deliberately not deleted in this test: the object must still hold its models when the
    // application shuts down. Both model instances below come from the one registered file.
    CGraphicThingInstance* pObject = CGraphicThingInstance::New();
    pObject->ReserveModelThing(1);
    pObject->RegisterModelThing(0, pThing);
    pObject->RegisterLODThing(0, pThing);
    pObject->ReserveModelInstance(2);
    ASSERT_TRUE(pObject->SetModelInstance(0, 0, 0));
    ASSERT_TRUE(pObject->SetModelInstance(1, 0, 0));
    pObject->AttachModelInstance(0, "hand", 1);
    pObject->Deform();
    // Confirms that the second part really holds vertices in a shared buffer. Without that, the
    // shutdown would have no buffer to release in the right order and the test would prove
    // nothing.
    EXPECT_FALSE(pObject->GetLODControllerPointer(1)->GetSharedDeformBuffer()->IsEmpty());
    // The application's shutdown (TearDown) finds it still placed.
}

TEST_F(CreateTest, TheCentrePositionIsStoredWithYNegated)
{
    // The sign is turned on the way in and back on the way out: y = 2 is stored as -2, which the
    // camera setting shows, while GetCenterPosition returns 2 again.
    m_app->SetCenterPosition(1, 2, 3);
    D3DXVECTOR3 v3;
    m_app->GetCenterPosition(&v3);
    EXPECT_EQ(v3, D3DXVECTOR3(1, 2, 3));
    SCameraSetting s;
    m_app->GetCameraSetting(&s);
    EXPECT_EQ(s.v3CenterPosition.y, -2.0f);
}

TEST_F(CreateTest, ServerTimeAddsTheLocalTimeSinceTheSample)
{
    // Two local clocks are in play: the system seconds set here and the fixture's millisecond
    // count in m_dwNow. SetServerTime samples both, so this source must be in place before it is
    // called.
    platform::SetSystemSecondsSource([] { return int64_t(5000); });
    m_app->SetServerTime(1000000);
    m_dwNow += 2500;
    platform::SetSystemSecondsSource([] { return int64_t(5003); });
    // The same server value is the base for both results. The adjusted time adds the 2500 ms that
    // passed, and the time stamp adds 5003 - 5000 = 3 seconds.
    EXPECT_EQ(m_app->GetServerAdjustedTime(), 1000000u + 2500u);
    EXPECT_EQ(m_app->GetGlobalTimeStamp(), 1000003u);
    // The source belongs to the platform and not to the fixture, so an empty function takes the
    // fixed clock out again.
    platform::SetSystemSecondsSource({});
}
} // namespace
