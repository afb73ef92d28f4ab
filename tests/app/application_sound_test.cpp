// The application's sound: the manager starts with the window unless there is no sound card, the configuration
// reaches it, losing the activation mutes it, and the shutdown stops it.
#include "platform/sound/SoundRuntime.h"
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;
using SoundTest = ApplicationTest;

class NoSoundCardTest : public ApplicationTest
{
protected:
    std::string ConfigText() const override { return "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nNO_SOUND_CARD 1\n"; }
};

TEST_F(SoundTest, SoundStartsWithTheWindowFollowsTheConfigurationAndMutesWhenInactive)
{
    ASSERT_TRUE(Create());
    EXPECT_EQ(CSoundBase::GetUseCount(), 3);
    ASSERT_EQ(ISystemSound::InstancePtr(), m_app.get());
    ISystemSound::InstancePtr()->SetSoundVolumeGrade(1);
    ISystemSound::InstancePtr()->SetMusicVolume(0.5f);
    CSoundManager& rManager = CSoundManager::Instance();
    EXPECT_NEAR(rManager.GetSoundVolume(), 0.158f, 0.001f);

    HWND hWnd = m_app->GetWindowHandle();
    SendMessageA(hWnd, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(rManager.IsMuted());
    EXPECT_EQ(rManager.GetMusicVolume(), 0.0f);
    SendMessageA(hWnd, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(rManager.IsMuted());
    EXPECT_FLOAT_EQ(rManager.GetMusicVolume(), 0.5f);

    m_app->Destroy();
    EXPECT_EQ(CSoundBase::GetUseCount(), 0);
}

// The choice is written back at the end, so the next start goes without sound as well.
TEST_F(NoSoundCardTest, NoSoundCardStartsNothingAndStaysChosen)
{
    ASSERT_TRUE(Create());
    EXPECT_EQ(CSoundBase::GetUseCount(), 0);
    CSoundManager::Instance().PlaySound2D("ui/click.wav");
    m_app->Clear();
    m_app->Destroy();
    m_app.reset();
    EXPECT_NE(testsupport::ReadFile(dir.Path() / "tesra2.cfg").find("NO_SOUND_CARD\t\t\t1\r\n"), std::string::npos);

    m_app = std::make_unique<CPythonApplication>();
    ASSERT_TRUE(Create());
    EXPECT_EQ(CSoundBase::GetUseCount(), 0);
}
} // namespace
