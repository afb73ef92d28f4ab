/*
 * Checks the camera's derived values, turning, zooming, dragging, locking and terrain collision,
 * and the manager that maps numbers to cameras. Most camera tests start from a level view and
 * compare what the getters report after each change. The tests that call Process share a fixture,
 * because the maximum distance is one setting for all cameras and has to be put back. A terrain
 * object takes the place of the flat ground at height 0 simply by being alive during a test.
 */
#include "graphics/camera/BackgroundTerrain.h"
#include "graphics/camera/CameraManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kEps = 1e-3f;

// A camera at distance d looking along +y at the origin, level.
CCamera LevelCamera(float d = 1000.0f)
{
    // The target is the origin, so the eye stands at y = -d and GetDistance gives d.
    CCamera camera;
    camera.SetViewParams({0, -d, 0}, {0, 0, 0}, {0, 0, 1});
    return camera;
}

// Ground everywhere: every segment meets it at its start.
class CEverywhereGround final : public IBackgroundTerrain
{
public:
    // Handing back the segment's own start makes each query a hit at distance zero, so a camera
    // anywhere counts as touching the ground.
    bool GetPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* pv3Point) override
    {
        *pv3Point = rRay.GetStartPoint();
        return true;
    }
    float GetHeight(float, float) override { return 0.0f; }
};

TEST(Camera, DerivedValuesFollowTheView)
{
    // The angles show the conventions. Roll is measured from +y, clockwise seen from above, so +x
    // gives 90 and -x gives -90. Pitch is positive when looking down: a target 1000 ahead and 1000
    // below gives 45.
    struct Case
    {
        D3DXVECTOR3 target;
        float roll, pitch;
    } cases[] = {
        {{0, 1000, -1000}, 0.0f, 45.0f},
        {{1000, 0, 0}, 90.0f, 0.0f},
        {{-1000, 0, 0}, -90.0f, 0.0f},
        {{0, -1000, 1000}, 180.0f, -45.0f},
    };
    for (const Case& c : cases)
    {
        CCamera camera;
        camera.SetViewParams({0, 0, 0}, c.target, {0, 0, 1});
        EXPECT_NEAR(camera.GetRoll(), c.roll, kEps);
        EXPECT_NEAR(camera.GetPitch(), c.pitch, kEps);
        EXPECT_NEAR(D3DXVec3Length(&camera.GetView()), 1.0f, kEps);
        // The up vector passed in is plain +z, which is not perpendicular to a tilted view, so
        // this holds only if the camera derives its own up vector.
        EXPECT_NEAR(D3DXVec3Dot(&camera.GetUp(), &camera.GetView()), 0.0f, kEps);
        // The inverse view carries the eye in its translation row; the billboard matrix has none.
        EXPECT_NEAR(camera.GetInverseViewMatrix()._41, 0.0f, kEps);
        EXPECT_EQ(camera.GetBillboardMatrix()._43, 0.0f);
    }
    const CCamera camera = LevelCamera(400.0f);
    EXPECT_NEAR(camera.GetDistance(), 400.0f, kEps);
    EXPECT_NEAR(camera.GetInverseViewMatrix()._42, -400.0f, kEps);
    // The target segment runs from the target to 50 below the eye; the ground segment 100 down from the eye.
    EXPECT_NEAR(camera.GetTargetRay().GetEndPoint().z, -50.0f, kEps);
    // A level camera has its eye at z = 0, so 100 down from it ends at z = -100.
    EXPECT_NEAR(camera.GetGroundRay().GetLength(), 100.0f, kEps);
    EXPECT_NEAR(camera.GetGroundRay().GetEndPoint().z, -100.0f, kEps);
}

TEST(Camera, PitchStopsExactlyAtTheLimits)
{
    CCamera camera = LevelCamera();
    camera.RotatePitch(30.0f);
    EXPECT_NEAR(camera.GetPitch(), 30.0f, kEps);
    // The angle is relative: 30 + 100 would be 130, which is cut to the limit of 80. The next call
    // goes from 80 to -420 and is cut to -80.
    camera.RotatePitch(100.0f);
    EXPECT_NEAR(camera.GetPitch(), 80.0f, kEps);
    camera.RotatePitch(-500.0f);
    EXPECT_NEAR(camera.GetPitch(), -80.0f, kEps);
    // Turning moves neither end closer to the other. The tolerance is wider because the rounding
    // error grows with a length of 1000.
    EXPECT_NEAR(camera.GetDistance(), 1000.0f, 0.01f);
}

