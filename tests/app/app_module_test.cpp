/*
 * Drives module app through Python snippets and checks both what the calls return and what they
 * change in the C++ objects behind them. Many tests need only the interpreter and the import made
 * in SetUp; those that set a cursor, present frames or show a page call Create() first. Settings
 * such as the specular colour and the feature switches belong to the process, so the tests that
 * change them set them back by hand. The web page and crash table tests sit in suites of their
 * own, because a page or a loaded library reaches beyond one test.
 */
#include "actors/parts/WeaponSpecular.h"
#include "app/webpage/WebBrowser.h"
#include "foundation/crash/ModuleTable.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/lzo/Tea.h"
#include "foundation/settings/AppValues.h"
#include "graphics/device/GraphicDevice.h"
#include "models/material/GrannyMaterial.h"
#include "platform/web/WebBrowserControl.h"
#include "tests/app/ApplicationFixture.h"
#include "tools/moviemaker/MovieMaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <utility>

namespace
{
using testsupport::WriteFile;

class AppModuleTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the import needs its interpreter. The snippets
        // below then use app without importing it again.
        ApplicationTest::SetUp();
        Run("import app");
    }
};

TEST_F(AppModuleTest, Constants)
{
    // Both spellings of the escape key must exist. The right Alt is the left one's code with the
    // high bit set, 56 + 128 = 184, and F11 does not follow on from F10 (87 after 68), so the
    // codes can't be filled in by counting.
    const std::pair<const char*, long> cases[] = {
        {"app.DIK_ESC", 1},
        {"app.DIK_ESCAPE", 1},
        {"app.DIK_0", 11},
        {"app.DIK_F10", 68},
        {"app.DIK_F11", 87},
        {"app.DIK_LALT", 56},
        {"app.DIK_RALT", 184},
        {"app.DIK_PGUP", 0xC9},
        {"app.DIK_PGDN", 0xD1},
        {"app.DIK_NUMPADCOMMA", 0xB3},
        {"app.VK_DELETE", 46},
        {"app.HVSIZE", 14},
        {"app.CAMERA_ROTATE", 11},
        {"app.CAMERA_TO_NEGATIVE", -1},
        {"app.INFO_TEXTTAIL", 3},
        {"app.USE_OPENID", 0},
        {"app.ENABLE_NEW_EQUIPMENT_SYSTEM", 1},
        {"app.DEGREE_DIRECTION_LEFT", 2},
    };
    for (const auto& [c_szName, lValue] : cases)
        EXPECT_EQ(EvalLong(c_szName), lValue) << c_szName;
}

TEST_F(AppModuleTest, GuildMarkPathBecomesThePagePrefix)
{
    const CGuildMarkManager& c_rkMarks = CGuildMarkManager::Instance();
    // The extension is cut off, and a name without one is taken whole.
    Run("app.SetGuildMarkPath('server7.tga')");
    EXPECT_EQ(c_rkMarks.GetMarkPathPrefix(), "server7");
    Run("app.SetGuildMarkPath('plain')");
    EXPECT_EQ(c_rkMarks.GetMarkPathPrefix(), "plain");
    // Refused: a way out of "mark", and a path longer than 255 characters.
    Run("app.SetGuildMarkPath('../up.tga')");
    // 256 letters and the extension make 260 characters, over the limit. A refused path leaves the
    // prefix alone, so the value of the last accepted call must still be there.
    Run(("app.SetGuildMarkPath('" + std::string(256, 'x') + ".tga')").c_str());
    EXPECT_EQ(c_rkMarks.GetMarkPathPrefix(), "plain");
    ExpectNone({"app.SetGuildMarkPath(1)"});
}

TEST_F(AppModuleTest, GuildMarkPathMayNameAFolderInsideMark)
{
    const CGuildMarkManager& c_rkMarks = CGuildMarkManager::Instance();
    Run("app.SetGuildMarkPath('server7/marks.tga')");
    EXPECT_EQ(c_rkMarks.GetMarkPathPrefix(), "server7/marks");
    std::string strPath;
    // A page's file name is "mark/", the prefix, an underscore, the page number and ".tga". A
    // folder in the prefix therefore becomes a folder below "mark".
    ASSERT_TRUE(c_rkMarks.GetPageFileName(0, strPath));
    EXPECT_EQ(strPath, "mark/server7/marks_0.tga");
}

