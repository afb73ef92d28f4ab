/*
 * Drives the systemSetting Python module with script snippets and checks the answers both in
 * Python and on the CPythonSystem object behind it. The fixture creates that object before scripts
 * call the module, which reaches it without being given a pointer. Window positions, configuration
 * and volumes go in through script setters and come back through getters, the C++ object or files
 * on disk.
 */
#include "foundation/config/PythonSystem.h"
#include "foundation/config/SystemServices.h"
#include "foundation/config/SystemSettingModule.h"
#include "tests/foundation/PythonFixture.h"

#include <gmock/gmock.h>

namespace
{
using python::PyObjectPtr;

// It is not passed to the system anywhere: constructing it is enough for the shadow level setter
// to reach it.
struct SBackground : ISystemBackground
{
    MOCK_METHOD(bool, RefreshShadowLevel, (), (override));
};

class SystemSettingTest : public testsupport::PythonTest
{
protected:
    static void SetUpTestSuite()
    {
        // The module registration outlives a suite, so it is done only if nothing has registered
        // the module yet.
        if (!python::IsModuleRegistered("systemSetting"))
            initsystemSetting();
    }
    void SetUp() override
    {
        PythonTest::SetUp();
        // The system must exist before a script calls the module, whose functions act on the
        // current instance.
        m_system = std::make_unique<CPythonSystem>();
        ASSERT_TRUE(launcher.RunLine("import systemSetting as s"));
    }
    void TearDown() override
    {
        // The system can still refer to a script handler, so it goes before the Python side is
        // torn down.
        m_system.reset();
        PythonTest::TearDown();
    }

