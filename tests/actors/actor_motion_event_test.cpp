// Motion events as an actor fires them: on which update a frame's events fire, and what each kind does (attack
// windows, warps, projectiles, hiding, sounds, effects, screen waving).
#include "actors/actor/ActorInstance.h"
#include "actors/background/Background.h"
#include "actors/events/GameEventManager.h"
#include "actors/flying/FlyingManager.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "actors/motion/MotionEventData.h"
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Crc32.h"
#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"
#include "sound/manager/SoundManager.h"
#include "tests/actors/MotionFixture.h"
#include "tools/soundmaker/SoundMaker.h"
#include "world/math/GameUtil.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Motion numbers right behind MOTION_SPECIAL_1, so that one race can carry several event scripts
// side by side within a test.
constexpr WORD c_wSecondMotion = MOTION_SPECIAL_1 + 1;
constexpr WORD c_wThirdMotion = MOTION_SPECIAL_1 + 2;

// The using-declarations make three inherited members public. Nothing is overridden, so the tests
// set the fly target and read the splash area while the actor behaves as it is.
struct EventProbe : CActorInstance
{
    using CActorInstance::m_AttachingEffectList;
    using CActorInstance::m_kFlyTarget;
    using CActorInstance::m_kSplashArea;
};

// Keeps a copy of the state passed with each warp. The number of entries tells how often a warp
// event fired, which the tests use as their firing counter, and the position tells where the actor
// said it landed.
class CWarpRecorder : public CActorInstance::IEventHandler
{
public:
    void OnWarp(const SEventState& c_rState) override { warps.push_back(c_rState); }
    std::vector<SEventState> warps;
};

// Notes the skill number of each launch reported, so one vector comparison checks both that a shot
// was reported once and for which skill.
class CShotRecorder : public IFlyEventHandler
{
public:
    void OnShoot(DWORD dwSkill) override { shots.push_back(dwSkill); }
    std::vector<DWORD> shots;
};

// Blocks the listed pixel cells and remembers every cell asked.
class CFakeBackground : public IBackground
{
public:
    // The cell is noted before the answer is worked out, so free and blocked cells are both
    // recorded. Cells are in pixel coordinates, where y has the opposite sign to world y: world
    // (100, 730) is asked as (100, -730).
    bool IsAttributeBlock(int iX, int iY) override
    {
        asked.emplace_back(iX, iY);
        return blocked.count({iX, iY}) != 0;
    }
    std::set<std::pair<int, int>> blocked;
    std::vector<std::pair<int, int>> asked;
};

// Deriving from the graphics base opens its static shake amplitude. Being static, the value
// outlives an actor and a test, so whoever reads it has to reset it first.
struct ShakeProbe : CGraphicBase
{
    static int Amplitude() { return ms_iShakeAmplitude; }
    static void Reset() { ms_iShakeAmplitude = 0; }
};

// An event group firing at the frame; the keys follow the type and the starting time.
std::string Event(int iType, int iFrame, const std::string& c_rKeys = "")
{
    // The middle of the frame, so that the printed time reads back as that frame.
    return "MotionEventType " + std::to_string(iType) + "\nStartingTime " + std::to_string((iFrame + 0.5) / 60.0) +
           "\n" + c_rKeys;
}

// Wraps the bodies in one event group with its count and names the children Event00, Event01 and
// so on, in the order given. Each body must end with a newline, since the closing brace is
// appended directly behind it.
std::string Events(const std::vector<std::string>& c_rEvents)
{
    std::string text = "Group MotionEventData\n{\nMotionEventDataCount " + std::to_string(c_rEvents.size()) + "\n";
    for (size_t i = 0; i < c_rEvents.size(); ++i)
    {
        // Five letters, up to ten digits and the terminator fill the 16 bytes, far beyond the
        // handful of events a test passes.
        char szName[16];
        std::snprintf(szName, sizeof(szName), "Event%02zu", i);
        text += "Group " + std::string(szName) + "\n{\n" + c_rEvents[i] + "}\n";
    }
    return text + "}\n";
}

