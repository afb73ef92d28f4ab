/*
 * Checks how the application switches, blends, moves, saves and loads its camera. A test hands the
 * application a setting, a key direction or a file, lets UpdateCamera apply whatever happens over
 * time, and reads the result from the camera manager's current camera. SetCameraSetting and
 * LoadCameraSetting bring in the special camera, a blend locks it, and SetDefaultCamera goes back
 * to the normal camera and ends the lock. Blends depend on the global game timer, which the
 * fixture moves by hand.
 */
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using testsupport::ApplicationTest;
using App = CPythonApplication;

class CameraTest : public ApplicationTest
{
protected:
    // Looks the camera up on each call because the current one changes within a test; a reference
    // kept across SetDefaultCamera would still mean the special camera.
    CCamera& Camera() { return *CCameraManager::Instance().GetCurrentCamera(); }

    // Leaves the movie offsets in kCmrPos as the type initialises them; a test that needs others
    // sets them itself.
    static SCameraSetting Setting(float x, float y, float z, float fDistance, float fPitch, float fRotation)
    {
        SCameraSetting s;
        s.v3CenterPosition = D3DXVECTOR3(x, y, z);
        s.fDistance = fDistance;
        s.fPitch = fPitch;
        s.fRotation = fRotation;
        return s;
    }

    // Moves the game clock on by about the given seconds, as frames would.
    void PassSeconds(float fSeconds)
    {
        CTimer& rTimer = CTimer::Instance();
        const float fEnd = rTimer.GetCurrentSecond() + fSeconds;
        // Jumps by all but 16 ms and leaves the rest to Advance: one second adjusts by 984 ms. The
        // subtraction is unsigned, so anything under 0.016 seconds would wrap to a huge jump.
        rTimer.Adjust(DWORD(fSeconds * 1000.0f) - 16);
        rTimer.Advance();
        // The clock need not land exactly on the target, so the difference is kept for the test to
        // work into its expected values.
        m_fOvershoot = rTimer.GetCurrentSecond() - fEnd;
    }

    float m_fOvershoot = 0.0f;
};

TEST_F(CameraTest, SpecialCameraNumberExistsAndTheNormalOneIsCurrent)
{
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::CAMERA_NUM_NORMAL);
    // Adding returns false because the number is already taken, which shows the special camera
    // exists without switching to it.
    EXPECT_FALSE(CCameraManager::Instance().AddCamera(App::CAMERA_NUM_SPECIAL));
}

TEST_F(CameraTest, ABlendIsHalfwayAtHalfItsTimeAndStaysLockedAtTheEnd)
{
    // This setting is the start of the blend, so distance runs from 1000 to 2000, pitch from 10 to
    // 30 and rotation from 0 to 40.
    m_app->SetCameraSetting(Setting(0, 0, 0, 1000, 10, 0));
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::CAMERA_NUM_SPECIAL);
    m_app->BlendCameraSetting(Setting(200, 400, 0, 2000, 30, 40), 2.0f);
    EXPECT_TRUE(m_app->IsCameraLocked());

    PassSeconds(1.0f);
    m_app->UpdateCamera();
    // The fraction of the two-second blend really passed. An overshoot of 0.004 s gives t = 0.502
    // and an expected distance of 1502; the next check limits the error to about 0.02 s.
    const float t = (1.0f + m_fOvershoot) / 2.0f;
    EXPECT_NEAR(t, 0.5f, 0.01f);
    EXPECT_NEAR(Camera().GetDistance(), 1000.0f + 1000.0f * t, 0.5f);
    EXPECT_NEAR(Camera().GetPitch(), 10.0f + 20.0f * t, 0.05f);
    EXPECT_NEAR(Camera().GetRoll(), 40.0f * t, 0.05f);
    EXPECT_NEAR(Camera().GetTarget().x, 200.0f * t, 0.5f);
    EXPECT_NEAR(Camera().GetTarget().y, 400.0f * t, 0.5f);
    EXPECT_TRUE(m_app->IsCameraLocked());

    // Three of the two seconds have now passed, so the values must stop at the end setting;
    // carried on in a line, the distance would be 2500.
    PassSeconds(2.0f);
    m_app->UpdateCamera();
    EXPECT_NEAR(Camera().GetDistance(), 2000.0f, 0.5f);
    EXPECT_NEAR(Camera().GetPitch(), 30.0f, 0.05f);
    EXPECT_NEAR(Camera().GetTarget().y, 400.0f, 0.5f);
    // Reaching the end does not release the camera: mode and lock stay until SetDefaultCamera.
    EXPECT_EQ(m_app->GetCameraMode(), App::CAMERA_MODE_BLEND);
    EXPECT_TRUE(m_app->IsCameraLocked());

    m_app->SetDefaultCamera();
    EXPECT_FALSE(m_app->IsCameraLocked());
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::CAMERA_NUM_NORMAL);
}