TEST_F(AppModuleTest, RowsStandInTheModuleTablesOrder)
{
    Run(R"(ROWS = [
    'IsDevStage', 'IsTestStage', 'IsLiveStage', 'SetTextTailLivingTime', 'EnablePerformanceTime',
    'SetHairColorEnable', 'SetArmorSpecularEnable', 'SetWeaponSpecularEnable', 'SetSkillEffectUpgradeEnable',
    'SetTwoHandedWeaponAttSpeedDecreaseValue', 'SetRideHorseEnable', 'SetCameraMaxDistance', 'SetMinFog',
    'SetFrameSkip', 'GetImageInfo', 'GetInfo', 'UpdateGame', 'RenderGame', 'Loop', 'Create', 'Process', 'Exit',
    'Abort', 'SetMouseHandler', 'IsExistFile', 'GetFileList', 'SetCamera', 'GetCamera', 'GetCameraPitch',
    'GetCameraRotation', 'GetTime', 'GetGlobalTime', 'GetGlobalTimeStamp', 'GetUpdateFPS', 'GetRenderFPS',
    'RotateCamera', 'PitchCamera', 'ZoomCamera', 'MovieRotateCamera', 'MoviePitchCamera', 'MovieZoomCamera',
    'MovieResetCamera', 'GetAvailableTextureMemory', 'GetRenderTime', 'GetUpdateTime', 'GetLoad',
    'GetFaceSpeed', 'GetFaceCount', 'SetFPS', 'SetGlobalCenterPosition', 'SetCenterPosition',
    'GetCursorPosition', 'GetRandom', 'RunPythonFile', 'IsWebPageMode', 'ShowWebPage', 'MoveWebPage',
    'HideWebPage', 'IsPressed', 'SetCursor', 'GetCursor', 'ShowCursor', 'HideCursor', 'IsShowCursor',
    'IsLiarCursorOn', 'SetSoftwareCursor', 'SetHardwareCursor', 'SetConnectData', 'GetConnectData',
    'GetRotatingDirection', 'GetDegreeDifference', 'Sleep', 'SetDefaultFontName', 'SetGuildSymbolPath',
    'EnableSpecialCameraMode', 'SetCameraSpeed', 'SaveCameraSetting', 'LoadCameraSetting', 'SetDefaultCamera',
    'SetCameraSetting', 'SetSightRange', 'IsFileExist', 'OpenTextFile', 'CloseTextFile',
    'GetTextFileLineCount', 'GetTextFileLine', 'GetLocaleServiceName', 'GetLocaleName', 'GetLocalePath',
    'ForceSetLocale', 'LoadLocaleAddr', 'LoadLocaleData', 'SetQUILLAR', 'IsQUILLAR', 'GetDefaultCodePage',
    'SetControlFP', 'SetSpecularSpeed', 'testGetAccumulationTime', 'testResetAccumulationTime',
    'testSetSpecularColor', 'SetVisibleNotice', 'IsVisibleNotice', 'EnableTestServerFlag',
    'IsEnableTestServerFlag', 'SetGuildMarkPath', 'OnLogoUpdate', 'OnLogoRender', 'OnLogoOpen', 'OnLogoClose',
]
registered = [n for n, v in app.__dict__.items() if callable(v)])");
    EXPECT_EQ(EvalLong("len(ROWS)"), 109);
    EXPECT_EQ(EvalText("registered[0]"), "IsDevStage");
    // A function registered under a name that is not in ROWS fails here, so a new row has to be
    // added to the list above, at its place in the table.
    EXPECT_EQ(EvalText("repr([n for n in registered if n not in ROWS])"), "[]");
    // ROWS is cut down to the registered names before comparing: a row this build leaves out is
    // accepted, while two rows in the wrong order are not. The check relies on a Python dict
    // keeping the order of insertion.
    EXPECT_EQ(EvalLong("registered == [n for n in ROWS if n in registered]"), 1);
}