// An attack window of 0.3 s with two spheres. Their radii and offsets differ on all counts that
// the window test compares, so swapped spheres or axes show up as a wrong position or radius.
const char* const c_szAttackKeys = "DuringTime 0.3\nEnableHitProcess 0\nHittingType 1\nStiffenTime 0\n"
                                   "InvisibleTime 0\nExternalForce 0\nCollisionType 0\nSphereDataCount 2\n"
                                   "Group SphereData00\n{\nRadius 20\nPosition 10 0 0\n}\n"
                                   "Group SphereData01\n{\nRadius 30\nPosition 0 50 5\n}\n";

// Direct3D matrices of this kind transform row vectors, so the translation stands in the fourth
// row.
D3DXVECTOR3 Translation(const D3DXMATRIX& c_rMatrix)
{
    return {c_rMatrix._41, c_rMatrix._42, c_rMatrix._43};
}

class ActorMotionEventTest : public MotionFixture
{
protected:
    ActorMotionEventTest()
    {
        // The wait motion has to be in the race before MakeActor runs, because its Stop call puts
        // the actor into waiting.
        AddMotion(MOTION_WAIT, 2.0f);
        // The effect indices are process-wide; each test finds its instances from 1 on.
        CEffectManager::SetIndexCounter(1);
    }
    // Empties the effect manager while the fixture's members are still alive; the manager's own
    // destructor runs after this body.
    ~ActorMotionEventTest() override { m_effects.Destroy(); }

    // An actor of the race at the pixel position, waiting from local time 0, reporting its warps.
    std::unique_ptr<EventProbe> MakeActor(const D3DXVECTOR3& c_rv3PixelPosition = {0, 0, 0})
    {
        // The race comes first, since the motions belong to it, and the local time is set before
        // Stop so that the wait starts at 0. The position is given in pixels: y -2000 there is y
        // 2000 in the world.
        auto pActor = std::make_unique<EventProbe>();
        EXPECT_TRUE(pActor->SetRace(c_dwRace));
        pActor->SetLocalTime(0.0f);
        pActor->Stop();
        pActor->SetPixelPosition(c_rv3PixelPosition);
        // The actor is handed a plain pointer to the fixture's recorder. The recorder outlives it,
        // because a test's locals are destroyed before the fixture.
        pActor->SetEventHandler(&m_warps);
        return pActor;
    }

    CEffectManager m_effects;
    CWarpRecorder m_warps;
};
} // namespace

TEST_F(ActorMotionEventTest, EventsFireWhenTheFrameCounterPassesTheirFrame)
{
    // Event type 9 is the warp. The same script goes to a plain motion and to a swinging one, so a
    // different firing time can come only from the way the motion counts its frames.
    const std::string c_strWarpAtZero = Events({Event(9, 0)});
    AddMotion(MOTION_SPECIAL_1, 1.0f, c_strWarpAtZero);
    AddMotion(MOTION_NORMAL_ATTACK, 1.0f, c_szSwing + c_strWarpAtZero);
    // 0.05 s at 60 frames a second are three frames, 0 to 2. The two events therefore sit on the
    // first and the last frame of the loop, the places where wrapping round could lose or double
    // one.
    AddMotion(c_wSecondMotion, 0.05f, Events({Event(9, 0), Event(9, 2)}));
    auto pActor = MakeActor();
    // A target on the actor's own place: each warp leaves it there and reports.
    pActor->m_kFlyTarget = CFlyTarget(D3DXVECTOR3(0, 0, 0));

    // One frame per update: frame 0 fires on the first.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    UpdateAt(*pActor, 0.0f);
    EXPECT_EQ(m_warps.warps.size(), 1u);
    // Half a second later this is still one further frame, and the event of frame 0 is not fired a
    // second time.
    UpdateAt(*pActor, 0.5f);
    EXPECT_EQ(m_warps.warps.size(), 1u);

    // A swing counts frames with its time: frame 0 fires once 1/60 s has passed.
    m_warps.warps.clear();
    // With the clock back at 0 before the start, motion time and local time are the same number in
    // the checks below.
    pActor->SetLocalTime(0.0f);
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_NORMAL_ATTACK));
    UpdateAt(*pActor, 0.0f);
    // 0.016 s are 0.96 of a frame, so no whole frame has passed yet and the event stays pending.
    UpdateAt(*pActor, 0.016f);
    EXPECT_EQ(m_warps.warps.size(), 0u);
    UpdateAt(*pActor, 1.0f / 60.0f);
    EXPECT_EQ(m_warps.warps.size(), 1u);

    // A loop of three frames fires both of its events again on every cycle.
    m_warps.warps.clear();
    ASSERT_TRUE(pActor->InterceptLoopMotion(c_wSecondMotion));
    ASSERT_EQ(pActor->GetCurrentMotionNode().dwFrameCount, 3u);
    // Nine updates at an unchanged local time make three cycles of three frames, with two events
    // in each: six warps. The loop goes round by its frame counter alone.
    for (int i = 0; i < 9; ++i)
        pActor->UpdateMotion();
    EXPECT_EQ(m_warps.warps.size(), 6u);
}