TEST_F(CameraTest, ALockedCameraIgnoresTheRotationKeys)
{
    m_app->SetCameraSetting(Setting(0, 0, 0, 1000, 10, 0));
    // Blends to the setting the camera already has, so the blend itself moves nothing and a change
    // could only come from the keys.
    m_app->BlendCameraSetting(Setting(0, 0, 0, 1000, 10, 0), 1.0f);
    m_app->RotateCamera(1);
    m_app->PitchCamera(1);
    m_app->ZoomCamera(1);
    m_app->UpdateCamera();
    EXPECT_NEAR(Camera().GetRoll(), 0.0f, 0.001f);
    EXPECT_NEAR(Camera().GetPitch(), 10.0f, 0.001f);

    m_app->SetDefaultCamera();
    m_app->RotateCamera(1);
    // Read after RotateCamera but before the update, so the growth below is the turn made by
    // UpdateCamera.
    const float fRoll = Camera().GetRoll();
    m_app->UpdateCamera();
    EXPECT_GT(Camera().GetRoll(), fRoll + 1.0f);
}

TEST_F(CameraTest, TheSpecialMovieZoomMovesUpWithScrollLock)
{
    m_app->EnableSpecialCameraMode();
    // With scroll lock on, the zoom key changes the up offset. One call is enough for both updates
    // below, each taking off 10, because the direction stays set.
    platform::SetKeyToggled(VK_SCROLL, true);
    m_app->MovieZoomCamera(1);
    m_app->UpdateCamera();
    SCameraSetting s;
    m_app->GetCameraSetting(&s);
    EXPECT_NEAR(s.kCmrPos.m_fUpDir, -10.0f, 0.001f);
    m_app->UpdateCamera();
    m_app->GetCameraSetting(&s);
    EXPECT_NEAR(s.kCmrPos.m_fUpDir, -20.0f, 0.001f);

    // A locked camera keeps its movie moves; unlocked, they reset.
    m_app->BlendCameraSetting(Setting(0, 0, 0, 1000, 10, 0), 1.0f);
    m_app->MovieResetCamera();
    m_app->GetCameraSetting(&s);
    EXPECT_NEAR(s.kCmrPos.m_fUpDir, -20.0f, 0.001f);
    m_app->SetDefaultCamera();
    m_app->MovieResetCamera();
    m_app->GetCameraSetting(&s);
    EXPECT_EQ(s.kCmrPos.m_fUpDir, 0.0f);
}

TEST_F(CameraTest, EnteringTheSpecialCameraTwiceKeepsTheFirstSavedSetting)
{
    m_app->SetCenterPosition(100, 200, 0);
    m_app->SetCamera(1500, 20, 30, 100);
    m_app->UpdateCamera();
    // The first call leaves the normal camera and saves its 1500 / 20 / 30. The second finds the
    // special camera already current and must not save again, or the return would restore 900.
    m_app->SetCameraSetting(Setting(1, 2, 3, 900, 5, 6));
    m_app->SetCameraSetting(Setting(7, 8, 9, 800, 5, 6));
    m_app->SetDefaultCamera();
    EXPECT_NEAR(Camera().GetDistance(), 1500.0f, 0.5f);
    EXPECT_NEAR(Camera().GetPitch(), 20.0f, 0.05f);
    EXPECT_NEAR(Camera().GetRoll(), 30.0f, 0.05f);
    // The stored centre has y negated; the target sits at the target height above it.
    EXPECT_NEAR(Camera().GetTarget().y, -200.0f, 0.5f);
    EXPECT_NEAR(Camera().GetTarget().z, 100.0f, 0.5f);
}