TEST_F(AppModuleTest, SpecularColourReachesTheModelLayer)
{
    Run("app.testSetSpecularColor(0.5, 1.25, -0.125)");
    // Values outside 0 to 1 arrive unclamped, and alpha is set to 1. All the numbers are exact in
    // binary, so comparing floats for equality holds.
    EXPECT_EQ(CGrannyMaterial::GetSpecularColor(), D3DXCOLOR(0.5f, 1.25f, -0.125f, 1.0f));
    // A call with too few arguments may raise; the snippet swallows that so that Run does not see
    // it.
    Run("try:\n    app.testSetSpecularColor(1)\nexcept Exception:\n    pass");
    // The colour is static and would outlast this test, so it goes back to black.
    CGrannyMaterial::SetSpecularColor(0.0f, 0.0f, 0.0f);
}

TEST_F(AppModuleTest, RandomStaysBetweenTheBoundsInEitherOrder)
{
    // Both bounds can be drawn. With 600 draws over the eight values 3 to 10, an even spread all
    // but rules out missing either end.
    Run("draws = [app.GetRandom(10, 3) for i in range(300)] + [app.GetRandom(3, 10) for i in range(300)]");
    EXPECT_EQ(EvalLong("min(draws)"), 3);
    EXPECT_EQ(EvalLong("max(draws)"), 10);
    // The widest range: the distance between these bounds is 4294967295, which does not fit a
    // signed 32-bit integer, and adding one would wrap an unsigned one to 0. Equal bounds, below,
    // leave a span of nothing and must give the bound itself.
    EXPECT_EQ(EvalLong("app.GetRandom(-2147483648, 2147483647) is not None"), 1);
    EXPECT_EQ(EvalLong("app.GetRandom(5, 5)"), 5);
}

TEST_F(AppModuleTest, TurningAngles)
{
    // 10 and 300 lie 70 degrees apart across zero, and swapping them swaps the direction from 1 to
    // 2. Whole numbers and floats may be mixed.
    EXPECT_EQ(EvalLong("app.GetRotatingDirection(10, 300)"), 1);
    EXPECT_EQ(EvalLong("app.GetRotatingDirection(300.0, 10)"), 2);
    // The difference is taken the short way round: 10 and 350 are 20 degrees apart, not 340.
    // Scaling by 100 lets an integer comparison see two decimals.
    EXPECT_EQ(EvalLong("int(app.GetDegreeDifference(10, 350) * 100)"), 2000);
    // No direction is right for these, so the test asks only that the call returns one of the two
    // valid answers.
    EXPECT_EQ(EvalLong("app.GetRotatingDirection(float('nan'), float('inf')) in (1, 2)"), 1);
}

TEST_F(AppModuleTest, BadArgumentsGiveNone)
{
    // Arguments are missing, of the wrong type or of the wrong shape, such as a page rectangle
    // with three numbers where four are needed. Each call must answer None and not raise.
    ExpectNone({"app.GetRandom('a', 1)", "app.SetCamera(1.0)", "app.SetCursor()", "app.GetTextFileLine(1)",
                "app.ShowWebPage('http://127.0.0.1/', (1, 2, 3))", "app.MoveWebPage(5)", "app.LoadLocaleAddr()",
                "app.OnLogoOpen()", "app.IsPressed('x')", "app.SetCameraSetting(1, 2, 3, 4, 5)",
                "app.GetRotatingDirection(1)", "app.GetDegreeDifference('a', 1)"});
}

TEST_F(AppModuleTest, TextTailLivingTimeIsClampedToMilliseconds)
{
    // Seconds become milliseconds, 2.5 giving 2500. Negative values and NaN end at 0 and too large
    // ones at the DWORD maximum; the limits must be applied before the conversion, since casting
    // an out-of-range float to an unsigned integer is undefined in C++.
    const std::pair<const char*, DWORD> cases[] = {
        {"2.5", 2500}, {"-1.0", 0}, {"1e30", 4294967295u}, {"float('nan')", 0}, {"float('-inf')", 0}};
    for (const auto& [c_szSeconds, dwExpected] : cases)
    {
        Run((std::string("app.SetTextTailLivingTime(") + c_szSeconds + ")").c_str());
        EXPECT_EQ(GameFeatureSwitches().dwTextTailLivingTime, dwExpected) << c_szSeconds;
    }
    // The switches are shared by the process, so the defaults are put back for the tests that
    // follow.
    GameFeatureSwitches() = {};
}