TEST_F(ActorMotionEventTest, AHandlerThatStartsAnotherMotionEndsTheEventsOfTheOldOne)
{
    // Both events lie on frame 0, the warp before the hiding, so the handler changes the motion
    // while the second event of the same frame is still to come.
    AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(9, 0), Event(8, 0)}));
    auto pActor = MakeActor();
    pActor->m_kFlyTarget = CFlyTarget(D3DXVECTOR3(0, 0, 0));
    // Starts the wait from inside the callback, which replaces the very motion whose events are
    // being fired. The actor must stop going through the old event list at that point.
    struct CWaitOnWarp : CActorInstance::IEventHandler
    {
        void OnWarp(const SEventState&) override { pActor->InterceptLoopMotion(MOTION_WAIT); }
        CActorInstance* pActor = nullptr;
    } handler;
    // The handler needs the actor and the actor needs the handler, so the pointer is filled in
    // before the handler is installed and before the first event can fire.
    handler.pActor = pActor.get();
    pActor->SetEventHandler(&handler);

    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->UpdateMotion();
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    // Starting the wait shows the actor, but a hiding event fired after that would hide it again.
    // Being visible here proves that the rest of the old frame was skipped.
    EXPECT_FALSE(pActor->IsHidden());
}

TEST_F(ActorMotionEventTest, AnAttackWindowOpensWhereTheActorStandsAndStaysThere)
{
    AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(4, 0, c_szAttackKeys)}));
    struct SCase
    {
        // At rotation 0 the offset (10, 0, 0) lands at x 1000 - 10 = 990 and (0, 50, 5) at y 2050.
        // A quarter turn takes those world offsets (-10, 0) to (0, -10) and (0, 50) to (-50, 0),
        // which gives the second row.
        float fRotation;
        D3DXVECTOR3 v3First, v3Second; // the spheres at (10, 0, 0) and (0, 50, 5) of an actor at (1000, 2000, 30)
    };
    for (const SCase& c :
         {SCase{0.0f, {990, 2000, 30}, {1000, 2050, 35}}, SCase{90.0f, {1000, 1990, 30}, {950, 2000, 35}}})
    {
        SCOPED_TRACE(c.fRotation);
        auto pActor = MakeActor(D3DXVECTOR3(1000, -2000, 30));
        pActor->SetRotation(c.fRotation);
        EventProbe other;
        // A victim left over from an earlier window, with a hit time far beyond this one. Opening
        // the window has to clear it, or that actor could not be hit until 9.0.
        pActor->m_kSplashArea.VictimNextHitTime[&other] = 9.0f;
        // The arguments are the blend time and the skill number; the 5 has to arrive in the splash
        // area unchanged.
        ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1, 0.1f, 5));
        ASSERT_TRUE(pActor->IsAttacking());
        // The first update fires frame 0 although the clock already reads 0.1. The window's end
        // counts from that local time: 0.1 + 0.3 = 0.4.
        UpdateAt(*pActor, 0.1f);

        // A reference to the live area, so the checks after the actor has moved read its current
        // content.
        const CActorInstance::SAttackInstance& c_rArea = pActor->m_kSplashArea;
        EXPECT_EQ(c_rArea.isEnableSendPacket, FALSE);
        EXPECT_EQ(c_rArea.uSkill, 5u);
        EXPECT_EQ(c_rArea.dwMotionKey, pActor->GetCurrentMotionNode().dwMotionKey);
        EXPECT_FLOAT_EQ(c_rArea.fEndTime, 0.4f);
        ASSERT_NE(c_rArea.pcAttackEvent, nullptr);
        EXPECT_EQ(c_rArea.pcAttackEvent->CollisionData.SphereDataVector.size(), 2u);
        EXPECT_TRUE(c_rArea.VictimNextHitTime.empty());
        ASSERT_EQ(c_rArea.SphereVector.size(), 2u);
        // This has to be a copy, because the reference above would follow any change and the later
        // comparison would compare the spheres with themselves.
        const std::vector<SDynamicSphere> c_opened = c_rArea.SphereVector;
        for (size_t i = 0; i < 2; ++i)
        {
            const D3DXVECTOR3& c_rv3Expected = i == 0 ? c.v3First : c.v3Second;
            // The quarter turn goes through sine and cosine, so the distance to the expected point
            // is compared with a small tolerance instead of exact equality.
            const D3DXVECTOR3 v3Error = c_opened[i].v3Position - c_rv3Expected;
            EXPECT_NEAR(D3DXVec3Length(&v3Error), 0.0f, 1e-3f) << i;
            // A freshly opened sphere has not moved, so its last position equals its position and
            // the first check covers no path from somewhere else.
            EXPECT_EQ(c_opened[i].v3LastPosition, c_opened[i].v3Position);
            EXPECT_FLOAT_EQ(c_opened[i].fRadius, i == 0 ? 20.0f : 30.0f);
        }

        // Walking on during the window leaves the spheres where they opened.
        pActor->SetPixelPosition(D3DXVECTOR3(1500, -2500, 30));
        pActor->SetRotation(c.fRotation + 45.0f);
        pActor->Transform();
        // 0.3 lies before the end at 0.4, so the window is still open when the spheres are
        // compared.
        UpdateAt(*pActor, 0.3f);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(c_rArea.SphereVector[i].v3Position, c_opened[i].v3Position) << i;
    }
}

