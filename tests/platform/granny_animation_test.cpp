// Controls and poses: clocks, loops, ease curves, blending, skinning, root motion and handles that outlive their
// control.
#include "tests/platform/GrannyFixture.h"

#include <array>

namespace
{
using namespace grannytest;

// Indices into m_pInfo->Animations, passed to Play. The order must match the order in which
// MakeTestFile lists its animations: a swap would still compile and play the wrong motion. The
// names checked in SampledControlsListWhatThePoseBlends catch this for TURN and HOLD0.
enum
{
    TURN,
    HOLD0,
    HOLD90,
    WALK,
    PUSH
};

// Gives each test a freshly read file, one instance of its first model and poses for the three
// bones. The poses are scratch space that each sampling overwrites, so a matrix pointer taken from
// m_pWorld shows the latest sample.
class GrannyPoseTest : public RuntimeTest
{
protected:
    // The base set-up runs first. A failed ASSERT_TRUE returns from here, and googletest then
    // skips the test body, so tests may use m_pInfo without a check.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_file = Read(MakeTestFile());
        ASSERT_TRUE(m_file);
        m_pInfo = GrannyGetFileInfo(m_file.get());
        m_pInstance = GrannyInstantiateModel(m_pInfo->Models[0]);
        m_pLocal = GrannyNewLocalPose(3);
        m_pWorld = GrannyNewWorldPose(3);
    }
    void TearDown() override
    {
        // The instance was made from a model inside the file, so it goes before m_file.reset().
        // The base tear-down comes last, in reverse of SetUp.
        GrannyFreeWorldPose(m_pWorld);
        GrannyFreeLocalPose(m_pLocal);
        GrannyFreeModelInstance(m_pInstance);
        m_file.reset();
        RuntimeTest::TearDown();
    }

    // Starts the animation at model clock `start`, with speed 1 and a single loop until a test
    // changes them. The caller frees the control, or it goes with m_pInstance.
    granny_control* Play(int animation, float start = 0.0f)
    {
        return GrannyPlayControlledAnimation(start, m_pInfo->Animations[animation], m_pInstance);
    }
    // bone1's angle about z at that model clock.
    float AngleAt(float clock)
    {
        // The clock has to be set before sampling, which evaluates the controls at the instance's
        // clock. It stays set afterwards, and later checks such as GrannyControlIsComplete answer
        // for that moment.
        GrannySetModelClock(m_pInstance, clock);
        GrannySampleModelAnimationsAccelerated(m_pInstance, 3, nullptr, m_pLocal, m_pWorld);
        return AngleZ(GrannyGetWorldPose4x4(m_pWorld, 1));
    }

    FilePtr m_file;
    granny_file_info* m_pInfo = nullptr;
    granny_model_instance* m_pInstance = nullptr;
    granny_local_pose* m_pLocal = nullptr;
    granny_world_pose* m_pWorld = nullptr;
};