TEST(Camera, RollRunsAheadOfTheViewUntilTheNextRebuild)
{
    CCamera camera = LevelCamera();
    camera.RotateRoll(30.0f);
    // One turn of 30 degrees reads as 60 here, although the view itself has turned by 30. Setting
    // the same up vector again rebuilds the view and derives the roll from it, which gives 30.
    EXPECT_NEAR(camera.GetRoll(), 60.0f, kEps);
    camera.SetUp({0, 0, 1});
    EXPECT_NEAR(camera.GetRoll(), 30.0f, kEps);
    // The view turned clockwise seen from above: towards +x.
    EXPECT_GT(camera.GetView().x, 0.0f);
}

TEST(Camera, ZoomAndDistance)
{
    CCamera camera = LevelCamera();
    const D3DXMATRIX before = camera.GetViewMatrix();
    camera.Zoom(1.0f);
    camera.SetDistance(camera.GetDistance());
    // The comparison is exact: a zoom by 1 and setting the current distance must not disturb the
    // matrix even by rounding.
    EXPECT_EQ(camera.GetViewMatrix(), before);
    camera.Zoom(0.5f);
    // The factor multiplies the distance, 1000 x 0.5 = 500, so values below 1 bring the eye
    // closer.
    EXPECT_NEAR(camera.GetDistance(), 500.0f, kEps);
    camera.SetDistance(250.0f);
    // The target stays at the origin and the eye does the moving.
    EXPECT_NEAR(camera.GetEye().y, -250.0f, kEps);
}

class CameraProcess : public ::testing::Test
{
protected:
    // The limit outlives a single camera, and the zoom test lowers it to 200, so it is set back to
    // the 2500 that the tests expect.
    void TearDown() override { SetCameraMaxDistance(2500.0f); }
};

TEST_F(CameraProcess, PendingZoomDecaysAndTheDistanceStaysInRange)
{
    CCamera camera = LevelCamera();
    // A level camera has its eye at height 0, right on the flat ground, and would be lifted; that
    // would change the distances measured below.
    camera.SetTerrainCollision(false);
    camera.SetPendingZoom(10); // 10 x 0.3 = 3
    // Each step takes the pending amount off the distance and then halves it: 1000 - 3 = 997, then
    // 997 - 1.5 = 995.5.
    camera.Process();
    EXPECT_NEAR(camera.GetDistance(), 997.0f, kEps);
    camera.Process(); // 1.5 left
    EXPECT_NEAR(camera.GetDistance(), 995.5f, kEps);
    camera.Process(); // 0.75 dropped to 0
    EXPECT_NEAR(camera.GetDistance(), 995.5f, kEps);

    camera.SetPendingZoom(100000);
    // 100000 x 0.3 is far more than the whole range, so the distance stops at the nearest value,
    // 200. The target height follows the distance, from 150 at the nearest to 100 at the farthest.
    camera.Process();
    EXPECT_NEAR(camera.GetDistance(), 200.0f, kEps);
    EXPECT_NEAR(camera.GetTargetHeight(), 150.0f, kEps);
    camera.SetPendingZoom(-100000);
    camera.Process();
    EXPECT_NEAR(camera.GetDistance(), 2500.0f, 0.01f);
    EXPECT_NEAR(camera.GetTargetHeight(), 100.0f, kEps);

    // A maximum at or below the nearest distance keeps the target at 100 (no division by zero).
    SetCameraMaxDistance(200.0f);
    camera.Process();
    EXPECT_EQ(camera.GetTargetHeight(), 100.0f);
}

TEST_F(CameraProcess, EyeIsLiftedOverTheFlatGround)
{
    CCamera camera;
    // The eye is 20 above the ground, closer than the 100 that the lift keeps. The up vector leans
    // slightly, so the height gained is 100 x 300 / 300.67, about 99.8 and not a full 100.
    camera.SetViewParams({0, -300, 20}, {0, 0, 0}, {0, 0, 1});
    camera.Process();
    // Lifted to twice the collision radius over the ground, along the up vector.
    EXPECT_NEAR(camera.GetEye().z, 100.0f * 300.0f / std::sqrt(300.0f * 300.0f + 20.0f * 20.0f), 0.5f);

    CCamera high;
    high.SetViewParams({0, -300, 1000}, {0, 0, 500}, {0, 0, 1});
    const D3DXVECTOR3 eye = high.GetEye();
    // With the ground 1000 below, nothing is in reach and the eye must stay exactly where it was.
    high.Process();
    EXPECT_EQ(high.GetCollisionState(), CCamera::CAMERA_STATE_NORMAL);
    EXPECT_EQ(high.GetEye(), eye);
}