TEST_F(ActorMotionEventTest, AWarpLandsShortOfTheTargetUnlessTheCellIsBlocked)
{
    AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(9, 0)}));
    // The background is not passed to the actor. The warp reaches it through the IBackground
    // interface, so it has to exist before the events fire.
    CFakeBackground background;
    struct SCase
    {
        const char* c_szName;
        D3DXVECTOR3 v3Target; // world position
        bool isBlocked;
        D3DXVECTOR3 v3Landing;    // world position after the warp
        std::pair<int, int> cell; // pixel cell asked
    };
    // A warp stops 270 units before its target: 1000 - 270 = 730. If that cell is blocked the
    // actor stays at y 0. From the target's own place there is no distance to shorten, yet its
    // cell is still asked.
    const SCase c_aCases[] = {
        {"free", {100, 1000, 0}, false, {100, 730, 0}, {100, -730}},
        {"blocked", {100, 1000, 0}, true, {100, 0, 0}, {100, -730}},
        {"own place", {100, 0, 0}, false, {100, 0, 0}, {100, 0}},
    };
    for (const SCase& c : c_aCases)
    {
        SCOPED_TRACE(c.c_szName);
        // The background and the recorder are shared by the cases, so each case begins by emptying
        // what the one before left in them.
        background.blocked.clear();
        background.asked.clear();
        if (c.isBlocked)
            background.blocked.insert(c.cell);
        m_warps.warps.clear();
        auto pActor = MakeActor(D3DXVECTOR3(100, 0, 0));
        pActor->m_kFlyTarget = CFlyTarget(c.v3Target);
        ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
        UpdateAt(*pActor, 0.0f);

        EXPECT_EQ(pActor->GetActorPosition(), c.v3Landing);
        ASSERT_EQ(background.asked.size(), 1u);
        EXPECT_EQ(background.asked[0], c.cell);
        // The actor turns towards the target from where it ends up, so a blocked warp still turns
        // it, measured from its old place.
        EXPECT_FLOAT_EQ(pActor->GetTargetRotation(),
                        GetDegreeFromPosition2(c.v3Landing.x, c.v3Landing.y, c.v3Target.x, c.v3Target.y));
        // A blocked warp is reported like a free one, with the position unchanged. The report is
        // in pixels, so y changes its sign again.
        ASSERT_EQ(m_warps.warps.size(), 1u);
        EXPECT_EQ(m_warps.warps[0].v3Position, D3DXVECTOR3(c.v3Landing.x, -c.v3Landing.y, c.v3Landing.z));
    }

    // Without a target nothing moves, nothing is asked and nobody hears of it.
    m_warps.warps.clear();
    background.asked.clear();
    auto pActor = MakeActor(D3DXVECTOR3(100, 0, 0));
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    UpdateAt(*pActor, 0.0f);
    EXPECT_TRUE(m_warps.warps.empty());
    EXPECT_TRUE(background.asked.empty());
}

