#include "foundation/config/PythonSystem.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/ChildRun.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace
{
using SConfig = CPythonSystem::SConfig;

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override { g_iPreLoadingDelayTime = 20; }
    void TearDown() override
    {
        g_iPreLoadingDelayTime = 20;
        platform::SetWindowSystem(nullptr);
        platform::ResetWindows();
    }

    static SConfig Read(const std::string& text)
    {
        CPythonSystem system;
        SConfig config = system.GetConfig();
        CPythonSystem::ReadConfigText(text, &config);
        return config;
    }

    static size_t CountOf(const std::string& c_rText, const std::string& c_rPart)
    {
        size_t n = 0;
        for (size_t at = c_rText.find(c_rPart); at != std::string::npos; at = c_rText.find(c_rPart, at + 1))
            ++n;
        return n;
    }

    testsupport::TempDir m_dir;
};

TEST_F(ConfigFileTest, MusicVolumeIsAFractionOrAnOldGrade)
{
    const std::pair<const char*, float> cases[] = {
        {"music_volume 3\n", 0.398107f},
        {"MUSIC_VOLUME 0.500\n", 0.5f},
        {"MUSIC_VOLUME 0\n", 0.0f},
        {"MUSIC_VOLUME 5\n", 1.0f},
        {"MUSIC_VOLUME 1\n", 0.158489f},
        {"MUSIC_VOLUME .25x\n", 0.25f},
        {"MUSIC_VOLUME abc\n", 0.0f},
        // Too small for a float, however written: silence.
        {"MUSIC_VOLUME 0.1e-50\n", 0.0f},
        {"MUSIC_VOLUME 0.7e-45\n", 0.0f},
        {"MUSIC_VOLUME 0.000000000000000000000000000000000000000000000000001\n", 0.0f},
        {"MUSIC_VOLUME 1000.e-9999999999999\n", 0.0f},
        {"MUSIC_VOLUME -0.1e-50\n", 0.0f},
        // Past the range of 0 to 1 (an old grade above 5, a fraction above 1, a negative or endless value, no
        // number at all): the default, full volume.
        {"MUSIC_VOLUME 9\n", 1.0f},
        {"MUSIC_VOLUME 1.500\n", 1.0f},
        {"MUSIC_VOLUME -0.5\n", 1.0f},
        {"MUSIC_VOLUME 1e99.\n", 1.0f},
        {"MUSIC_VOLUME 0.001e42\n", 1.0f},
        {"MUSIC_VOLUME 10000000000000000000000000000000000000000.5\n", 1.0f},
        {"MUSIC_VOLUME nan.\n", 1.0f},
    };
    for (const auto& [text, volume] : cases)
        EXPECT_NEAR(Read(text).fMusicVolume, volume, 1e-5f) << text;
}

TEST_F(ConfigFileTest, FlagsAndNumbersFollowTheirOwnRules)
{
    const SConfig c = Read("WINDOWED 2\nSOFTWARE_CURSOR 2\nOBJECT_CULLING 0\nVIEW_CHAT 7\nVOICE_VOLUME 3\n"
                           "width 800x\nHEIGHT 600\nSOFTWARE_TILING 258\nUNKNOWN 5\nSHADOW_LEVEL 99999999999\n");
    EXPECT_FALSE(c.bWindowed);
    EXPECT_TRUE(c.bSoftwareCursor);
    EXPECT_FALSE(c.bObjectCulling);
    EXPECT_FALSE(c.bViewChat);
    EXPECT_EQ(c.bySoundVolume, 3);
    EXPECT_EQ(c.dwWidth, 800u);
    EXPECT_EQ(c.dwHeight, 600u);
    EXPECT_EQ(c.bySoftwareTiling, 2);
    EXPECT_EQ(c.iShadowLevel, 2147483647);

    EXPECT_TRUE(Read("WINDOWED 1\n").bWindowed);
    EXPECT_TRUE(Read("NO_SOUND_CARD 1\n").bNoSoundCard);
}