    std::unique_ptr<CPythonSystem> m_system;
};

TEST_F(SystemSettingTest, EveryFunctionAndConstantIsThere)
{
    const char* c_aszFunctions[] = {
        "GetWidth",
        "GetHeight",
        "SetInterfaceHandler",
        "DestroyInterfaceHandler",
        "ReserveResource",
        "isInterfaceConfig",
        "SaveWindowStatus",
        "GetWindowStatus",
        "GetResolutionCount",
        "GetFrequencyCount",
        "GetCurrentResolution",
        "GetResolution",
        "GetFrequency",
        "ApplyConfig",
        "SetConfig",
        "SaveConfig",
        "GetConfig",
        "SetSaveID",
        "isSaveID",
        "GetSaveID",
        "GetMusicVolume",
        "GetSoundVolume",
        "SetMusicVolume",
        "SetSoundVolumef",
        "IsSoftwareCursor",
        "SetViewChatFlag",
        "IsViewChat",
        "SetAlwaysShowNameFlag",
        "IsAlwaysShowName",
        "SetShowDamageFlag",
        "IsShowDamage",
        "SetShowSalesTextFlag",
        "IsShowSalesText",
        "GetShadowLevel",
        "SetShadowLevel",
    };
    for (const char* c_szName : c_aszFunctions)
        EXPECT_EQ(EvalLong((std::string("callable(s.") + c_szName + ")").c_str()), 1) << c_szName;
    // The loop above finds missing functions; this count also catches an extra one that the list
    // does not name.
    EXPECT_EQ(EvalLong("len([n for n in dir(s) if callable(getattr(s, n))])"), 35);

    const char* c_aszWindows[] = {"WINDOW_STATUS",  "WINDOW_INVENTORY", "WINDOW_ABILITY", "WINDOW_SOCIETY",
                                  "WINDOW_JOURNAL", "WINDOW_COMMAND",   "WINDOW_QUICK",   "WINDOW_GAUGE",
                                  "WINDOW_MINIMAP", "WINDOW_CHAT"};
    // The constants are the window indices 0 to 9 in this order, so scripts can loop over plain
    // numbers.
    for (long i = 0; i < 10; ++i)
        EXPECT_EQ(EvalLong((std::string("s.") + c_aszWindows[i]).c_str()), i);
}

TEST_F(SystemSettingTest, AnArgumentThatCannotBeReadGivesNoneWithoutAnError)
{
    // Missing arguments, wrong types and window indices outside 0 to 9 are treated alike: the call
    // returns None and leaves no exception to stop the script.
    ExpectNone({"s.SaveWindowStatus(1, 2)", "s.GetWindowStatus('x')", "s.GetFrequencyCount()", "s.GetResolution(None)",
                "s.GetFrequency(0)", "s.SetConfig(1, 2, 3)", "s.SetSaveID(1)", "s.SetSaveID('1', 'id')",
                "s.SetMusicVolume('loud')", "s.SetSoundVolumef()", "s.SetViewChatFlag()", "s.SetShadowLevel([])",
                "s.SetInterfaceHandler()", "s.GetWindowStatus(10)", "s.GetWindowStatus(-1)"});
}

TEST_F(SystemSettingTest, SetConfigTakesNineIntegers)
{
    // The three modes form two resolutions: index 0 is 800x600 at 60, and index 1 is 1280x1024
    // with rates 60 at index 0 and 85 at index 1.
    m_system->AddDisplayMode(800, 600, 16, 60);
    m_system->AddDisplayMode(1280, 1024, 32, 60);
    m_system->AddDisplayMode(1280, 1024, 32, 85);

    // A resolution or rate that is not listed changes nothing.
    ASSERT_TRUE(launcher.RunLine("s.SetConfig(2, 0, 1, 0, 0, 1, 1, 1, 1)\ns.SetConfig(1, 2, 1, 0, 0, 1, 1, 1, 1)"));
    // Still the default width: the first call named resolution 2 and the second named rate 2, and
    // both are one past the end.
    EXPECT_EQ(m_system->GetWidth(), 1024u);

    // The first two numbers are indices into the mode list. The 99 has no counterpart in what
    // GetConfig returns, and the music value 255 is stored as -1.0, which is 255 read as a signed
    // byte.
    ASSERT_TRUE(launcher.RunLine("s.SetConfig(1, 1, 1, 99, 0, 255, 2, 4, 1)"));
    const CPythonSystem::SConfig& c = m_system->GetConfig();
    EXPECT_EQ(std::tuple(c.dwWidth, c.dwHeight, c.dwBPP, c.dwFrequency), std::tuple(1280u, 1024u, 32u, 85u));
    EXPECT_TRUE(c.bSoftwareCursor);
    EXPECT_FALSE(c.bObjectCulling);
    EXPECT_EQ(c.fMusicVolume, -1.0f);
    EXPECT_EQ(c.bySoundVolume, 2);
    EXPECT_EQ(c.iGamma, 4);
    EXPECT_EQ(c.iDistance, 1);

    // The stored size and rate are turned back into list indices, so eight values come back for
    // the nine passed in.
    EXPECT_EQ(EvalLong("s.GetConfig() == (1, 1, 1, 0, -1.0, 2, 4, 1)"), 1);
    EXPECT_EQ(EvalLong("s.GetCurrentResolution() == (1280, 1024, 32)"), 1);
    EXPECT_EQ(EvalLong("s.GetResolution(0) == (800, 600, 16)"), 1);
    // An index past the end gives zeros, unlike an unreadable argument, which gives None.
    EXPECT_EQ(EvalLong("s.GetResolution(2) == (0, 0, 0)"), 1);
    EXPECT_EQ(EvalLong("s.GetFrequency(1, 1)"), 85);
    EXPECT_EQ(EvalLong("s.GetFrequency(s.GetResolutionCount(), 0)"), 0);
    EXPECT_EQ(EvalLong("s.GetFrequencyCount(1)"), 2);
}

TEST_F(SystemSettingTest, SettersAndGetters)
{
    ASSERT_TRUE(launcher.RunLine("s.SetSaveID(0, 'nobody')\n"
                                 "s.SetViewChatFlag(2)\ns.SetShowDamageFlag(0)\ns.SetAlwaysShowNameFlag(1)\n"
                                 "s.SetMusicVolume(1)\ns.SetSoundVolumef(0.5)\ns.SetSaveID(1, 'player')\n"
                                 "s.SaveWindowStatus(s.WINDOW_CHAT, 1, -2, 3, -4, 5)"));
    EXPECT_EQ(EvalLong("s.isSaveID()"), 1);
    EXPECT_EQ(EvalText("s.GetSaveID()"), "player");
    // The flag was set to 2, and only 1 switches it on.
    EXPECT_EQ(EvalLong("s.IsViewChat()"), 0);
    EXPECT_EQ(EvalLong("s.IsShowDamage()"), 0);
    EXPECT_EQ(EvalLong("s.IsAlwaysShowName()"), 1);
    EXPECT_EQ(EvalLong("s.IsShowSalesText()"), 1);
    EXPECT_EQ(EvalLong("s.IsSoftwareCursor()"), 0);
    EXPECT_EQ(EvalLong("s.GetMusicVolume() == 1.0"), 1);
    // The volume is kept as a grade out of 5: 0.5 * 5 = 2.5 is cut to 2.
    EXPECT_EQ(EvalLong("s.GetSoundVolume()"), 2);
    EXPECT_EQ(EvalLong("s.GetWindowStatus(s.WINDOW_CHAT) == (1, -2, 3, -4, 5)"), 1);
    // Both defaults are checked in one integer, 10240768.
    EXPECT_EQ(EvalLong("s.GetWidth() * 10000 + s.GetHeight()"), 1024 * 10000 + 768);
    EXPECT_EQ(EvalLong("s.isInterfaceConfig()"), 0);
    EXPECT_EQ(EvalLong("s.SaveConfig()"), 1);
    EXPECT_TRUE(std::filesystem::exists("tesra2.cfg"));
    ExpectNone({"s.ReserveResource()", "s.ApplyConfig()"});
}

TEST_F(SystemSettingTest, ShadowLevelIsCappedAndZeroIsIgnored)
{
    ::testing::StrictMock<SBackground> background;
    // The single refresh belongs to level 9. A second one, from 0 or -3, would exceed WillOnce and
    // fail the test.
    EXPECT_CALL(background, RefreshShadowLevel()).WillOnce(::testing::Return(true));
    ASSERT_TRUE(launcher.RunLine("s.SetShadowLevel(9)"));
    EXPECT_EQ(EvalLong("s.GetShadowLevel()"), 5);
    ASSERT_TRUE(launcher.RunLine("s.SetShadowLevel(0)\ns.SetShadowLevel(-3)"));
    EXPECT_EQ(m_system->GetShadowLevel(), 5);
}

TEST_F(SystemSettingTest, TheHandlerStoresItsWindowsBeforeTheBlockIsWritten)
{
    ASSERT_TRUE(launcher.RunLine("class Handler:\n"
                                 "    def OnSaveInterfaceStatus(self):\n"
                                 "        for i in range(10):\n"
                                 "            s.SaveWindowStatus(i, i * 10, i * 10 + 1, i * 10 + 2, i * 10 + 3, "
                                 "-(i * 10 + 4))\n"
                                 "s.SetInterfaceHandler(Handler())\n"));
    // The hook runs first and fills the records, so window 1 holds 10, 11, 12, 13 and -14 when the
    // file is written.
    m_system->SaveInterfaceStatus();
    EXPECT_EQ(testsupport::ReadFile("interface.cfg"), testsupport::ReadFile(VESK_TEST_DATA "/app/interface.cfg"));
}

TEST_F(SystemSettingTest, NoHandlerMeansNoFileAndAFailedWriteIsLogged)
{
    m_system->SaveInterfaceStatus();
    ASSERT_TRUE(launcher.RunLine("s.SetInterfaceHandler(object())\ns.DestroyInterfaceHandler()"));
    m_system->SaveInterfaceStatus();
    // Neither save may write: the first had no handler yet, and the second came after the handler
    // was destroyed.
    EXPECT_FALSE(std::filesystem::exists("interface.cfg"));

    // A handler without the hook: the block is still written.
    ASSERT_TRUE(launcher.RunLine("s.SetInterfaceHandler(object())"));
    // A directory under the same name makes opening the file for writing fail.
    std::filesystem::create_directory("interface.cfg");
    m_system->SaveInterfaceStatus();
    EXPECT_NE(ErrorLog().find("Cannot open interface.cfg"), std::string::npos);
    // The absent hook must not leave a Python error pending, as it would surface in a later,
    // unrelated call.
    EXPECT_FALSE(PyErr_Occurred());
}
} // namespace