TEST_F(GrannyPoseTest, LocalClockSpeedAndLoops)
{
    struct SCase
    {
        float speed;
        int loops;
        float clock;
        float degrees;
        bool complete;
    };
    // TURN goes from 0 to 90 degrees in one second. Speed 2 at clock 0.25 is 0.5 s into it, so 45
    // degrees. Two loops at clock 2.5 are over, so the end pose of 90 is held and the control is
    // complete. Loop count 0 repeats without end: 1000.5 wraps to 0.5 and is not complete. A clock
    // before the start, such as -3, gives the first pose.
    const SCase cases[] = {
        {1, 1, 0.5f, 45, false}, {2, 1, 0.25f, 45, false}, {2, 1, 0.75f, 90, true},    {1, 2, 1.5f, 45, false},
        {1, 2, 2.5f, 90, true},  {1, 0, 2.5f, 45, false},  {1, 0, 1000.5f, 45, false}, {1, 1, -3.0f, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " loops " << c.loops << " clock " << c.clock);
        granny_control* pControl = Play(TURN);
        GrannySetControlSpeed(pControl, c.speed);
        GrannySetControlLoopCount(pControl, c.loops);
        EXPECT_NEAR(AngleAt(c.clock), c.degrees, 1e-2f);
        EXPECT_EQ(GrannyControlIsComplete(pControl), c.complete);
        // The raw local clock is neither wrapped nor clamped: 1000.5 and -3 come back as they are,
        // unlike the time the pose is sampled at.
        EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(pControl), c.clock * c.speed);
        // Freed within the loop, as a control left over would blend into the next case's angle.
        GrannyFreeControl(pControl);
    }
    // A start in the future and a raw clock set by hand.
    granny_control* pControl = Play(TURN, 2.0f);
    // Started at 2.0, the control is 0.5 s in at model clock 2.5, so halfway through the turn.
    EXPECT_NEAR(AngleAt(2.5f), 45.0f, 1e-2f);
    // The raw clock is moved to the animation's end while the model clock stays at 2.5. The same
    // AngleAt call now gives 90 degrees, and the control counts as complete.
    GrannySetControlRawLocalClock(pControl, GrannyGetControlLocalDuration(pControl));
    EXPECT_NEAR(AngleAt(2.5f), 90.0f, 1e-2f);
    EXPECT_TRUE(GrannyControlIsComplete(pControl));
    EXPECT_TRUE(GrannyFreeControlIfComplete(pControl));
    // No control: the rest pose.
    EXPECT_NEAR(AngleAt(0.7f), 0.0f, 1e-3f);
    // The count covers live controls of the whole runtime, so this also shows that each case above
    // gave its control back.
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), 0);
}