TEST_F(CameraTest, TheSettingFileRoundTrips)
{
    // The centre and movie offsets given here do not appear in the expected text, which has 0, 0,
    // 100 and zeros. Distance, pitch and rotation do, and those three are compared after loading.
    SCameraSetting s = Setting(120.5f, -340.25f, 80, 1800, 25, 45);
    s.kCmrPos = SCameraPos{12.5f, -3.0f, 4.0f};
    m_app->SetCameraSetting(s);
    ASSERT_TRUE(m_app->SaveCameraSetting("camera.txt"));

    const std::string text = testsupport::ReadFile(dir.Path() / "camera.txt");
    // rfind from position 0 can only match at the start, so this is a prefix test. It also fixes
    // the CRLF line ends.
    EXPECT_EQ(text.rfind("CenterPos 0.000000 0.000000 100.000000\r\nCameraSetting 1800.0", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nLine \"x;0|y;0|z;100|distance;1800|pitch;25|rot;45|up;0|view;0|cross;0\"\r\n"),
              std::string::npos)
        << text;

    m_app->SetDefaultCamera();
    ASSERT_TRUE(m_app->LoadCameraSetting("camera.txt"));
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::CAMERA_NUM_SPECIAL);
    EXPECT_NEAR(Camera().GetDistance(), 1800.0f, 0.5f);
    EXPECT_NEAR(Camera().GetPitch(), 25.0f, 0.05f);
    EXPECT_NEAR(Camera().GetRoll(), 45.0f, 0.05f);
}

TEST_F(CameraTest, ASettingFileWithTwoNumbersIsRefused)
{
    // CameraSetting needs distance, pitch and rotation. A refused file must also leave the normal
    // camera current.
    testsupport::WriteFile(dir.Path() / "two.txt", "CenterPos 1 2 3\nCameraSetting 1800 25\nCmrPos 0 0 0\n");
    EXPECT_FALSE(m_app->LoadCameraSetting("two.txt"));
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::CAMERA_NUM_NORMAL);
    EXPECT_FALSE(m_app->LoadCameraSetting("missing.txt"));
}

TEST_F(CameraTest, SettingFilesAreNamedAsTheScriptGivesThem)
{
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string strAbsolute = (dir.Path() / "sub" / "camera.txt").string();
    m_app->SetCameraSetting(Setting(0, 0, 0, 1700, 20, 30));
    ASSERT_TRUE(m_app->SaveCameraSetting(strAbsolute.c_str()));
    ASSERT_TRUE(m_app->SaveCameraSetting("sub/../sub/relative.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "sub" / "relative.txt"), testsupport::ReadFile(strAbsolute));
    m_app->SetDefaultCamera();
    ASSERT_TRUE(m_app->LoadCameraSetting("sub/camera.txt"));
    EXPECT_NEAR(Camera().GetDistance(), 1700.0f, 0.5f);
}
TEST_F(CameraTest, HugeValuesFromScriptsSaveAsSaturatedIntegers)
{
    // As a float, 2**31-1 rounds up to 2147483648, one more than an int holds, so the saved
    // distance must be held at 2147483647.
    Run("import app\n"
        "app.SetCameraSetting(2**31-1, -2**31, 0, 2**31-1, -2**31, 2**31-1)\n"
        "app.SaveCameraSetting('camera.txt')");
    const std::string text = testsupport::ReadFile(dir.Path() / "camera.txt");
    EXPECT_NE(text.find("|distance;2147483647|pitch;"), std::string::npos) << text;
}
} // namespace