TEST_F(ActorMotionEventTest, AFlyEventLaunchesOnlyAtAValidTarget)
{
    // The timer and the flying manager must exist before AddMotion, because loading the script is
    // what registers the arrow file with the manager.
    CTimer timer;
    CFlyingManager flying;
    WriteText("arrow.msf", "InitialVelocity 1000\nRange 5000\n");
    AddMotion(MOTION_SPECIAL_1, 1.0f,
              Events({Event(6, 0,
                            "AttachingEnable 1\nAttachingBoneName \"none\"\nFlyFileName \"arrow.msf\"\n"
                            "FlyPosition 0 0 100\n")}));
    // Nothing in the test registers the arrow itself, so finding it here shows that reading the
    // event did so.
    ASSERT_NE(flying.GetFlyingData(GetCaseCRC32("arrow.msf")), nullptr);
    auto pActor = MakeActor(D3DXVECTOR3(10, -20, 0));
    CShotRecorder shots;
    pActor->SetFlyEventHandler(&shots);

    // The first run has no target: the event fires on frame 0, but neither a projectile nor a
    // report comes of it.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1, 0.1f, 7));
    UpdateAt(*pActor, 0.0f);
    EXPECT_EQ(flying.GetInstanceCount(), 0u);
    EXPECT_TRUE(shots.shots.empty());

    pActor->m_kFlyTarget = CFlyTarget(D3DXVECTOR3(500, 20, 100));
    // Starting the motion again rewinds its frames, so the same event fires a second time, now
    // with a target.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1, 0.1f, 7));
    UpdateAt(*pActor, 0.0f);
    ASSERT_EQ(flying.GetInstanceCount(), 1u);
    const CFlyingInstance& c_rFly = *flying.GetInstanceList().front();
    // A bone the body lacks adds nothing to the start.
    EXPECT_EQ(c_rFly.GetPosition(), D3DXVECTOR3(10, 20, 100));
    // The cast turns the pointer into the base class one the projectile hands back, so that both
    // sides have the same type and address.
    EXPECT_EQ(c_rFly.GetOwner(), static_cast<IActorInstance*>(pActor.get()));
    EXPECT_EQ(c_rFly.GetEventHandler(), &shots);
    EXPECT_EQ(c_rFly.GetSkillIndex(), 7u);
    EXPECT_EQ(shots.shots, std::vector<DWORD>{7});
    // The projectile points to the actor and to the recorder, and both are destroyed before the
    // manager. Its instances are therefore removed while those two still exist.
    flying.Destroy();
}