// A value no screen or sound output has would be kept and written back at exit, failing every later start: each
// takes its setting's default, with one line naming the setting and the value as written.
TEST_F(ConfigFileTest, AValueOutsideItsRangeTakesTheDefaultWithALine)
{
    struct SCase
    {
        const char* c_szText;
        const char* c_szLine;
        DWORD dwWidth = 1024, dwHeight = 768;
        int iSoundVolume = 5;
        float fMusicVolume = 1.0f;
    };
    const SCase c_aCases[] = {
        {"HEIGHT -5\n", "tesra2.cfg: HEIGHT -5 is outside 480 to 16384; the default 768 is used"},
        {"HEIGHT 99999999\n", "tesra2.cfg: HEIGHT 99999999 is outside"},
        {"WIDTH 20000\nHEIGHT 600\n", "tesra2.cfg: WIDTH 20000 is outside 640 to 16384; the default 1024 is used", 1024,
         600},
        {"WIDTH 800\nHEIGHT -768\n", "tesra2.cfg: HEIGHT -768 is outside", 800, 768},
        {"WIDTH 639\n", "tesra2.cfg: WIDTH 639 is outside"},
        {"WIDTH abc\n", "tesra2.cfg: WIDTH abc is outside"},
        // The key without a value on the first line reads as 0.
        {"WIDTH\n", "tesra2.cfg: WIDTH (no value) is outside"},
        {"VOICE_VOLUME -3\n", "tesra2.cfg: VOICE_VOLUME -3 is outside 0 to 5; the default 5 is used"},
        {"VOICE_VOLUME 261\n", "tesra2.cfg: VOICE_VOLUME 261 is outside"},
        {"MUSIC_VOLUME -0.5\n", "tesra2.cfg: MUSIC_VOLUME -0.5 is outside 0 to 1; the default 1.000 is used"},
        // The edges of each range are kept.
        {"WIDTH 640\nHEIGHT 16384\nVOICE_VOLUME 0\nMUSIC_VOLUME 0\n", nullptr, 640, 16384, 0, 0.0f},
        {"WIDTH 16384\nHEIGHT 480\nVOICE_VOLUME 5\nMUSIC_VOLUME 1.0\n", nullptr, 16384, 480, 5, 1.0f},
        // Too small for a float is silence, no value out of range; too large and no number at all are.
        {"MUSIC_VOLUME 0.1e-50\n", nullptr, 1024, 768, 5, 0.0f},
        {"MUSIC_VOLUME 0.1e50\n", "tesra2.cfg: MUSIC_VOLUME 0.1e50 is outside 0 to 1"},
        {"MUSIC_VOLUME nan.\n", "tesra2.cfg: MUSIC_VOLUME nan. is outside 0 to 1"},
    };
    for (const SCase& c : c_aCases)
    {
        CPythonSystem system;
        SConfig config = system.GetConfig();
        const CPythonSystem::SReadReport report = CPythonSystem::ReadConfigText(c.c_szText, &config);
        EXPECT_EQ(config.dwWidth, c.dwWidth) << c.c_szText;
        EXPECT_EQ(config.dwHeight, c.dwHeight) << c.c_szText;
        EXPECT_EQ(config.bySoundVolume, c.iSoundVolume) << c.c_szText;
        EXPECT_EQ(config.fMusicVolume, c.fMusicVolume) << c.c_szText;
        if (!c.c_szLine)
        {
            EXPECT_TRUE(report.badValues.empty()) << c.c_szText << report.badValues[0];
            continue;
        }
        ASSERT_EQ(report.badValues.size(), 1u) << c.c_szText;
        EXPECT_EQ(report.badValues[0].rfind(c.c_szLine, 0), 0u) << report.badValues[0];
    }
}

// Not one setting in it: the file is set aside under its own name and ".bad", so the person's file is neither
// taken for settings nor lost when the client writes its own at exit.
TEST_F(ConfigFileTest, AFileWithoutOneReadableSettingIsKeptAsideAndTheDefaultsStand)
{
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    for (const std::string& c_rText : {noise, std::string("not a settings file\n")})
    {
        testsupport::WriteFile("tesra2.cfg", c_rText);
        std::filesystem::remove("tesra2.cfg.bad");
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), 1024u);
        EXPECT_FALSE(std::filesystem::exists("tesra2.cfg"));
        EXPECT_EQ(testsupport::ReadFile("tesra2.cfg.bad"), c_rText);
    }
    // An empty file or one of blanks is no settings and nothing to keep.
    for (const char* c_szText : {"", " \r\n\t\n"})
    {
        testsupport::WriteFile("tesra2.cfg", c_szText);
        std::filesystem::remove("tesra2.cfg.bad");
        CPythonSystem system;
        EXPECT_TRUE(std::filesystem::exists("tesra2.cfg"));
        EXPECT_FALSE(std::filesystem::exists("tesra2.cfg.bad"));
    }
}

