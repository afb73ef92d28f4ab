// Game events: screen waving within the affecting range of the centre, and the modules fly and eventMgr.
#include "actors/events/EventManagerModule.h"
#include "actors/events/GameEventManager.h"
#include "actors/flying/FlyModule.h"
#include "actors/flying/FlyingManager.h"
#include "actors/motion/MotionEventData.h"
#include "foundation/base/Crc32.h"
#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "tests/foundation/PythonFixture.h"

namespace
{
// Derives from CGraphicBase to reach its shake amplitude. That value is static, so it carries over
// from one case or test to the next unless it is reset.
struct ShakeProbe : CGraphicBase
{
    static int Amplitude() { return ms_iShakeAmplitude; }
    static void Reset() { ms_iShakeAmplitude = 0; }
};

// Whether an actor at the position shakes the camera for an event of that range.
bool Shakes(CGameEventManager& rManager, const D3DXVECTOR3& c_rv3Actor, int iRange)
{
    NMotionEvent::SMotionEventDataScreenWaving event;
    event.iAffectingRange = iRange;
    // 7 serves as a marker: after the reset to 0, reading 7 back shows that this very event
    // reached the camera.
    event.iPower = 7;
    event.fDurationTime = 0.5f;
    ShakeProbe::Reset();
    rManager.ProcessEventScreenWaving(c_rv3Actor, &event);
    return ShakeProbe::Amplitude() == 7;
}
} // namespace

TEST(GameEventTest, ScreenWavingWithinTheAffectingRange)
{
    CGameEventManager manager;
    manager.SetCenterPosition(100.0f, -200.0f, 0.0f); // stored as (100, 200, 0)
    // Distances are from (100, 200, 0). 300 away shakes at range 300 but not at 299, so the edge
    // belongs to the range, and height counts like the other axes. Range 0 means the exact centre,
    // not unlimited. The square of 50000 is 2500000000, too big for a signed 32-bit int, which the
    // last two cases guard.
    const struct
    {
        D3DXVECTOR3 v3Actor;
        int iRange;
        bool bShakes;
    } c_aCases[] = {
        {{100, 200, 0}, 0, true},        {{101, 200, 0}, 0, false},    {{400, 200, 0}, 300, true},
        {{400, 200, 0}, 299, false},     {{100, 200, 300}, 300, true}, {{40100, 200, 0}, 50000, true},
        {{100, 60200, 0}, 50000, false},
    };
    for (const auto& c : c_aCases)
        EXPECT_EQ(Shakes(manager, c.v3Actor, c.iRange), c.bShakes)
            << c.v3Actor.x << "," << c.v3Actor.y << "," << c.v3Actor.z << " range " << c.iRange;
    ShakeProbe::Reset();
}

namespace
{
class EventModulesTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // Registration comes before the base SetUp, and the check keeps a later test from
        // registering the same module twice.
        if (!python::IsModuleRegistered("fly"))
            initfly();
        if (!python::IsModuleRegistered("eventMgr"))
            initeventMgr();
        PythonTest::SetUp();
        timer.UseFixedStepTime(); // every update is a frame of 16 or 17 ms
        ASSERT_TRUE(launcher.RunLine("import fly, eventMgr"));
    }
    void TearDown() override
    {
        // The manager lets go of its flights and data first, while their pools still exist; the
        // pools are torn down after that.
        flying.Destroy();
        CFlyingInstance::DestroySystem();
        CFlyingData::DestroySystem();
        PythonTest::TearDown();
    }

    // The Python calls below name no object, yet they act on these instances, so the members must
    // exist before a script runs.
    CTimer timer;
    CGameEventManager events;
    CFlyingManager flying;
};
} // namespace

TEST_F(EventModulesTest, UpdateSetsTheCentreAndBadArgumentsLeaveIt)
{
    EXPECT_EQ(EvalText("repr(sorted(n for n, v in eventMgr.__dict__.items() if callable(v)))"), "['Update']");
    EXPECT_EQ(EvalText("repr(sorted(n for n, v in fly.__dict__.items() if callable(v)))"), "['Render', 'Update']");
    ExpectNone({"eventMgr.Update(1, 2, 3)"});
    // The y argument is stored negated, as in SetCenterPosition: 2 becomes -2.
    EXPECT_EQ(events.GetCenterPosition(), D3DXVECTOR3(1, -2, 3));
    // Too few arguments or one of the wrong type still return None rather than raise, and the
    // centre keeps its earlier value.
    ExpectNone({"eventMgr.Update(4, 5)", "eventMgr.Update('4', 5, 6)", "eventMgr.Update()", "eventMgr.Update(None)"});
    EXPECT_EQ(events.GetCenterPosition(), D3DXVECTOR3(1, -2, 3));
}

TEST_F(EventModulesTest, FlyRowsReachTheManager)
{
    testsupport::WriteFile(dir.Path() / "a.msf", "InitialVelocity 1000\nRange 1\n");
    ASSERT_TRUE(flying.RegisterFlyingData("a.msf"));
    const D3DXVECTOR3 v3Start(0, 0, 0);
    flying.CreateFly(GetCaseCRC32("a.msf"), v3Start, CFlyTarget(D3DXVECTOR3(500, 0, 0)), false);
    ExpectNone({"fly.Render()", "fly.Render(1, 'x')"});
    EXPECT_EQ(flying.GetInstanceCount(), 1u);
    // At 1000 units a second a frame of 16 or 17 ms covers about 16 units, so a single update is
    // enough.
    ExpectNone({"fly.Update(1, 2)"}); // one frame flies past the range of 1
    EXPECT_EQ(flying.GetInstanceCount(), 0u);
}