// Scripts written on Windows name their files with backslashes: each event finds what it registered, under the key
// the managers file it by.
TEST_F(ActorMotionEventTest, EventsNamingTheirFilesWithBackslashesShowTheirEffectsAndArrows)
{
    CTimer timer;
    CFlyingManager flying;
    WriteText("fx/hit.tse", "BoundingSphereRadius 0\n");
    WriteText("fly/arrow.msf", "InitialVelocity 1000\nRange 5000\n");
    // In the script this reads FX\Hit.tse, which differs from the file written above in both case
    // and separator. The lookups below use the lower-case path with a forward slash.
    const std::string c_strEffect = "EffectFileName \"FX\\Hit.tse\"\nEffectPosition 0 0 0\n";
    AddMotion(MOTION_SPECIAL_1, 1.0f,
              Events({Event(1, 0, "IndependentFlag 1\nAttachingEnable 0\nAttachingBoneName \"\"\n" + c_strEffect),
                      Event(10, 0, c_strEffect),
                      Event(6, 0,
                            "AttachingEnable 0\nAttachingBoneName \"\"\nFlyFileName \"Fly\\Arrow.msf\"\n"
                            "FlyPosition 0 0 0\n")}));
    CEffectData* pData = nullptr;
    ASSERT_TRUE(m_effects.GetEffectData(GetCaseCRC32("fx/hit.tse"), &pData));
    ASSERT_NE(flying.GetFlyingData(GetCaseCRC32("fly/arrow.msf")), nullptr);
    auto pActor = MakeActor();
    // The effect at the target and the arrow both need a valid target; without one just the first
    // effect would appear.
    pActor->m_kFlyTarget = CFlyTarget(D3DXVECTOR3(500, 0, 0));

    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    UpdateAt(*pActor, 0.0f);
    EXPECT_EQ(m_effects.GetInstanceCount(), 2u) << "the effect and the one at the target";
    EXPECT_EQ(flying.GetInstanceCount(), 1u);
    flying.Destroy();
}

TEST_F(ActorMotionEventTest, AHiddenActorShowsAgainOnAShowEventOrAnyNewMotion)
{
    // Type 8 hides and type 7 shows. With frame 1 free between them the test sees the hidden state
    // last for more than one update.
    AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(8, 0), Event(7, 2)}));
    auto pActor = MakeActor();
    // Hiding is checked on the flag, the render mode and the alpha value together, since all three
    // have to change both ways.
    auto ExpectShown = [&](bool isShown)
    {
        EXPECT_EQ(pActor->IsHidden(), !isShown);
        EXPECT_EQ(pActor->GetRenderMode(),
                  DWORD(isShown ? CActorInstance::RENDER_MODE_NORMAL : CActorInstance::RENDER_MODE_BLEND));
        EXPECT_EQ(pActor->GetAlphaValue(), isShown ? 1.0f : 0.0f);
    };

    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->UpdateMotion();
    // The second update handles frame 1, which has no event, so the actor is still hidden; the
    // third reaches frame 2 and shows it.
    pActor->UpdateMotion();
    ExpectShown(false);
    pActor->UpdateMotion();
    ExpectShown(true);

    // Cut short by an intercepted motion, or by a queued one.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->UpdateMotion();
    ExpectShown(false);
    ASSERT_TRUE(pActor->InterceptLoopMotion(MOTION_WAIT));
    ExpectShown(true);

    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->UpdateMotion();
    // Queueing a motion does not show the actor yet. The wait is due at 1.0 - 0.1 = 0.9, and the
    // update at 5.0 is the first one past that.
    ASSERT_TRUE(pActor->PushLoopMotion(MOTION_WAIT, 0.1f));
    ExpectShown(false);
    UpdateAt(*pActor, 5.0f);
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    ExpectShown(true);
}