// A second file that cannot be read is kept beside the first, and the line names where: the earlier one was the
// person's too. Once every name is taken the file is not kept, and the line says so.
TEST_F(ConfigFileTest, ASecondUnreadableFileIsKeptBesideTheFirst)
{
    testsupport::SyserrCapture capture;
    const std::string c_aTexts[] = {"first unreadable\n", "second unreadable\n", "third unreadable\n"};
    for (const std::string& c_rText : c_aTexts)
    {
        testsupport::WriteFile("tesra2.cfg", c_rText);
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), 1024u);
        EXPECT_FALSE(std::filesystem::exists("tesra2.cfg"));
    }
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg.bad"), c_aTexts[0]);
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg.bad.2"), c_aTexts[1]);
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg.bad.3"), c_aTexts[2]);
    EXPECT_TRUE(capture.Has("tesra2.cfg holds no setting that can be read: kept as tesra2.cfg.bad; the defaults"));
    EXPECT_TRUE(capture.Has("kept as tesra2.cfg.bad.3 (tesra2.cfg.bad holds an earlier one); the defaults are used"))
        << capture.Text();

    for (int i = 4; i <= 99; ++i)
        testsupport::WriteFile("tesra2.cfg.bad." + std::to_string(i), "taken\n");
    testsupport::WriteFile("tesra2.cfg", "one too many\n");
    {
        CPythonSystem system;
    }
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg"), "one too many\n");
    EXPECT_TRUE(capture.Has("tesra2.cfg.bad to tesra2.cfg.bad.99 hold earlier ones, so it is not kept and is "
                            "replaced at exit"))
        << capture.Text();
}

// An old editor ends its lines with CR alone: each is a line, as LF and CR LF are, mixed in one file too, and
// every setting is read and written back at exit.
TEST_F(ConfigFileTest, ACarriageReturnAloneEndsALine)
{
    for (const char* c_szEnd : {"\r", "\n", "\r\n"})
    {
        const std::string end = c_szEnd;
        const SConfig c = Read("WIDTH 800" + end + "HEIGHT 600" + end + end + "GAMMA 1" + end + "SAVE_ID abc" + end);
        EXPECT_EQ(c.dwWidth, 800u) << testing::PrintToString(end);
        EXPECT_EQ(c.dwHeight, 600u) << testing::PrintToString(end);
        EXPECT_EQ(c.iGamma, 1) << testing::PrintToString(end);
        EXPECT_STREQ(c.szSaveID, "abc") << testing::PrintToString(end);
    }
    const SConfig mixed = Read("WIDTH 800\r\nHEIGHT 600\rGAMMA 1\nBPP 16\r\r\nVISIBILITY 1");
    EXPECT_EQ(mixed.dwHeight, 600u);
    EXPECT_EQ(mixed.iGamma, 1);
    EXPECT_EQ(mixed.dwBPP, 16u);
    EXPECT_EQ(mixed.iDistance, 1);

    testsupport::WriteFile("tesra2.cfg", "WIDTH\t800\rHEIGHT\t600\rWINDOWED\t1\rSHADOW_LEVEL\t1\r");
    {
        CPythonSystem system;
        EXPECT_EQ(system.GetHeight(), 600u);
        EXPECT_TRUE(system.IsWindowed());
        ASSERT_TRUE(system.SaveConfig());
    }
    EXPECT_FALSE(std::filesystem::exists("tesra2.cfg.bad"));
    const std::string written = testsupport::ReadFile("tesra2.cfg");
    for (const char* c_szLine :
         {"WIDTH\t\t\t\t\t\t800\r\n", "HEIGHT\t\t\t\t\t\t600\r\n", "WINDOWED\t\t\t\t1\r\n", "SHADOW_LEVEL\t\t\t1\r\n"})
        EXPECT_NE(written.find(c_szLine), std::string::npos) << c_szLine << "\n" << written;
}