TEST_F(AppModuleTest, WeaponSpecularIsOnUntilAScriptTurnsItOff)
{
    // This holds only while no earlier test in the process has left the switch off, which is also
    // why the test ends with it on.
    EXPECT_TRUE(IsWeaponSpecularEnable());
    Run("app.SetWeaponSpecularEnable(0)");
    EXPECT_FALSE(IsWeaponSpecularEnable());
    Run("app.SetWeaponSpecularEnable(1)");
    EXPECT_TRUE(IsWeaponSpecularEnable());
}

TEST_F(AppModuleTest, WrongCursorRaises)
{
    ASSERT_TRUE(Create());
    // Evaluated directly and not through Run, so that the exception stays pending and can be
    // fetched below.
    python::PyObjectPtr result(
        PyRun_String("app.SetCursor(99)", Py_eval_input, launcher.GetMainDictionary(), launcher.GetMainDictionary()));
    ASSERT_EQ(result, nullptr);
    PyObject *poType = nullptr, *poValue = nullptr, *poTraceback = nullptr;
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    // PyErr_Fetch clears the pending error and hands over three owned references; the wrappers
    // release them.
    python::PyObjectPtr type(poType), value(poValue), traceback(poTraceback);
    EXPECT_TRUE(PyErr_GivenExceptionMatches(poType, PyExc_RuntimeError));
    // The fetched value may be a bare string or an exception object, depending on the Python
    // version. PyObject_Str gives the message for both.
    python::PyObjectPtr text(PyObject_Str(poValue));
    EXPECT_STREQ(PyUnicode_AsUTF8(text.get()), "Wrong Cursor Name [99]");

    // After the error the cursor can still be set, and reads back as its number.
    Run("app.SetCursor(app.TALK)");
    EXPECT_EQ(EvalLong("app.GetCursor()"), 3);
}

TEST_F(AppModuleTest, TextFilesByHandle)
{
    WriteFile("lines.txt", "first\r\nsecond");
    // Opening a missing file does not fail the script: it still yields a handle, which counts 0
    // lines.
    Run("h = app.OpenTextFile('lines.txt')\nmissing = app.OpenTextFile('missing.txt')");
    EXPECT_EQ(EvalLong("app.GetTextFileLineCount(h)"), 2);
    // The carriage return and line feed end a line, and a last line without them counts too. Valid
    // indexes here are 0 and 1; -1 and 2 give an empty text.
    EXPECT_EQ(EvalText("app.GetTextFileLine(h, 1)"), "second");
    EXPECT_EQ(EvalText("app.GetTextFileLine(h, -1)"), "");
    EXPECT_EQ(EvalText("app.GetTextFileLine(h, 2)"), "");
    EXPECT_EQ(EvalLong("app.GetTextFileLineCount(missing)"), 0);

    // A closed or made-up handle names nothing.
    Run("app.CloseTextFile(h)\napp.CloseTextFile(h)");
    EXPECT_EQ(EvalLong("app.GetTextFileLineCount(h)"), 0);
    EXPECT_EQ(EvalText("app.GetTextFileLine(h, 0)"), "");
    EXPECT_EQ(EvalLong("app.GetTextFileLineCount(12345)"), 0);
    Run("app.CloseTextFile(missing)");
}