TEST_F(GrannyPoseTest, WorldPoseAccessorsStayInsideThePose)
{
    // Valid indices are 0 to 2 for a pose of three bones. An index just past the end, a negative
    // one and a null pose all answer null, so callers can test the pointer instead of the range.
    EXPECT_NE(GrannyGetWorldPose4x4(m_pWorld, 2), nullptr);
    EXPECT_EQ(GrannyGetWorldPose4x4(m_pWorld, 3), nullptr);
    EXPECT_EQ(GrannyGetWorldPose4x4(m_pWorld, -1), nullptr);
    EXPECT_EQ(GrannyGetWorldPoseComposite4x4(m_pWorld, 3), nullptr);
    EXPECT_EQ(GrannyGetWorldPose4x4(nullptr, 0), nullptr);

    // Sampling never writes past the smallest of skeleton and poses; the offset places the root.
    granny_world_pose* pSmall = GrannyNewWorldPose(1);
    D3DXMATRIX offset;
    D3DXMatrixTranslation(&offset, 1, 2, 3);
    // Three bones are asked for, but pSmall has room for one, so bone 0 alone is written there.
    // Element 13 is the y of the translation row, here the 2 of the offset (1, 2, 3), since the
    // root rests at the origin.
    GrannySampleModelAnimationsAccelerated(m_pInstance, 3, offset, m_pLocal, pSmall);
    EXPECT_FLOAT_EQ(GrannyGetWorldPose4x4(pSmall, 0)[13], 2.0f);
    GrannyFreeWorldPose(pSmall);
    // Rest pose: bone2 sits at (0, 10, 10) and its composite is the identity.
    GrannySampleModelAnimationsAccelerated(m_pInstance, 3, nullptr, m_pLocal, m_pWorld);
    EXPECT_FLOAT_EQ(GrannyGetWorldPose4x4(m_pWorld, 2)[13], 10.0f);
    EXPECT_FLOAT_EQ(GrannyGetWorldPose4x4(m_pWorld, 2)[14], 10.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // A composite is the inverse of the rest world matrix followed by the current world matrix.
    // With no control playing the two cancel out, so a vertex stored in rest space would stay
    // where it is.
    EXPECT_EQ(D3DXMATRIX(GrannyGetWorldPoseComposite4x4(m_pWorld, 2)), identity);
}

TEST_F(GrannyPoseTest, EaseCurvesBlendTheControls)
{
    granny_control* pOut = Play(HOLD0);
    granny_control* pIn = Play(HOLD90);
    // Endless loops keep both holds from completing by themselves, so the angles below depend on
    // the weights alone, even at clock 7.
    GrannySetControlLoopCount(pOut, 0);
    GrannySetControlLoopCount(pIn, 0);
    // The first two numbers are the start and end clocks, the last four shape the weight between
    // them: 1, 1, 0, 0 falls from one to zero, and 0, 0, 1, 1 rises the same way.
    GrannySetControlEaseOutCurve(pOut, 0.0f, 1.0f, 1, 1, 0, 0);
    GrannySetControlEaseInCurve(pIn, 0.0f, 1.0f, 0, 0, 1, 1);
    // Curves count only while their ease is on.
    EXPECT_NEAR(AngleAt(0.0f), 45.0f, 1e-2f);
    GrannySetControlEaseOut(pOut, true);
    GrannySetControlEaseIn(pIn, true);
    EXPECT_NEAR(AngleAt(0.0f), 0.0f, 1e-2f);
    // Halfway through, the mirrored curves weigh both holds equally: half of 0 and half of 90
    // degrees is 45. From 1.0 on the last weights hold, so clock 7 still gives 90.
    EXPECT_NEAR(AngleAt(0.5f), 45.0f, 1e-2f);
    EXPECT_NEAR(AngleAt(1.0f), 90.0f, 1e-2f);
    EXPECT_NEAR(AngleAt(7.0f), 90.0f, 1e-2f);

    // An empty span: the last weight from its time on, as when a motion is replaced without blending.
    GrannySetControlEaseOutCurve(pOut, 2.0f, 2.0f, 1, 1, 0, 0);
    GrannySetControlEaseInCurve(pIn, 2.0f, 2.0f, 0, 0, 1, 1);
    // An endless control completes when it is given a time to do so. The time itself counts as
    // complete: false at 1.99 and true at 2.0, the same moment at which the weights switch over.
    GrannyCompleteControlAt(pOut, 2.0f);
    EXPECT_NEAR(AngleAt(1.99f), 0.0f, 1e-2f);
    EXPECT_FALSE(GrannyControlIsComplete(pOut));
    EXPECT_NEAR(AngleAt(2.0f), 90.0f, 1e-2f);
    EXPECT_TRUE(GrannyControlIsComplete(pOut));
    GrannyFreeControl(pOut);
    GrannyFreeControl(pIn);
}

TEST_F(GrannyPoseTest, SkinningMovesPositionsAndTurnsNormals)
{
    // The torso's vertex 1 sits at bone1's rest place (0, 0, 10), half on the root and half on bone1.
    const granny_mesh& mesh = *m_pInfo->Meshes[0];
    // Source and target skeleton are the same here, so the binding just translates the mesh's own
    // bone numbers into skeleton indices.
    granny_mesh_binding* pBinding = GrannyNewMeshBinding(&mesh, m_pInfo->Skeletons[0], m_pInfo->Skeletons[0]);
    // The input layout is the mesh's own, which carries the weights and bone numbers. The output
    // keeps position, normal and texture coordinates.
    granny_mesh_deformer* pDeformer =
        GrannyNewMeshDeformer(GrannyGetMeshVertexType(&mesh), GrannyPNT332VertexType, GrannyDeformPositionNormal);
    ASSERT_NE(pDeformer, nullptr);
    auto deform = [&]
    {
        // The lambda samples at whatever clock the instance has and doesn't set one. The composite
        // matrices are the ones to deform with, because the mesh's vertices are stored in rest
        // space. The plain world matrices would apply the rest placement twice.
        GrannySampleModelAnimationsAccelerated(m_pInstance, 3, nullptr, m_pLocal, m_pWorld);
        std::vector<granny_pnt332_vertex> out(4);
        GrannyDeformVertices(pDeformer, GrannyGetMeshBindingToBoneIndices(pBinding),
                             GrannyGetWorldPoseComposite4x4Array(m_pWorld), 4, GrannyGetMeshVertices(&mesh),
                             out.data());
        return out;
    };
    granny_control* pControl = Play(PUSH);
    std::vector<granny_pnt332_vertex> out = deform();
    // Vertex 1 rests at x = 0, and bone1 is pushed 10 along x while the root stays: 0.5 * 0 + 0.5
    // * 10 = 5. The normal ignores the shift, and texture coordinates pass through unchanged.
    EXPECT_FLOAT_EQ(out[1].Position[0], 5.0f);
    EXPECT_FLOAT_EQ(out[1].Position[2], 10.0f);
    EXPECT_FLOAT_EQ(out[1].Normal[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1].Normal[2], 1.0f);
    EXPECT_FLOAT_EQ(out[2].UV[0], 0.05f);
    GrannyFreeControl(pControl);

    // bone1 turned 90 degrees: vertex 2 at (5, 0, 10), wholly on bone1, turns to (0, 5, 10); its normal (0, 0, 1)
    // lies on the axis and stays; vertex 3 mixes a quarter turned with three quarters at rest.
    pControl = Play(HOLD90);
    out = deform();
    EXPECT_NEAR(out[2].Position[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2].Position[1], 5.0f, 1e-5f);
    EXPECT_NEAR(out[2].Position[2], 10.0f, 1e-5f);
    // Vertex 3 rests at x = 5, y = 5. A quarter turn about z takes (x, y) to (-y, x), so the
    // turned share has x = -5: 0.25 * -5 + 0.75 * 5 = 2.5.
    EXPECT_NEAR(out[3].Position[0], 0.25f * -5.0f + 0.75f * 5.0f, 1e-5f);
    EXPECT_NEAR(out[3].Normal[2], 1.0f, 1e-5f);
    GrannyFreeControl(pControl);

    // A normal off the axis turns with the bone and is not moved by the translation.
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const granny_int32 bones[1] = {0};
    granny_pnt332_vertex source{{1, 0, 0}, {1, 0, 0}, {0.5f, 0.5f}};
    granny_pnt332_vertex dest{};
    granny_mesh_deformer* pRigid =
        GrannyNewMeshDeformer(GrannyPNT332VertexType, GrannyPNT332VertexType, GrannyDeformPositionNormal);
    // The source layout has no weights, so the whole vertex follows bones[0]. The matrix takes the
    // x axis to y, then adds (7, 8, 9): position (1, 0, 0) becomes (7, 9, 9), while the normal
    // becomes (0, 1, 0).
    GrannyDeformVertices(pRigid, bones, turned, 1, &source, &dest);
    EXPECT_FLOAT_EQ(dest.Position[0], 7.0f);
    EXPECT_FLOAT_EQ(dest.Position[1], 9.0f);
    EXPECT_FLOAT_EQ(dest.Normal[0], 0.0f);
    EXPECT_FLOAT_EQ(dest.Normal[1], 1.0f);
    EXPECT_FLOAT_EQ(dest.Normal[2], 0.0f);
    GrannyFreeMeshDeformer(pRigid);
    // A deformation type outside the supported ones gives null and a log line that names the
    // number, so the result needs a check before use.
    EXPECT_EQ(GrannyNewMeshDeformer(GrannyPNT332VertexType, GrannyPNT332VertexType, granny_deformation_type(7)),
              nullptr);
    EXPECT_NE(AllLog().find("deformation type 7 not supported"), std::string::npos);

    GrannyFreeMeshDeformer(pDeformer);
    GrannyFreeMeshBinding(pBinding);
}

TEST_F(GrannyPoseTest, RootMotionMovesTheMatrixAndNotThePose)
{
    granny_control* pControl = Play(WALK);
    GrannySetControlLoopCount(pControl, 0);
    D3DXMATRIX turned;
    D3DXMatrixRotationZ(&turned, D3DXToRadian(90.0f));
    D3DXMATRIX moved;
    GrannySetModelClock(m_pInstance, 0.25f);
    // The span is the given seconds ending at the current model clock, so the clock is set first.
    // WALK travels 100 units a second along y: 25 units in 0.25 s, which the quarter turn of the
    // source matrix points towards -x.
    GrannyUpdateModelMatrix(m_pInstance, 0.25f, turned, moved);
    EXPECT_NEAR(moved._41, -25.0f, 1e-4f);
    EXPECT_NEAR(moved._42, 0.0f, 1e-4f);
    EXPECT_NEAR(moved._11, turned._11, 1e-6f);
    // The sampled root stays at its start.
    GrannySampleModelAnimationsAccelerated(m_pInstance, 3, nullptr, m_pLocal, m_pWorld);
    EXPECT_FLOAT_EQ(GrannyGetWorldPose4x4(m_pWorld, 0)[13], 0.0f);

    // Across a loop end the travel goes on: 0.9 s to 1.1 s is 20 units, in place.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    GrannySetModelClock(m_pInstance, 1.1f);
    GrannyUpdateModelMatrix(m_pInstance, 0.2f, identity, moved);
    // At 0.9 s the walk is at 90 and at 0.1 s of the next loop at 10. Simply subtracting the two
    // would give -80; the loop's full 100 has to be added.
    EXPECT_NEAR(moved._42, 20.0f, 1e-3f);
    // A finished control travels no further.
    GrannySetControlLoopCount(pControl, 1);
    GrannySetModelClock(m_pInstance, 1.5f);
    // With one loop the walk ends at 1.0, so the span from 1.3 to 1.5 lies wholly past its end.
    // Source and result may be the same matrix.
    GrannyUpdateModelMatrix(m_pInstance, 0.2f, identity, identity);
    EXPECT_FLOAT_EQ(identity._42, 0.0f);

    // Blended half and half with a control that does not accumulate, the travel halves.
    granny_control* pStill = Play(HOLD0);
    // The walk loops again and travels 20 units from 1.3 to 1.5. pStill has finished its loop but
    // still weighs as much as the walk, so 10 units remain.
    GrannySetControlLoopCount(pControl, 0);
    D3DXMatrixIdentity(&identity);
    GrannyUpdateModelMatrix(m_pInstance, 0.2f, identity, identity);
    EXPECT_NEAR(identity._42, 10.0f, 1e-3f);
    GrannyFreeControl(pStill);
    GrannyFreeControl(pControl);
}

// What a pose is sampled from, as the picture checks' record lists it: each control weighing something, its animation,
// the time in it (looped) and its weight.
TEST_F(GrannyPoseTest, SampledControlsListWhatThePoseBlends)
{
    granny_control* pOut = Play(HOLD0);
    granny_control* pIn = Play(TURN, 1.0f);
    GrannySetControlLoopCount(pOut, 0);
    GrannySetControlLoopCount(pIn, 0);
    // One control fades out while the other fades in, both between clocks 1 and 2. So clock 0.5
    // sees hold0 alone, 1.5 sees both, and 2.75 sees turn alone.
    GrannySetControlEaseOutCurve(pOut, 1.0f, 2.0f, 1, 1, 0, 0);
    GrannySetControlEaseInCurve(pIn, 1.0f, 2.0f, 0, 0, 1, 1);
    GrannySetControlEaseOut(pOut, true);
    GrannySetControlEaseIn(pIn, true);
    GrannyCompleteControlAt(pOut, 2.0f);
    std::array<granny_sampled_control, 2> akSampled{};
    GrannySetModelClock(m_pInstance, 0.5f);
    ASSERT_EQ(GrannyGetSampledControls(m_pInstance, akSampled.data(), 2), 1);
    EXPECT_STREQ(akSampled[0].Animation->Name, "hold0");
    EXPECT_NEAR(akSampled[0].Time, 0.5f, 1e-4f);
    // pIn started at 1.0, so it is 1.75 s in, which its loop wraps to 0.75. pOut's weight has
    // reached zero, and it is left out of the list.
    GrannySetModelClock(m_pInstance, 2.75f);
    ASSERT_EQ(GrannyGetSampledControls(m_pInstance, akSampled.data(), 2), 1);
    EXPECT_STREQ(akSampled[0].Animation->Name, "turn");
    EXPECT_NEAR(akSampled[0].Time, 0.75f, 1e-4f);
    EXPECT_NEAR(akSampled[0].Weight, 1.0f, 1e-4f);
    GrannySetModelClock(m_pInstance, 1.5f);
    // Two weigh something; room for one writes one and counts both.
    EXPECT_EQ(GrannyGetSampledControls(m_pInstance, akSampled.data(), 1), 2);
    // The returned count may exceed the room given, so a caller must not read more entries than
    // its own array holds. The entries follow the order in which the controls were started.
    ASSERT_EQ(GrannyGetSampledControls(m_pInstance, akSampled.data(), 2), 2);
    EXPECT_STREQ(akSampled[0].Animation->Name, "hold0");
    EXPECT_STREQ(akSampled[1].Animation->Name, "turn");
    EXPECT_NEAR(akSampled[0].Weight + akSampled[1].Weight, 1.0f, 1e-3f);
    EXPECT_NEAR(akSampled[1].Time, 0.5f, 1e-4f);
    EXPECT_EQ(GrannyGetSampledControls(nullptr, akSampled.data(), 2), 0);
    GrannyFreeControl(pOut);
    GrannyFreeControl(pIn);
}

TEST_F(GrannyPoseTest, FreedHandlesChangeNothing)
{
    const int iLiveBefore = platform::GrannyGetLiveControlCount();
    granny_control* pOld = Play(TURN);
    GrannyFreeControl(pOld);
    granny_control* pNew = Play(TURN); // takes the freed slot
    // pOld now refers to a slot that pNew occupies. Each call through it must have no effect: if a
    // handle were no more than its slot, pNew would get speed 5 and three loops here.
    GrannySetControlSpeed(pOld, 5.0f);
    GrannySetControlLoopCount(pOld, 3);
    GrannyCompleteControlAt(pOld, 0.0f);
    GrannySetControlRawLocalClock(pOld, 0.9f);
    GrannyFreeControl(pOld);
    GrannyFreeControlOnceUnused(pOld);
    EXPECT_FLOAT_EQ(GrannyGetControlSpeed(pNew), 1.0f);
    EXPECT_EQ(GrannyGetControlLoopCount(pNew), 1);
    EXPECT_FALSE(GrannyControlIsComplete(pNew));
    // A freed handle reads as complete, so code that waits for a motion to end doesn't wait
    // forever. The other getters answer zero.
    EXPECT_TRUE(GrannyControlIsComplete(pOld));
    EXPECT_TRUE(GrannyFreeControlIfComplete(pOld));
    EXPECT_EQ(GrannyGetControlSpeed(pOld), 0.0f);
    EXPECT_EQ(GrannyGetControlLoopCount(pOld), 0);
    EXPECT_EQ(GrannyGetControlRawLocalClock(pOld), 0.0f);
    EXPECT_EQ(GrannyGetControlLocalDuration(pOld), 0.0f);
    EXPECT_NEAR(AngleAt(0.5f), 45.0f, 1e-2f);

    // Start and free in every way the runtime offers.
    for (int i = 0; i < 10000; ++i)
    {
        // Four ways to end a control take turns, and a leak in one of them would show in the live
        // count after the loop. In case 2 the clock is moved to one second after the start, when
        // the single loop is over, so the control handed over can be freed.
        granny_control* pControl = Play(i % 2 ? TURN : WALK, float(i));
        switch (i % 4)
        {
        case 0:
            GrannyFreeControl(pControl);
            break;
        case 1:
            GrannyCompleteControlAt(pControl, -1.0f);
            EXPECT_TRUE(GrannyFreeControlIfComplete(pControl));
            break;
        case 2:
            GrannyFreeControlOnceUnused(pControl);
            GrannySetModelClock(m_pInstance, float(i) + 1.0f);
            GrannyFreeCompletedModelControls(m_pInstance);
            break;
        default:
        {
            // Freed with its instance.
            granny_model_instance* pOther = GrannyInstantiateModel(m_pInfo->Models[1]);
            GrannyPlayControlledAnimation(0.0f, m_pInfo->Animations[TURN], pOther);
            GrannyFreeModelInstance(pOther);
            GrannyFreeControl(pControl);
        }
        }
    }
    // The one extra control is pNew. It has long completed, but was not handed over with
    // GrannyFreeControlOnceUnused, so the clean-up call leaves it alone too.
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), iLiveBefore + 1);
    // Completed controls not handed over stay.
    GrannyFreeCompletedModelControls(m_pInstance);
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), iLiveBefore + 1);
    GrannyFreeModelInstance(m_pInstance);
    // Freeing the instance took pNew along. TearDown frees m_pInstance, so it needs a fresh one
    // here.
    m_pInstance = GrannyInstantiateModel(m_pInfo->Models[0]);
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), iLiveBefore);
    EXPECT_EQ(GrannyPlayControlledAnimation(0.0f, nullptr, m_pInstance), nullptr);
}