// A Ctrl-Z ends nothing: it is white space, on a line of its own, after a value or before a key (a line appended to
// an old editor's file), and the settings below it are read. A file of nothing else is no settings file and is kept
// aside.
TEST_F(ConfigFileTest, SettingsAfterACtrlZAreRead)
{
    for (const char* c_szMiddle : {"\r\n\x1A\r\n", "\r\n\x1A\x1A\n\x1A\r\n", "\x1A\r\n", "\r\n\x1A", "\r\n\x1A\t\x1A"})
    {
        const std::string c_strText =
            std::string("GAMMA 1") + c_szMiddle + "WINDOWED 1\r\nSHADOW_LEVEL 2\r\nMUSIC_VOLUME 0.250\r\n";
        const SConfig c = Read(c_strText);
        EXPECT_EQ(c.iGamma, 1) << testing::PrintToString(c_strText);
        EXPECT_TRUE(c.bWindowed) << testing::PrintToString(c_strText);
        EXPECT_EQ(c.iShadowLevel, 2) << testing::PrintToString(c_strText);
        EXPECT_EQ(c.fMusicVolume, 0.25f) << testing::PrintToString(c_strText);
    }
    EXPECT_STREQ(Read("SAVE_ID abc\x1A\r\n").szSaveID, "abc");

    testsupport::WriteFile("tesra2.cfg", "\x1A\r\n\x1A");
    {
        CPythonSystem system;
        EXPECT_FALSE(std::filesystem::exists("tesra2.cfg"));
        EXPECT_EQ(testsupport::ReadFile("tesra2.cfg.bad"), "\x1A\r\n\x1A");
    }
    // echo "WINDOWED 1" >> tesra2.cfg after an old editor's Ctrl-Z.
    testsupport::WriteFile("tesra2.cfg", "WIDTH\t800\r\n\x1AWINDOWED 1\n");
    CPythonSystem system;
    EXPECT_EQ(system.GetWidth(), 800u);
    EXPECT_TRUE(system.IsWindowed());
}

// An editor that saves with a UTF-8 byte-order mark puts it before the first key, which is still read.
TEST_F(ConfigFileTest, AByteOrderMarkBeforeTheFirstKeyIsSkipped)
{
    testsupport::WriteFile("tesra2.cfg", "\xEF\xBB\xBFWIDTH\t800\r\nHEIGHT\t600\r\n");
    {
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), 800u);
        EXPECT_EQ(system.GetHeight(), 600u);
        ASSERT_TRUE(system.SaveConfig());
    }
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg").rfind("WIDTH\t\t\t\t\t\t800\r\n", 0), 0u);
}

// The client's own file ends in a blank line: what a person appends (echo "WINDOWED 1" >> tesra2.cfg) comes below
// it, and is read, and written back.
TEST_F(ConfigFileTest, SettingsBelowABlankLineAreRead)
{
    for (const char* c_szBlank : {"\n", "   \t\r\n", "\r\n"})
    {
        const SConfig c = Read(std::string("GAMMA 1\r\n") + c_szBlank + "BPP 16\r\nVISIBILITY 1\r\n");
        EXPECT_EQ(c.iGamma, 1);
        EXPECT_EQ(c.dwBPP, 16u);
        EXPECT_EQ(c.iDistance, 1);
    }
    EXPECT_EQ(Read("\nWIDTH 800\n").dwWidth, 800u);

    {
        CPythonSystem system;
        ASSERT_TRUE(system.SaveConfig());
    }
    const std::string written = testsupport::ReadFile("tesra2.cfg");
    ASSERT_EQ(written.substr(written.size() - 4), "\r\n\r\n");
    testsupport::WriteFile("tesra2.cfg", written + "WINDOWED 1\n");
    CPythonSystem system;
    EXPECT_TRUE(system.IsWindowed());
    ASSERT_TRUE(system.SaveConfig());
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WINDOWED\t\t\t\t1\r\n"), std::string::npos);
}

TEST_F(ConfigFileTest, AKeyWithoutValueTakesTheValueOfTheLineBefore)
{
    const SConfig c = Read("GAMMA 4\nVISIBILITY\nSAVE_ID\n");
    EXPECT_EQ(c.iDistance, 4);
    EXPECT_STREQ(c.szSaveID, "4");
    EXPECT_EQ(Read("GAMMA\nBPP 16\n").iGamma, 0);
}

TEST_F(ConfigFileTest, SaveIDKeepsNineteenCharacters)
{
    const SConfig c = Read("SAVE_ID abcdefghijklmnopqrstuvwxy\n");
    EXPECT_STREQ(c.szSaveID, "abcdefghijklmnopqrs");
}

TEST_F(ConfigFileTest, LongLinesAreReadInPiecesOf255Characters)
{
    // The rest of an over-long line is read as a line of its own.
    const SConfig c = Read("COMMENT " + std::string(247, 'x') + "GAMMA 2\n");
    EXPECT_EQ(c.iGamma, 2);
}

TEST_F(ConfigFileTest, DefaultSaveMatchesTheGoldenFile)
{
    CPythonSystem system;
    ASSERT_TRUE(system.SaveConfig());
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg"), testsupport::ReadFile(VESK_TEST_DATA "/app/tesra2_default.cfg"));
}