TEST_F(CameraProcess, ARegisteredTerrainIsAskedInsteadOfTheFlatGround)
{
    CEverywhereGround ground;
    CCamera camera;
    // At height 5000 the flat ground is far out of reach, so the state below can only come from
    // the terrain object.
    camera.SetViewParams({0, -300, 5000}, {0, 0, 4000}, {0, 0, 1});
    camera.Process();
    EXPECT_EQ(camera.GetCollisionState(), CCamera::CAMERA_STATE_CANTGODOWN);

    // Resting on the ground, dragging up does not tilt the view up; dragging down does.
    camera.BeginDrag(100, 100);
    POINT back{};
    ASSERT_TRUE(camera.Drag(103, 90, &back));
    const float pitch = camera.GetPitch();
    camera.SetTerrainCollision(false);
    camera.Process();
    EXPECT_NEAR(camera.GetPitch(), pitch, kEps);
}

TEST(Camera, DragMeasuresFromTheStartAndEndsByTheAccumulatedLength)
{
    CCamera camera = LevelCamera();
    POINT back{-7, -7};
    // The call fails, yet it still writes the output point, unlike the locked case further down.
    EXPECT_FALSE(camera.Drag(5, 6, &back)); // not dragging: the start moves there
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 6);

    camera.SetSpeed(1.0f / 3.0f); // speed 0.1
    // The straight-line length counts, scaled by the speed: (6,7) is about 9.2 long and gives
    // 0.92, which is no move, while (10,0) gives 1.0, which is. Adding the two axes would rank
    // them the other way round, 13 against 10.
    struct Case
    {
        int dx, dy;
        bool moved;
    } cases[] = {{6, 7, false}, {6, 9, true}, {0, 0, false}, {10, 0, true}};
    for (const Case& c : cases)
    {
        camera.BeginDrag(100, 100);
        EXPECT_TRUE(camera.IsDragging());
        ASSERT_TRUE(camera.Drag(100 + c.dx, 100 + c.dy, &back));
        // During a drag the point handed back is the start of the drag, not the current position.
        EXPECT_EQ(back.x, 100);
        EXPECT_EQ(back.y, 100);
        EXPECT_EQ(camera.EndDrag(), c.moved) << c.dx << "," << c.dy;
        EXPECT_FALSE(camera.IsDragging());
    }

    camera.BeginDrag(0, 0);
    // Locking hides a running drag without ending it: Drag leaves the output alone, EndDrag has no
    // effect, and the drag is there again after Unlock.
    camera.Lock();
    back = {-7, -7};
    EXPECT_FALSE(camera.Drag(50, 50, &back));
    EXPECT_EQ(back.x, -7);
    EXPECT_FALSE(camera.IsDragging());
    EXPECT_FALSE(camera.EndDrag());
    camera.Unlock();
    EXPECT_TRUE(camera.IsDragging());
}

TEST(Camera, LockIgnoresChangesButNotSpeedOrTargetHeight)
{
    CCamera camera = LevelCamera();
    camera.Lock();
    camera.SetEye({0, -10, 0});
    camera.Move({5, 5, 5});
    camera.RotatePitch(30.0f);
    camera.Zoom(0.5f);
    EXPECT_EQ(camera.GetEye(), D3DXVECTOR3(0, -1000, 0));
    camera.SetTargetHeight(123.0f);
    EXPECT_EQ(camera.GetTargetHeight(), 123.0f);
    camera.Unlock();
    // Ending at exactly 10 also shows that the moves ignored under the lock were dropped and not
    // kept for later.
    camera.MoveVertical(10.0f);
    EXPECT_EQ(camera.GetEye().z, 10.0f);
    camera.MoveFront(100.0f);
    EXPECT_NEAR(camera.GetEye().y, -900.0f, kEps);
    camera.MoveAlongCross(50.0f);
    // Only the size of the sideways step is checked, not which side is positive.
    EXPECT_NEAR(std::fabs(camera.GetEye().x), 50.0f, kEps);
}

TEST(CameraManager, NumbersAndTheCurrentCamera)
{
    CCameraManager manager;
    // A new manager already has camera 1 and makes it current, so adding number 1 again is
    // refused.
    EXPECT_EQ(manager.GetCurrentCameraNum(), 1);
    CCamera* pFirst = manager.GetCurrentCamera();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_FALSE(manager.AddCamera(1));
    manager.SetCurrentCamera(1);
    EXPECT_EQ(manager.GetCurrentCamera(), pFirst);

    // Switching to an unknown number does not keep the old camera: the current one becomes null
    // and its number reads 0.
    manager.SetCurrentCamera(101);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 0);
    // The failed switch left an empty entry: the number can no longer take a camera.
    EXPECT_FALSE(manager.AddCamera(101));
    manager.SetCurrentCamera(101);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    EXPECT_TRUE(manager.AddCamera(102));
    manager.SetCurrentCamera(102);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 102);
    // Number 2 was not added here, so the manager must have created that camera itself.
    manager.SetCurrentCamera(2);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 2);
    EXPECT_EQ(CCameraManager::InstancePtr(), &manager);
}
} // namespace