TEST_F(GrannyPoseTest, StartingAControlFreesHandedOverOnesThatWeighNothing)
{
    const int iLiveBefore = platform::GrannyGetLiveControlCount();
    // Each control starts at clock 0. The two arguments set when it completes and whether the
    // runtime may free it by itself.
    auto Start = [&](float fCompleteAt, bool bHandOver)
    {
        granny_control* pControl = Play(TURN);
        GrannyCompleteControlAt(pControl, fCompleteAt);
        if (bHandOver)
            GrannyFreeControlOnceUnused(pControl);
        return pControl;
    };
    granny_control* pDone = Start(1.0f, true);
    granny_control* pFading = Start(3.0f, true);
    granny_control* pKept = Start(1.0f, false);
    granny_control* pLooping = Play(HOLD90); // complete by its loop, still holding its pose
    GrannyFreeControlOnceUnused(pLooping);
    GrannySetModelClock(m_pInstance, 2.0f);
    ASSERT_EQ(platform::GrannyGetLiveControlCount(), iLiveBefore + 4);

    // The new control adds one and pDone goes, so the count stays at 4. pFading isn't complete at
    // clock 2, pKept wasn't handed over, and pLooping still holds its pose.
    granny_control* pNew = Play(HOLD90, 2.0f);
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), iLiveBefore + 4);
    EXPECT_EQ(GrannyGetControlSpeed(pDone), 0.0f);
    // A speed of 1 shows that the handle is live, as a freed one reads 0.
    for (granny_control* pLive : {pFading, pKept, pLooping, pNew})
        EXPECT_EQ(GrannyGetControlSpeed(pLive), 1.0f);
    for (granny_control* pControl : {pFading, pKept, pLooping, pNew})
        GrannyFreeControl(pControl);
}