TEST_F(ConfigFileTest, EveryWrittenValueSurvivesARoundTrip)
{
    SConfig saved;
    {
        CPythonSystem system;
        SConfig c = system.GetConfig();
        c.dwWidth = 1280;
        c.dwHeight = 1024;
        c.dwBPP = 16;
        c.dwFrequency = 75;
        c.bSoftwareCursor = true;
        c.bObjectCulling = false;
        c.iDistance = 1;
        c.iShadowLevel = 5;
        c.fMusicVolume = 0.123456f;
        c.bySoundVolume = 2;
        c.iGamma = 0;
        c.isSaveID = 1;
        std::snprintf(c.szSaveID, sizeof(c.szSaveID), "%s", "player\r\nWIDTH\t1");
        c.bWindowed = true;
        c.bDecompressedTexture = true;
        c.bNoSoundCard = true;
        c.bUseDefaultIME = true;
        c.bySoftwareTiling = 2;
        c.bViewChat = false;
        c.bAlwaysShowName = false;
        c.bShowDamage = false;
        c.bShowSalesText = false;
        system.SetConfig(c);
        g_iPreLoadingDelayTime = 7;
        ASSERT_TRUE(system.SaveConfig());
        saved = c;
    }
    platform::SetScreenSize(1920, 1080);
    g_iPreLoadingDelayTime = 20;
    CPythonSystem system;
    const SConfig& c = system.GetConfig();
    EXPECT_EQ(c.dwWidth, saved.dwWidth);
    EXPECT_EQ(c.dwHeight, saved.dwHeight);
    EXPECT_EQ(c.dwBPP, saved.dwBPP);
    EXPECT_EQ(c.dwFrequency, saved.dwFrequency);
    EXPECT_EQ(c.bSoftwareCursor, saved.bSoftwareCursor);
    EXPECT_EQ(c.bObjectCulling, saved.bObjectCulling);
    EXPECT_EQ(c.iDistance, saved.iDistance);
    EXPECT_EQ(c.iShadowLevel, saved.iShadowLevel);
    EXPECT_EQ(c.fMusicVolume, 0.123f);
    EXPECT_EQ(c.bySoundVolume, saved.bySoundVolume);
    EXPECT_EQ(c.iGamma, saved.iGamma);
    EXPECT_EQ(c.isSaveID, saved.isSaveID);
    // Line breaks and tabs in the id are not written, so it stays on its line.
    EXPECT_STREQ(c.szSaveID, "playerWIDTH1");
    EXPECT_EQ(c.bWindowed, saved.bWindowed);
    EXPECT_EQ(c.bDecompressedTexture, saved.bDecompressedTexture);
    EXPECT_EQ(c.bNoSoundCard, saved.bNoSoundCard);
    EXPECT_EQ(c.bUseDefaultIME, saved.bUseDefaultIME);
    EXPECT_EQ(c.bySoftwareTiling, saved.bySoftwareTiling);
    EXPECT_EQ(c.bViewChat, saved.bViewChat);
    EXPECT_EQ(c.bAlwaysShowName, saved.bAlwaysShowName);
    EXPECT_EQ(c.bShowDamage, saved.bShowDamage);
    EXPECT_EQ(c.bShowSalesText, saved.bShowSalesText);
    EXPECT_EQ(g_iPreLoadingDelayTime, 7);
}

// A desktop that shows nothing: the settings see one is there.
class CStandInDesktop final : public platform::IWindowSystem
{
public:
    bool OnCreateWindow(HWND, const char*) override { return true; }
    void OnDestroyWindow(HWND) override {}
    void OnShowWindow(HWND, bool, bool) override {}
    void OnPlaceWindow(HWND, const RECT&) override {}
    void OnSetCursorPos(HWND, POINT) override {}
    bool Poll(bool) override { return false; }
    bool DeliversText() const override { return true; }
};