TEST_F(ActorMotionEventTest, ASoundEventLogsAndPlaysOneSoundWhereTheActorStands)
{
    // The recorded sound calls are process-wide, so they are reset before the test and once more
    // after it. The inner block makes sure that the sound manager is gone by then.
    soundrt::ResetForTests();
    CSoundData::InstallPackFileCallbacks();
    {
        CSoundManager sound;
        ASSERT_TRUE(sound.Create());
        const auto tone =
            soundmaker::MakeWav(soundmaker::EFormat::Pcm16, 8000, 1, soundmaker::MakeSine(8000, 1, 1.0f, 440.0f, 0.5f));
        WriteText("hit.wav", std::string(tone.begin(), tone.end()));
        AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(5, 0, "SoundFileName \"hit.wav\"\n")}));
        auto pActor = MakeActor(D3DXVECTOR3(10, -20, 0));
        // Throws away the calls that creating the manager and preparing the actor made, so that
        // the count below covers the motion alone.
        soundrt::TakeCalls();

        ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
        pActor->UpdateMotion();
        // A second update passes frame 1, where a sound that fired twice would add another start
        // call and another log line.
        pActor->UpdateMotion();
        const std::vector<std::string> calls = soundrt::TakeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "AIL_start_3D_sample"), 1);
        const std::string log = m_log->LogText();
        const size_t uFirst = log.find("PLAY SOUND: hit.wav");
        EXPECT_NE(uFirst, std::string::npos);
        // The search goes on one character behind the first hit, so finding nothing means that the
        // line was logged exactly once.
        EXPECT_EQ(log.find("PLAY SOUND: hit.wav", uFirst + 1), std::string::npos);
        sound.Destroy();
    }
    soundrt::ResetForTests();
}