TEST_F(GrannyPoseTest, BindingToAnotherSkeletonMapsByName)
{
    SModelFile other;
    other.skeletons.push_back({"other", {{"base", -1, {}, {0, 0, 0, 1}}, {"BONE1", 0, {}, {0, 0, 0, 1}}}});
    FilePtr otherFile = Read(other);
    ASSERT_TRUE(otherFile);
    const granny_skeleton* pOther = GrannyGetFileInfo(otherFile.get())->Skeletons[0];
    const granny_mesh& torso = *m_pInfo->Meshes[0];
    // Binds twice to show that the missing bone is logged once and not for each binding: one line
    // is expected after both rounds.
    for (int i = 0; i < 2; ++i)
    {
        granny_mesh_binding* pBinding = GrannyNewMeshBinding(&torso, m_pInfo->Skeletons[0], pOther);
        // "root" is missing and falls to bone 0; "bone1" matches "BONE1".
        EXPECT_EQ(GrannyGetMeshBindingToBoneIndices(pBinding)[0], 0);
        EXPECT_EQ(GrannyGetMeshBindingToBoneIndices(pBinding)[1], 1);
        GrannyFreeMeshBinding(pBinding);
    }
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("skeleton 'other' lacks bone 'root' of mesh 'torso'"), std::string::npos);
    granny_int32 iBone = -1;
    EXPECT_TRUE(GrannyFindBoneByName(m_pInfo->Skeletons[0], "Bone2", &iBone));
    EXPECT_EQ(iBone, 2);
    // The whole name has to match apart from case, so the prefix "bone" finds nothing.
    EXPECT_FALSE(GrannyFindBoneByName(m_pInfo->Skeletons[0], "bone", &iBone));
}
} // namespace