// On a desktop, a window larger than it holds keeps its frame (3 pixels at the sides and below, 26 above) on the
// screen, and the size used is told in one line; one that fits, or full screen (the display's mode), is left as it is.
// Off screen there is no desktop and no frame: any size stands, untold.
TEST_F(ConfigFileTest, AWindowedSizeIsKeptWithinTheDesktopAndTold)
{
    platform::SetScreenSize(1280, 720);
    for (const DWORD c_dwHeight : {1024u, 720u})
    {
        testsupport::SyserrCapture capture;
        testsupport::WriteFile("tesra2.cfg", "WIDTH 1280\nHEIGHT " + std::to_string(c_dwHeight) + "\nWINDOWED 1\n");
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), 1280u);
        EXPECT_EQ(system.GetHeight(), c_dwHeight);
        EXPECT_EQ(capture.Text().find("tesra2.cfg"), std::string::npos) << capture.Text();
    }
    platform::SetWindowSystem(std::make_unique<CStandInDesktop>());
    struct
    {
        const char* c_szText;
        DWORD dwWidth, dwHeight;
        const char* c_szLine; // null: nothing told
    } const c_aCases[] = {
        {"WIDTH 1280\nHEIGHT 1024\nWINDOWED 1\n", 1274, 691,
         "tesra2.cfg: WIDTH 1280 HEIGHT 1024: a window that large does not fit on the desktop; 1274 x 691 is used"},
        {"WIDTH 16384\nHEIGHT 16384\nWINDOWED 1\n", 1274, 691, "1274 x 691 is used"},
        {"WIDTH 1000\nHEIGHT 700\nWINDOWED 1\n", 1000, 691, "1000 x 691 is used"},
        {"WIDTH 1274\nHEIGHT 691\nWINDOWED 1\n", 1274, 691, nullptr},
        {"WIDTH 1280\nHEIGHT 1024\n", 1280, 1024, nullptr},
    };
    for (const auto& c : c_aCases)
    {
        testsupport::SyserrCapture capture;
        testsupport::WriteFile("tesra2.cfg", c.c_szText);
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), c.dwWidth) << c.c_szText;
        EXPECT_EQ(system.GetHeight(), c.dwHeight) << c.c_szText;
        const std::string c_strErrors = capture.Text();
        if (c.c_szLine)
            EXPECT_EQ(CountOf(c_strErrors, c.c_szLine), 1u) << c.c_szText << c_strErrors;
        else
            EXPECT_EQ(c_strErrors.find("tesra2.cfg"), std::string::npos) << c.c_szText << c_strErrors;
    }
}

TEST_F(ConfigFileTest, MissingFileKeepsTheDefaultsAndAFailedWriteAnswersFalse)
{
    CPythonSystem system;
    EXPECT_FALSE(system.LoadConfig());
    EXPECT_EQ(system.GetWidth(), 1024u);
    EXPECT_EQ(system.GetShadowLevel(), 3);

    std::filesystem::create_directory("tesra2.cfg");
    EXPECT_FALSE(system.SaveConfig());
}
// A write cut part-way (a size limit below the new file's, as a full disk cuts it) leaves the person's settings as
// they were and nothing beside them; one line says they were not saved, and the script hears 0.
TEST_F(ConfigFileTest, AWriteCutPartWayKeepsTheEarlierSettings)
{
    const std::string c_strEarlier =
        "WIDTH\t800\r\nHEIGHT\t600\r\nSAVE_ID\tsomeone\r\nWINDOWED\t1\r\nSHADOW_LEVEL\t1\r\n";
    testsupport::WriteFile("tesra2.cfg", c_strEarlier);
    // In a process of its own: the limit and the ignored signal are the whole process's.
    const testsupport::SChildEnd end = testsupport::RunChild(
        []
        {
            const rlimit limit{200, 200};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
            CPythonSystem system;
            return system.SaveConfig() ? 0 : 1;
        });
    EXPECT_EQ(end.status, 1) << end.errors;
    EXPECT_EQ(testsupport::ReadFile("tesra2.cfg"), c_strEarlier);
    EXPECT_EQ(CountOf(end.errors, "the configuration was not saved"), 1u) << end.errors;
    EXPECT_EQ(CountOf(end.errors, "the configuration was not saved: tesra2.cfg: File too large"), 1u) << end.errors;
    size_t files = 0;
    for (const auto& c_rEntry : std::filesystem::directory_iterator("."))
        files += c_rEntry.path().filename() != "err.txt";
    EXPECT_EQ(files, 1u) << "a partial file is left beside the settings";

    // Once it can be written, the settings take the earlier file's place.
    CPythonSystem system;
    ASSERT_TRUE(system.SaveConfig());
    const std::string c_strWritten = testsupport::ReadFile("tesra2.cfg");
    for (const char* c_szLine : {"SAVE_ID\t\t\t\t\tsomeone\r\n", "WINDOWED\t\t\t\t1\r\n", "SHADOW_LEVEL\t\t\t1\r\n"})
        EXPECT_NE(c_strWritten.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strWritten;
}
} // namespace