TEST_F(AppModuleTest, DiskNamesStayInTheClientFolder)
{
    std::filesystem::create_directory("data");
    WriteFile("a.txt", "");
    WriteFile("data/a.txt", "");
    WriteFile("data/b.TXT", "");
    WriteFile("data/README", "");
    WriteFile("data/a[1].txt", "");
    WriteFile("c.py", "");
    EXPECT_EQ(EvalLong("app.IsFileExist('a.txt')"), 1);
    EXPECT_EQ(EvalLong("app.IsFileExist('../a.txt')"), 0);
    EXPECT_EQ(EvalLong("app.IsExistFile('c.py')"), 1);
    // Matching ignores case, so b.TXT is found, and the names come back without their folder. They
    // are sorted here so that the test does not depend on the order of the listing.
    EXPECT_EQ(EvalText("repr(sorted(app.GetFileList('data/*.txt')))"), "['a.txt', 'a[1].txt', 'b.TXT']");
    // "*.*" is every name, one without a dot too, and the folder's own two entries; "X.*" takes "X" itself.
    EXPECT_EQ(EvalText("repr(sorted(app.GetFileList('data/*.*')))"),
              "['.', '..', 'README', 'a.txt', 'a[1].txt', 'b.TXT']");
    EXPECT_EQ(EvalText("repr(sorted(app.GetFileList('data/readme.*')))"), "['README']");
    EXPECT_EQ(EvalText("repr(sorted(app.GetFileList('data/*.t*')))"), "['a.txt', 'a[1].txt', 'b.TXT']");
    // Only "*" and "?" are wildcards: a name with brackets is listed for itself, and not for a bracket's choice.
    EXPECT_EQ(EvalText("repr(app.GetFileList('data/a[1].txt'))"), "['a[1].txt']");
    EXPECT_EQ(EvalText("repr(app.GetFileList('data/[ab].txt'))"), "[]");
    // "?" takes the "a", "[1]" stands for itself and "*" takes ".txt".
    EXPECT_EQ(EvalText("repr(sorted(app.GetFileList('data/?[1]*')))"), "['a[1].txt']");
    // A pattern that climbs out of the client folder lists nothing.
    EXPECT_EQ(EvalText("repr(app.GetFileList('../*'))"), "[]");
    // An existing file that is no image gives zeros, not an error.
    EXPECT_EQ(EvalText("repr(app.GetImageInfo('c.py'))"), "(0, 0, 0)");
}

TEST_F(AppModuleTest, LocaleAddrIsDecipheredAndItsLengthChecked)
{
    const std::array<DWORD, 4> key = chosen::GetLocaleAddrKey();
    // Writes a file as LoadLocaleAddr expects it: a four-byte length, lowest byte first, then the
    // text, all enciphered with TEA. The length is passed apart from the text so that a test can
    // make it lie.
    auto writeAddr = [&](const char* c_szName, DWORD dwLength, const std::string& text)
    {
        std::string plain(4 + text.size(), '\0');
        for (int i = 0; i < 4; ++i)
            plain[size_t(i)] = char((dwLength >> (8 * i)) & 0xFF);
        std::memcpy(plain.data() + 4, text.data(), text.size());
        // TEA works on blocks of 8 bytes, so the size is rounded up: 4 + 9 = 13 bytes of plain
        // text need a buffer of 16.
        std::string cipher((plain.size() + 7) & ~size_t(7), '\0');
        TEA_Encrypt(cipher.data(), plain.data(), key.data(), DWORD(plain.size()));
        WriteFile(c_szName, cipher);
    };
    writeAddr("addr.dat", 9, "127.0.0.1");
    // The length claims 400 bytes where the file holds 9 of text. Reading must stop at the check,
    // with None and a line in the error log.
    writeAddr("long.dat", 400, "127.0.0.1");
    EXPECT_EQ(EvalText("app.LoadLocaleAddr('addr.dat')"), "127.0.0.1");
    ExpectNone({"app.LoadLocaleAddr('long.dat')", "app.LoadLocaleAddr('none.dat')"});
    EXPECT_NE(ErrorLog().find("holds a length beyond its data"), std::string::npos);
}

TEST_F(AppModuleTest, CenterPositionKeepsTheScriptsY)
{
    Run("app.SetCenterPosition(1, 2, 3)");
    D3DXVECTOR3 v;
    m_app->GetCenterPosition(&v);
    // The y axis is turned over on the way in: the script's 2 is -2 here, while x and z pass
    // unchanged.
    EXPECT_EQ(v, D3DXVECTOR3(1.0f, -2.0f, 3.0f));
}

