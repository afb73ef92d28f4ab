#include "foundation/config/PythonSystem.h"
#include "platform/window/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
        platform::ResetWindows();
    }

    static SConfig Read(const std::string& text)
    {
        CPythonSystem system;
        SConfig config = system.GetConfig();
        CPythonSystem::ReadConfigText(text, &config);
        return config;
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
        // Past the range of 0 to 1: an old grade above 5, a fraction above 1, a negative or endless value.
        {"MUSIC_VOLUME 9\n", 1.0f},
        {"MUSIC_VOLUME 1.500\n", 1.0f},
        {"MUSIC_VOLUME -0.5\n", 0.0f},
        {"MUSIC_VOLUME 1e99.\n", 1.0f},
        {"MUSIC_VOLUME nan.\n", 0.0f},
    };
    for (const auto& [text, volume] : cases)
        EXPECT_NEAR(Read(text).fMusicVolume, volume, 1e-5f) << text;
}

TEST_F(ConfigFileTest, FlagsAndNumbersFollowTheirOwnRules)
{
    const SConfig c = Read("WINDOWED 2\nSOFTWARE_CURSOR 2\nOBJECT_CULLING 0\nVIEW_CHAT 7\nVOICE_VOLUME 261\n"
                           "width 800x\nHEIGHT -600\nSOFTWARE_TILING 258\nUNKNOWN 5\nSHADOW_LEVEL 99999999999\n");
    EXPECT_FALSE(c.bWindowed);
    EXPECT_TRUE(c.bSoftwareCursor);
    EXPECT_FALSE(c.bObjectCulling);
    EXPECT_FALSE(c.bViewChat);
    EXPECT_EQ(c.bySoundVolume, 5);
    EXPECT_EQ(c.dwWidth, 800u);
    EXPECT_EQ(c.dwHeight, DWORD(-600));
    EXPECT_EQ(c.bySoftwareTiling, 2);
    EXPECT_EQ(c.iShadowLevel, 2147483647);

    EXPECT_TRUE(Read("WINDOWED 1\n").bWindowed);
    EXPECT_TRUE(Read("NO_SOUND_CARD 1\n").bNoSoundCard);
}

TEST_F(ConfigFileTest, ABlankLineEndsTheReading)
{
    for (const char* c_szBlank : {"\n", "   \t\r\n", "\r\n"})
    {
        const SConfig c = Read(std::string("GAMMA 1\r\n") + c_szBlank + "BPP 16\r\nVISIBILITY 1\r\n");
        EXPECT_EQ(c.iGamma, 1);
        EXPECT_EQ(c.dwBPP, 32u);
        EXPECT_EQ(c.iDistance, 3);
    }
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
    EXPECT_FALSE(c.bNoSoundCard);
    EXPECT_EQ(c.bUseDefaultIME, saved.bUseDefaultIME);
    EXPECT_EQ(c.bySoftwareTiling, saved.bySoftwareTiling);
    EXPECT_EQ(c.bViewChat, saved.bViewChat);
    EXPECT_EQ(c.bAlwaysShowName, saved.bAlwaysShowName);
    EXPECT_EQ(c.bShowDamage, saved.bShowDamage);
    EXPECT_EQ(c.bShowSalesText, saved.bShowSalesText);
    EXPECT_EQ(g_iPreLoadingDelayTime, 7);
}

TEST_F(ConfigFileTest, AWindowedSizeIsKeptWithinTheDesktop)
{
    platform::SetScreenSize(1280, 720);
    testsupport::WriteFile("tesra2.cfg", "WIDTH 1280\nHEIGHT 1024\nWINDOWED 1\n");
    CPythonSystem system;
    EXPECT_EQ(system.GetWidth(), 1280u);
    EXPECT_EQ(system.GetHeight(), 720u);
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
} // namespace