TEST_F(ActorMotionEventTest, EffectEventsStayFollowTheActorOrGoToTheTarget)
{
    WriteText("fx.tse", "BoundingSphereRadius 0\n");
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx.tse", &dwKey));
    ASSERT_EQ(dwKey, GetCaseCRC32("fx.tse"));
    const std::string c_strEffect = "EffectFileName \"fx.tse\"\nEffectPosition 1 2 3\n";
    // Four events on one frame: an independent effect, one attached without a bone, and two on a
    // bone the body lacks, with and without following. The last places nothing, which leaves three
    // instances, two of them in the actor's list.
    AddMotion(MOTION_SPECIAL_1, 1.0f,
              Events({Event(1, 0, "IndependentFlag 1\nAttachingEnable 0\nAttachingBoneName \"\"\n" + c_strEffect),
                      Event(1, 0, "AttachingEnable 0\nAttachingBoneName \"\"\n" + c_strEffect),
                      Event(1, 0, "AttachingEnable 1\nFollowingEnable 1\nAttachingBoneName \"hand\"\n" + c_strEffect),
                      Event(1, 0, "AttachingEnable 1\nAttachingBoneName \"hand\"\n" + c_strEffect)}));
    AddMotion(c_wSecondMotion, 1.0f,
              Events({Event(10, 0, c_strEffect), Event(10, 0, c_strEffect + "FollowingEnable 1\n")}));
    const std::string c_strLine = c_strEffect + "FishingEffectFlag 1\n";
    AddMotion(c_wThirdMotion, 1.0f, Events({Event(10, 0, c_strLine), Event(10, 1, c_strLine)}));

    // An independent effect is left in the world; attached ones ride the actor. A bone the body lacks places none
    // that does not follow.
    auto pActor = MakeActor(D3DXVECTOR3(100, -200, 0));
    pActor->Transform();
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->UpdateMotion();
    EXPECT_EQ(m_effects.GetInstanceCount(), 3u);
    ASSERT_EQ(pActor->m_AttachingEffectList.size(), 2u);
    std::vector<DWORD> independent;
    // The fixture restarted the indices at 1, so the few instances of this test lie in this range.
    // The one alive but not in the actor's list is the independent one.
    for (DWORD dwIndex = 1; dwIndex < 10; ++dwIndex)
        if (m_effects.IsAliveEffect(dwIndex) &&
            std::none_of(pActor->m_AttachingEffectList.begin(), pActor->m_AttachingEffectList.end(),
                         [&](const auto& c_rEffect) { return c_rEffect.dwEffectIndex == dwIndex; }))
            independent.push_back(dwIndex);
    ASSERT_EQ(independent.size(), 1u);
    // The actor stands at world (100, 200, 0), and the effect's offset (1, 2, 3) is added to that.
    EXPECT_EQ(Translation(m_effects.GetInstance(independent[0])->GetGlobalMatrix()), D3DXVECTOR3(101, 202, 3));
    // After the move to world (500, 500, 0) the attached effect has to be at (501, 502, 3), while
    // the independent one keeps its first matrix.
    pActor->SetPixelPosition(D3DXVECTOR3(500, -500, 0));
    pActor->Transform();
    pActor->Update();
    EXPECT_EQ(Translation(m_effects.GetInstance(independent[0])->GetGlobalMatrix()), D3DXVECTOR3(101, 202, 3));
    EXPECT_EQ(Translation(m_effects.GetInstance(pActor->m_AttachingEffectList[0].dwEffectIndex)->GetGlobalMatrix()),
              D3DXVECTOR3(501, 502, 3));

    // At the target: without one nothing; at a position beside it; on a target actor riding it when following.
    const size_t uBefore = m_effects.GetInstanceCount();
    ASSERT_TRUE(pActor->InterceptOnceMotion(c_wSecondMotion));
    pActor->UpdateMotion();
    EXPECT_EQ(m_effects.GetInstanceCount(), uBefore);
    auto pTarget = MakeActor(D3DXVECTOR3(0, -1000, 0));
    pActor->m_kFlyTarget = CFlyTarget(pTarget.get());
    ASSERT_TRUE(pActor->InterceptOnceMotion(c_wSecondMotion));
    pActor->UpdateMotion();
    // Both events place an effect at the target actor, but only the following one enters that
    // actor's list. The shooter's own list does not change.
    EXPECT_EQ(m_effects.GetInstanceCount(), uBefore + 2);
    EXPECT_EQ(pTarget->m_AttachingEffectList.size(), 1u);
    EXPECT_EQ(pActor->m_AttachingEffectList.size(), 2u);

    // The fishing line lands at the fishing point, replaces the one before and goes with the next motion.
    CActorInstance::IEventHandler::SEventState kState;
    kState.v3Position = D3DXVECTOR3(30, 40, 0);
    pActor->SetSyncState(kState);
    ASSERT_TRUE(pActor->InterceptOnceMotion(c_wThirdMotion));
    pActor->UpdateMotion();
    const DWORD dwFirstLine = pActor->GetTargetEffectInstance();
    ASSERT_TRUE(m_effects.IsAliveEffect(dwFirstLine));
    EXPECT_EQ(Translation(m_effects.GetInstance(dwFirstLine)->GetGlobalMatrix()), D3DXVECTOR3(30, 40, 0));
    // The second event lies on frame 1, so this update puts down a new line, which takes the place
    // of the first as the target effect.
    pActor->UpdateMotion();
    EXPECT_NE(pActor->GetTargetEffectInstance(), dwFirstLine);
    EXPECT_TRUE(m_effects.IsAliveEffect(pActor->GetTargetEffectInstance()));
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_WAIT));
    EXPECT_EQ(pActor->GetTargetEffectInstance(), CActorInstance::c_dwNoTargetEffect);
}

TEST_F(ActorMotionEventTest, ScreenWavingShakesTheCameraNearTheCentre)
{
    CGameEventManager events;
    AddMotion(MOTION_SPECIAL_1, 1.0f, Events({Event(2, 0, "DuringTime 0.5\nPower 7\nAffectingRange 100\n")}));
    // The actor stands at the origin and the centre is moved away from it. The range of 100
    // includes its border: at 100 the power 7 becomes the amplitude, at 101 nothing shakes.
    for (float fDistance : {100.0f, 101.0f})
    {
        ShakeProbe::Reset();
        events.SetCenterPosition(fDistance, 0, 0);
        auto pActor = MakeActor();
        pActor->Transform();
        ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
        pActor->UpdateMotion();
        EXPECT_EQ(ShakeProbe::Amplitude(), fDistance <= 100.0f ? 7 : 0) << fDistance;
    }
    // Leaves no amplitude behind for tests that run later in the same process.
    ShakeProbe::Reset();
}