TEST_F(AppModuleTest, LogoOpenReturnsAfterTheMovie)
{
    ASSERT_TRUE(Create());
    // A movie that is missing still answers 1, so a start script goes on without it.
    EXPECT_EQ(EvalLong("app.OnLogoOpen('missing.mpg')"), 1);
    std::string error;
    ASSERT_TRUE(moviemaker::MakeMovie({moviemaker::EKind::Mpeg1, 64, 48, 5, 25, moviemaker::EPattern::Logo, 0.0f},
                                      "logo.mpg", &error))
        << error;
    const auto& c_rkRecorder = platform::d3d::HeadlessMachine().recorder;
    // Creating the window and the calls before may have presented or slept already, so only the
    // differences from here count.
    const size_t presents = c_rkRecorder.Count("Present");
    const DWORD dwSlept = m_dwSlept;
    EXPECT_EQ(EvalLong("app.OnLogoOpen('logo.mpg')"), 1);
    EXPECT_EQ(c_rkRecorder.Count("Present") - presents, 5u);
    // Five frames at 25 a second last 5 / 25 = 0.2 seconds, so the movie presents five times and
    // sleeps 200 ms within the one call. Nothing is left to update afterwards.
    EXPECT_EQ(m_dwSlept - dwSlept, 200u);
    EXPECT_EQ(EvalLong("app.OnLogoUpdate()"), 0);
    ExpectNone({"app.OnLogoRender()", "app.OnLogoClose()"});
}

// The page's window and the device's page mode are the process's, so it runs on its own.
class AppWebPageOwnProcess : public AppModuleTest
{
protected:
    // The software cursor is configured so that the switch to the hardware one, and the return
    // from it, can be seen.
    std::string ConfigText() const override { return "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nSOFTWARE_CURSOR 1\n"; }
    void SetUp() override
    {
        AppModuleTest::SetUp();
        // The browser is started once the base fixture stands, and TearDown undoes this in
        // reverse: the page, then the browser, then the application.
        WebBrowser_Startup(nullptr);
    }
    void TearDown() override
    {
        WebBrowser_Destroy();
        WebBrowser_Cleanup();
        AppModuleTest::TearDown();
    }
};

TEST_F(AppWebPageOwnProcess, ShowMoveHide)
{
    ASSERT_TRUE(Create());
    ASSERT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE);
    // Hiding with no page shown must leave the cursor mode alone.
    Run("app.HideWebPage()");
    EXPECT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE);

    Run("app.ShowWebPage('http://127.0.0.1/a', (10, 10, 210, 110))");
    EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 1);
    EXPECT_TRUE(CGraphicDevice::IsWebBrowserMode());
    EXPECT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_HARDWARE);
    // Showing a second address while a page is up keeps the page mode on, and one hide is enough
    // to end it.
    Run("app.ShowWebPage('http://127.0.0.1/b', (0, 0, 50, 50))");
    Run("app.MoveWebPage((20, 20, 220, 120))");
    EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 1);

    Run("app.HideWebPage()");
    EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 0);
    EXPECT_FALSE(CGraphicDevice::IsWebBrowserMode());
    EXPECT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE);

    // A window that cannot be made: logged, no page, the cursor as it was (no hide will come to give the configured
    // one back); the frame is presented whole, with nothing over the rectangle to leave it to.
    platform::FailNextWebBrowserEmbed(-3);
    Run("app.ShowWebPage('http://127.0.0.1/c', (0, 0, 50, 50))");
    EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 0);
    EXPECT_NE(ErrorLog().find("CREATE_WEBBROWSER_ERROR:"), std::string::npos);
    EXPECT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE);
    EXPECT_FALSE(CGraphicDevice::IsWebBrowserMode());
    const auto& c_rkRecorder = platform::d3d::HeadlessMachine().recorder;
    const size_t presents = c_rkRecorder.Count("Present");
    m_app->Process();
    EXPECT_EQ(c_rkRecorder.Count("Present") - presents, 1u);
}

// The libraries the first page brings (the toolkit's, here one opened just before) join the crash report's table as
// the page shows, and so do those opened while it is shown.
TEST_F(AppWebPageOwnProcess, LibrariesLoadedWithThePageAreNamedInTheCrashReport)
{
    ASSERT_TRUE(Create());
    const auto Open = [](const char* c_szPath)
    {
        void* pLibrary = dlopen(c_szPath, RTLD_NOW | RTLD_LOCAL);
        link_map* pMap = nullptr;
        // dlinfo gives the loader's own record of the library, with its name and addresses.
        EXPECT_TRUE(pLibrary && dlinfo(pLibrary, RTLD_DI_LINKMAP, &pMap) == 0) << dlerror();
        return pMap;
    };
    const link_map* pWithThePage = Open(VESK_TEST_MODULE);
    ASSERT_NE(pWithThePage, nullptr);
    // l_ld points at the library's dynamic section, an address inside its mapping, so looking it
    // up should give the library's name. It is still unknown here, as loading alone does not
    // refresh the table.
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(uintptr_t(pWithThePage->l_ld)), nullptr);
    Run("app.ShowWebPage('http://127.0.0.1/a', (10, 10, 210, 110))");
    const char* c_szName = crash::CHeldModuleTable().FindModuleName(uintptr_t(pWithThePage->l_ld));
    ASSERT_NE(c_szName, nullptr);
    EXPECT_STREQ(c_szName, pWithThePage->l_name);

    const link_map* pWhileShown = Open(VESK_TEST_MODULE_2);
    ASSERT_NE(pWhileShown, nullptr);
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(uintptr_t(pWhileShown->l_ld)), nullptr);
    // With the page up, one frame is enough to take in the new library.
    m_app->Process();
    c_szName = crash::CHeldModuleTable().FindModuleName(uintptr_t(pWhileShown->l_ld));
    ASSERT_NE(c_szName, nullptr);
    EXPECT_STREQ(c_szName, pWhileShown->l_name);
}

// Libraries opened after start-up by anything, with no page shown (the sound library's back ends, a toolkit's
// modules), join the crash report's table at the next frame, and leave it once closed.
using AppCrashTableOwnProcess = AppModuleTest;
TEST_F(AppCrashTableOwnProcess, LibrariesOpenedAfterStartUpAreNamedFromTheNextFrame)
{
    ASSERT_TRUE(Create());
    // A frame runs before the library is opened, so finding it later must come from a later
    // refresh and not from the first one.
    m_app->Process();
    void* pLibrary = dlopen(VESK_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    link_map* pMap = nullptr;
    ASSERT_TRUE(pLibrary && dlinfo(pLibrary, RTLD_DI_LINKMAP, &pMap) == 0) << dlerror();
    const auto address = uintptr_t(pMap->l_ld);
    // The name and address are copied, because the loader's record goes away with the library at
    // dlclose.
    const std::string strName = pMap->l_name;
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(address), nullptr);
    m_app->Process();
    const char* c_szName = crash::CHeldModuleTable().FindModuleName(address);
    ASSERT_NE(c_szName, nullptr);
    EXPECT_EQ(c_szName, strName);
    ASSERT_EQ(dlclose(pLibrary), 0);
    // The table is brought up to date by the frame, so the closed library's address is looked up
    // only after it.
    m_app->Process();
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(address), nullptr);
}

// An address the page refuses is named in the error log and shows nothing: no page mode, no hole in the frame, the
// cursor as it was.
TEST_F(AppWebPageOwnProcess, RefusedAddressLeavesThePageModeOff)
{
    ASSERT_TRUE(Create());
    // Each address is paired with the scheme the log should quote. "news" has no colon and so no
    // scheme, which is logged as an empty pair of quotes.
    for (const auto& [c_szURL, c_szScheme] : {std::pair{"javascript:alert(1)", "\"javascript\""},
                                              std::pair{"data:text/html,x", "\"data\""}, std::pair{"news", "\"\""}})
    {
        Run((std::string("app.ShowWebPage('") + c_szURL + "', (10, 10, 210, 110))").c_str());
        EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 0) << c_szURL;
        EXPECT_FALSE(CGraphicDevice::IsWebBrowserMode()) << c_szURL;
        EXPECT_EQ(m_app->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE) << c_szURL;
        EXPECT_NE(ErrorLog().find(std::string("refuses the address scheme ") + c_szScheme), std::string::npos)
            << ErrorLog();
    }
    // The refusals leave nothing behind that would keep a valid address from being shown.
    Run("app.ShowWebPage('http://127.0.0.1/a', (10, 10, 210, 110))");
    EXPECT_EQ(EvalLong("app.IsWebPageMode()"), 1);
}
} // namespace
