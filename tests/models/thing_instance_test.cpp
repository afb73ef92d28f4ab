// Thing instances: parts built from model-file sets, motions by key, the clock with its delay, the drawing passes,
// bounds, heights and picking, attachments between instances, and the index errors.
#include "foundation/timer/Timer.h"
#include "models/thing/GraphicThingInstance.h"
#include "tests/models/LODFixture.h"

#include <functional>

namespace
{
using namespace modeltest;

// Reaches the parts, to leave one empty as a broken owner could.
struct ThingProbe : CGraphicThingInstance
{
    // The reset empties the slot but keeps it in the vector, so index i still passes the range
    // checks and meets a null part. There is no check of i here: it must be below the number of
    // reserved parts.
    void DropPart(size_t i) { m_LODControllerVector[i].reset(); }
};

// One instance, three loaded files and a clock the test moves by hand. Nothing is built
// beforehand: a test calls Build for the usual two parts or reserves its own.
class ThingInstanceTest : public LODFixture
{
protected:
    void SetUp() override
    {
        // The base comes up first because LoadThing below needs it, and TearDown closes it last
        // for the same reason.
        LODFixture::SetUp();
        // The lambda reads m_dwNow at each call, so raising the field is enough to move time. It
        // captures the fixture, which is why TearDown must put an empty source back before the
        // fixture goes.
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        m_dwNow += 1; // the timer's clock starts at 0, which it reads as not started
        m_timer->Advance();
        m_cameras = std::make_unique<CCameraManager>();
        SetCamera({0, -100, 100}, {0, 0, 0});

        // The walk keeps no motion of its own figure, only one in which the root goes from y = 0
        // to y = 100 in one second. Half a second is therefore 50 units, which the root motion
        // test relies on.
        SModelFile walk = Figure({});
        walk.animations.clear();
        walk.animations.push_back({"walk", 1.0f, true, {{"root", {{0, {0, 0, 0}}, {1, {0, 100, 0}}}, {}}}});
        m_pBody = LoadThing("character/body.gr2", Figure({6, 6, 6}));
        m_pSword = LoadThing("character/sword.gr2", Weapon());
        m_pWalk = LoadThing("character/walk.gr2", walk);
        // A failed assertion leaves SetUp here with m_pThing still null.
        ASSERT_TRUE(m_pBody && m_pSword && m_pWalk);
        m_pThing = CGraphicThingInstance::New();
    }
    void TearDown() override
    {
        // The instance goes first, while the timer, the cameras and the files it refers to still
        // exist. The pointer may be null here, as after MotionsByKey, which deletes the instance
        // itself.
        CGraphicThingInstance::Delete(m_pThing);
        CGraphicThingInstance::DestroySystem();
        m_cameras.reset();
        m_timer.reset();
        platform::SetTimeSource({});
        LODFixture::TearDown();
    }

    void SetCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
    {
        m_cameras->GetCurrentCamera()->SetViewParams(eye, target, D3DXVECTOR3(0, 0, 1));
    }
    // The order matters: the timer takes its step from m_dwNow, and the instance then takes its
    // step from the timer. Frame(100) is a tenth of a second, and Frame(0) runs an update in which
    // no time passes.
    void Frame(DWORD dwMilliseconds)
    {
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
        m_pThing->UpdateTime();
    }
    // Part 0: the body at three levels (one file whose models are the levels); part 1: the sword.
    void Build(CGraphicThingInstance& rThing)
    {
        // Sets and parts must be reserved before their indexes can be used. A part is filled from
        // its set at the moment of SetModelInstance, so all files of the set have to be registered
        // by then.
        rThing.ReserveModelThing(2);
        rThing.RegisterModelThing(0, m_pBody);
        rThing.RegisterLODThing(0, m_pBody);
        rThing.RegisterLODThing(0, m_pBody);
        rThing.RegisterModelThing(1, m_pSword);
        rThing.ReserveModelInstance(2);
        // In a helper, a failed ASSERT returns only from the helper, so the calling test would go
        // on with unfinished parts.
        ASSERT_TRUE(rThing.SetModelInstance(0, 0, 0));
        ASSERT_TRUE(rThing.SetModelInstance(1, 1, 0));
    }
    size_t Draws(void (CGraphicThingInstance::*pPass)())
    {
        // Cleared first, so that the count holds the draw calls of this one pass and none from
        // loading or from an earlier pass.
        Recorder().Clear();
        (m_pThing->*pPass)();
        return Recorder().Count("DrawIndexedPrimitive");
    }

    // Milliseconds. It starts well above 0 because the timer takes 0 as not started, and it also
    // drives the resource manager's deletion delay.
    DWORD m_dwNow = 1000;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    // The loader keeps one reference to each of these three files, so a count of 1 means that no
    // set, part or motion key uses the file any more.
    CGraphicThing* m_pBody = nullptr;
    CGraphicThing* m_pSword = nullptr;
    CGraphicThing* m_pWalk = nullptr;
    CGraphicThingInstance* m_pThing = nullptr;
};

TEST_F(ThingInstanceTest, PartsAreBuiltFromTheirSetsWithTheMainModelCurrent)
{
    EXPECT_EQ(m_pThing->GetType(), 0xADF21F13u);
    Build(*m_pThing);
    CGrannyLODController* pBody = m_pThing->GetLODControllerPointer(0);
    ASSERT_NE(pBody, nullptr);
    // Every file of the set adds model 0 of it: three levels, the first added is current and last.
    EXPECT_EQ(pBody->GetModelInstanceCount(), 3u);
    EXPECT_EQ(pBody->GetModelInstance(), pBody->GetModelInstanceByIndex(2));
    EXPECT_EQ(m_pThing->GetLODControllerPointer(1)->GetModelInstanceCount(), 1u);

    // A part following another's skeleton.
    ASSERT_TRUE(m_pThing->SetModelInstance(1, 0, 0, 0));
    // Part 1 had one model from the sword's set. A count of 3, not 4, shows that building again
    // replaces the models instead of adding to them.
    EXPECT_EQ(m_pThing->GetLODControllerPointer(1)->GetModelInstanceCount(), 3u);

    // Registering again replaces the set; a null entry stops the build with false.
    m_pThing->RegisterModelThing(0, m_pSword);
    // RegisterModelThing starts the set afresh, so three entries become one, whereas
    // RegisterLODThing adds to what is there.
    EXPECT_EQ(m_pThing->GetModelThingSetSize(0), 1);
    m_pThing->RegisterLODThing(0, nullptr);
    EXPECT_FALSE(m_pThing->SetModelInstance(0, 0, 0));
    // The failed build does not bring back the old three levels: the sword was already added when
    // the null entry stopped it. After false, the part may hold part of a set.
    EXPECT_EQ(m_pThing->GetLODControllerPointer(0)->GetModelInstanceCount(), 1u);
}

TEST_F(ThingInstanceTest, IndexErrorsAreLoggedAndChangeNothing)
{
    // This instance lives on the stack and is destroyed by scope, so it never passes through New
    // and Delete like the others.
    ThingProbe probe;
    CGraphicThingInstance* pThing = &probe;
    Build(probe);
    CGrannyLODController* pBody = pThing->GetLODControllerPointer(0);
    // Kept to compare by address later: if a refused call had rebuilt part 0, its current model
    // would be a different object.
    CGrannyModelInstance* pMain = pBody->GetModelInstance();
    // It has no parts at all, so even index 0 is out of range in it. The case that attaches from
    // it depends on that.
    CGraphicThingInstance* pOther = CGraphicThingInstance::New();
    // A call that must be refused and the line it must log. std::function is needed because every
    // lambda has a type of its own.
    struct SCase
    {
        std::function<void()> call;
        const char* c_szLine;
    };
    // The lines are compared as text, down to NULL for a null pointer and the backslash that a
    // loaded file's name carries. They all differ, so a line left by one case cannot pass for
    // another's, although the log is not cleared in between.
    const SCase c_aCases[] = {
        {[&] { pThing->RegisterModelThing(2, m_pSword); },
         "CGraphicThingInstance::RegisterModelThing(iModelThing=2, pModelThing=character\\sword.gr2)"},
        {[&] { pThing->RegisterModelThing(-1, nullptr); },
         "CGraphicThingInstance::RegisterModelThing(iModelThing=-1, pModelThing=NULL)"},
        {[&] { EXPECT_FALSE(pThing->SetModelInstance(2, 0, 0)); },
         "CGraphicThingInstance::SetModelInstance(iDstModelInstance=2, pModelThing=0, iSrcModel=0)"},
        {[&] { EXPECT_FALSE(pThing->SetModelInstance(0, 5, 1)); },
         "CGraphicThingInstance::SetModelInstance(iDstModelInstance=0, pModelThing=5, iSrcModel=1)"},
        {[&] { EXPECT_FALSE(pThing->SetModelInstance(0, 0, 0, 7)); },
         "CGraphicThingInstance::SetModelInstanceByOtherSkeletonInstance(iSkelInstance=7, iDstModelInstance=0, "
         "pModelThing=0, iSrcModel=0)"},
        {[&] { pThing->AttachModelInstance(3, "hand", 1); },
         "CGraphicThingInstance::AttachModelInstance(iDstModelInstance=3, c_szBoneName=hand, iSrcModelInstance=1)"},
        {[&] { pThing->AttachModelInstance(0, "hand", *pOther, 0); },
         "CGraphicThingInstance::AttachModelInstance(iDstModelInstance=0, c_szBoneName=hand, iSrcModelInstance=0)"},
        {[&] { pThing->DetachModelInstance(0, *pThing, -1); },
         "CGraphicThingInstance::AttachModelInstance(iDstModelInstance=0, iSrcModelInstance=-1)"},
        {[&] { pThing->SetMaterialImagePointer(2, "texture/skin.tga", nullptr); },
         "CGraphicThingInstance::SetMaterialImagePointer(ePart(2)<uPartCount(2), c_szImageName=texture/skin.tga, "
         "pImage=NULL) - ePart OUT OF RANGE"},
        {[&] { pThing->SetMaterialData(9, "texture/skin.tga", SMaterialData{}); },
         "CGraphicThingInstance::SetMaterialData(ePart(9)<uPartCount(2)) - ePart OUT OF RANGE"},
        {[&] { pThing->SetSpecularInfo(2, nullptr, true, 1.0f); },
         "CGraphicThingInstance::SetSpecularInfo(ePart(2)<uPartCount(2)) - ePart OUT OF RANGE"},
    };
    for (const SCase& c : c_aCases)
    {
        // The state is checked after every call, not once at the end, so that a failure points at
        // the case that changed something.
        c.call();
        EXPECT_TRUE(m_log->Has(c.c_szLine)) << c.c_szLine << "\n" << m_log->Text();
        EXPECT_EQ(pThing->GetModelThingSetSize(0), 3);
        EXPECT_EQ(pThing->GetModelThingSetSize(1), 1);
        EXPECT_EQ(pThing->GetLODControllerPointer(0)->GetModelInstance(), pMain);
        EXPECT_EQ(pBody->GetModelInstanceCount(), 3u);
        EXPECT_TRUE(pBody->GetAttachedModelData().empty());
    }

    // Bad indexes that only answer null or false.
    pThing->RegisterLODThing(2, m_pSword);
    pThing->RegisterLODThing(-1, m_pSword);
    // A set that had accepted the file would hold a further reference, so 3 shows that both calls
    // above were ignored.
    EXPECT_EQ(m_pSword->GetReferenceCount(), 3); // the loader's, set 1's and part 1's
    EXPECT_EQ(pThing->GetLODControllerPointer(2), nullptr);
    EXPECT_EQ(pThing->GetLODControllerPointer(-1), nullptr);
    // An unlikely value that shows whether a failed search writes to its output: it must still be
    // -5 after both failures, for a bad part and for an unknown bone.
    int iBone = -5;
    EXPECT_FALSE(pThing->FindBoneIndex(2, "hand", &iBone));
    EXPECT_FALSE(pThing->FindBoneIndex(0, "tail", &iBone));
    EXPECT_EQ(iBone, -5);
    EXPECT_TRUE(pThing->FindBoneIndex(0, "hand", &iBone));
    EXPECT_EQ(iBone, 2);
    // The caller gets a pointer to a matrix and no copy. The failing calls cover both indexes:
    // bone 99 of a good part, and part 5, which does not exist.
    const D3DXMATRIX* pMatrix = nullptr;
    EXPECT_FALSE(pThing->GetBoneMatrix(0, 99, &pMatrix));
    EXPECT_FALSE(pThing->GetCompositeBoneMatrix(0, 99, &pMatrix));
    EXPECT_FALSE(pThing->GetBoneMatrix(5, 0, &pMatrix));
    EXPECT_TRUE(pThing->GetBoneMatrix(0, 2, &pMatrix));
    EXPECT_TRUE(pThing->GetCompositeBoneMatrix(0, 2, &pMatrix));

    // An empty part: the material forwards say so.
    probe.DropPart(1);
    // The index is in range this time, so the range check passes and the second check, for an
    // empty part, has to catch it.
    pThing->SetMaterialImagePointer(1, "texture/skin.tga", nullptr);
    pThing->SetMaterialData(1, nullptr, SMaterialData{});
    pThing->SetSpecularInfo(1, nullptr, false, 0.0f);
    for (const char* c_szLine :
         {"CGraphicThingInstance::SetMaterialImagePointer(ePart(1), c_szImageName=texture/skin.tga, pImage=NULL) - "
          "ePart Data is NULL",
          "CGraphicThingInstance::SetMaterialData(ePart(1)) - ePart Data is NULL",
          "CGraphicThingInstance::SetSpecularInfo(ePart(1)) - ePart Data is NULL"})
        EXPECT_TRUE(m_log->Has(c_szLine)) << c_szLine;
    // Set 1 is good, but there is no part object to build into, so the answer is false.
    EXPECT_FALSE(pThing->SetModelInstance(1, 1, 0));
    // No expectation follows these two calls: coming back from them is the check, since both go
    // over the parts and meet the null one.
    pThing->SetMotionAtEnd();
    pThing->Deform();
    CGraphicThingInstance::Delete(pOther);
}

TEST_F(ThingInstanceTest, MotionsByKey)
{
    Build(*m_pThing);
    // Motion keys are free numbers, not positions: 7 and 8 are used without reserving anything.
    m_pThing->RegisterMotionThing(7, m_pBody);
    m_pThing->RegisterMotionThing(7, m_pWalk); // the first stays
    m_pThing->RegisterMotionThing(8, m_pSword);
    CGraphicThing* pFound = nullptr;
    ASSERT_TRUE(m_pThing->GetMotionThingPointer(7, &pFound));
    EXPECT_EQ(pFound, m_pBody);
    // The refused second file got no reference: its count is still the loader's 1.
    EXPECT_EQ(m_pWalk->GetReferenceCount(), 1);
    EXPECT_TRUE(m_pThing->HasMotionThing(8));
    EXPECT_FALSE(m_pThing->HasMotionThing(9));
    EXPECT_FALSE(m_pThing->GetMotionThingPointer(9, &pFound));

    // The sword's file has no animation: nothing starts.
    CGrannyModelInstance* pMain = m_pThing->GetLODControllerPointer(0)->GetModelInstance();
    // Key 8 is known but its file has no motion, while key 9 in the next call is not known at all.
    // Both must fail without starting a control on the model.
    EXPECT_FALSE(m_pThing->SetMotion(8));
    EXPECT_FALSE(m_pThing->ChangeMotion(9));
    EXPECT_EQ(pMain->GetCurrentControl(), nullptr);
    EXPECT_TRUE(m_pThing->SetMotion(7, 0.0f, 1, 1.0f));
    EXPECT_NE(pMain->GetCurrentControl(), nullptr);
    EXPECT_TRUE(pMain->IsMotionPlaying());

    // Cleared, every file is let go and the sets stay in number, empty.
    CGraphicThingInstance::Delete(m_pThing);
    // Without this, TearDown would delete the same instance a second time.
    m_pThing = nullptr;
    // Set 0 named the body three times, and part 0 and key 7 used it as well. All of those must be
    // given back to arrive at 1.
    EXPECT_EQ(m_pBody->GetReferenceCount(), 1);
    EXPECT_EQ(m_pSword->GetReferenceCount(), 1);
}

// Five frames of 0.1 s use up the delay of 0.5 s exactly, so the fifth still shows 0. The sixth is
// the first to count and counts in full: the clock then reads 0.1.
TEST_F(ThingInstanceTest, TheClockWaitsOutItsDelayAndAveragesItsFrames)
{
    Build(*m_pThing);
    m_pThing->SetDelayTime(0.5f);
    for (int i = 0; i < 5; ++i)
    {
        Frame(100);
        EXPECT_EQ(m_pThing->GetLocalTime(), 0.0f) << "frame " << i + 1;
        EXPECT_EQ(m_pThing->GetElapsedTime(), 0.0f);
    }
    Frame(100);
    EXPECT_NEAR(m_pThing->GetLocalTime(), 0.1f, 1e-6f);
    // The last local time is the clock before this frame, still 0.
    EXPECT_NEAR(m_pThing->GetLastLocalTime(), 0.0f, 1e-6f);
    // The part's instance runs on the same elapsed time.
    EXPECT_NEAR(m_pThing->GetLODControllerPointer(0)->GetModelInstance()->GetLocalTime(), 0.1f, 1e-6f);

    CGraphicThingInstance* pFresh = CGraphicThingInstance::New();
    EXPECT_FLOAT_EQ(pFresh->GetAverageElapsedTime(), 0.03f);
    // Frame would update m_pThing, so the steps are written out here for the fresh instance.
    m_dwNow += 70;
    m_timer->Advance();
    pFresh->UpdateTime();
    // The new frame weighs a quarter against the starting average: 0.03 + (0.07 - 0.03) / 4 =
    // 0.04.
    EXPECT_FLOAT_EQ(pFresh->GetAverageElapsedTime(), 0.04f);
    CGraphicThingInstance::Delete(pFresh);

    // Setting the clock must reach the parts too, or their motions would run at a different time
    // from the instance. Part 1 is checked because part 0 was seen above.
    m_pThing->SetLocalTime(3.0f);
    EXPECT_EQ(m_pThing->GetLocalTime(), 3.0f);
    EXPECT_EQ(m_pThing->GetLODControllerPointer(1)->GetModelInstance()->GetLocalTime(), 3.0f);
    m_pThing->ResetLocalTime();
    EXPECT_EQ(m_pThing->GetLocalTime(), 0.0f);
    EXPECT_EQ(m_pThing->GetLODControllerPointer(1)->GetModelInstance()->GetLocalTime(), 0.0f);
}

TEST_F(ThingInstanceTest, ObjectPassesDrawOnlyOnceDeformedButShadowReceiversAndBlockersAlways)
{
    Build(*m_pThing);
    // These three passes depend on the deformed state and must draw nothing before the first
    // Deform.
    for (auto pPass : {&CGraphicThingInstance::OnRender, &CGraphicThingInstance::OnBlendRender,
                       &CGraphicThingInstance::OnRenderShadow})
        EXPECT_EQ(Draws(pPass), 0u);
    // Each part draws its one mesh.
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRenderShadowReceiver), 2u);
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRenderPCBlocker), 2u);

    m_pThing->Deform();
    EXPECT_TRUE(m_pThing->IsDeformed());
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRender), 2u);
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRenderShadow), 2u);
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnBlendRender), 0u); // no blend material
    EXPECT_FALSE(m_pThing->HasBlendModel());

    // Initialised again, the object waits for its next deform.
    m_pThing->Initialize();
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRender), 0u);
}

TEST_F(ThingInstanceTest, BoundsHeightAndPicking)
{
    Build(*m_pThing);
    // Setting the position is not enough: Transform builds the world matrix that the bounds below
    // are placed with.
    m_pThing->SetPosition(1000, 2000, 300);
    m_pThing->Transform();

    D3DXVECTOR3 v3Center;
    float fRadius = 0.0f;
    ASSERT_TRUE(m_pThing->GetBoundingSphere(v3Center, fRadius));
    // The body's box is 100 wide on every side, so half its diagonal is 50 * sqrt(3), about 86.6.
    // The sphere adds 50 to that, which gives about 136.6. Its centre is z = 50 in the model and
    // 350 in the world.
    EXPECT_NEAR(fRadius, 50.0f * std::sqrt(3.0f) + 50.0f, 1e-3f);
    EXPECT_NEAR(v3Center.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(v3Center.y, 2000.0f, 1e-3f);
    EXPECT_NEAR(v3Center.z, 350.0f, 1e-3f);
    // The box query leaves the centre in model space: the sphere places it once.
    D3DXVECTOR3 v3Min, v3Max;
    ASSERT_TRUE(m_pThing->GetBoundingAABB(v3Min, v3Max));
    EXPECT_NEAR(v3Min.x, -50.0f, 1e-3f);
    EXPECT_NEAR(v3Max.z, 100.0f, 1e-3f);
    D3DXVECTOR3 v3Again;
    m_pThing->GetBoundingSphere(v3Again, fRadius);
    EXPECT_NEAR(v3Again.z, v3Center.z, 1e-3f);
    EXPECT_NEAR(v3Again.x, v3Center.x, 1e-3f);

    // The union of the parts' boxes, its corners placed in the world.
    m_pThing->UpdateBoundingBox();
    // The top of 100 comes from the body, as the sword ends at 30. Moved by the position, the
    // lower x is -50 + 1000 = 950 and the upper z is 100 + 300 = 400.
    EXPECT_NEAR(m_pThing->GetBoundBoxMin().x, -50.0f, 1e-3f);
    EXPECT_NEAR(m_pThing->GetBoundBoxMax().z, 100.0f, 1e-3f);
    EXPECT_NEAR(m_pThing->GetWorldBoundBoxMin().x, 950.0f, 1e-3f);
    EXPECT_NEAR(m_pThing->GetWorldBoundBoxMax().z, 400.0f, 1e-3f);
    EXPECT_NEAR(m_pThing->GetHeight(), 100.0f, 1e-3f);

    D3DXVECTOR3 v3PartMin, v3PartMax;
    EXPECT_FALSE(m_pThing->GetModelInstanceBoundBox(4, &v3PartMin, &v3PartMax));
    EXPECT_TRUE(m_pThing->GetModelInstanceBoundBox(1, &v3PartMin, &v3PartMax));
    EXPECT_NEAR(v3PartMax.z, 30.0f, 1e-3f);

    // Picking: only shown and deformed objects answer.
    PickProbe::Set(D3DXVECTOR3(1000, 2000, 2000), D3DXVECTOR3(0, 0, -1));
    float u, v, t;
    EXPECT_FALSE(m_pThing->Intersect(&u, &v, &t));
    m_pThing->Deform();
    EXPECT_TRUE(m_pThing->Intersect(&u, &v, &t));
    m_pThing->Hide();
    EXPECT_FALSE(m_pThing->Intersect(&u, &v, &t));

    // With no parts, the queries must answer 0 or false. It is deformed first, so that the missing
    // parts and not the missing deform give the false.
    CGraphicThingInstance* pEmpty = CGraphicThingInstance::New();
    EXPECT_EQ(pEmpty->GetHeight(), 0.0f);
    pEmpty->Deform();
    EXPECT_FALSE(pEmpty->Intersect(&u, &v, &t));
    float fZ = 0.0f;
    EXPECT_FALSE(pEmpty->GetObjectHeight(0, 0, &fZ));
    EXPECT_FALSE(pEmpty->PickHeightInstance(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), &u, &v));
    CGraphicThingInstance::Delete(pEmpty);
}

TEST_F(ThingInstanceTest, CollisionShapesArePlacedByTheWorldMatrix)
{
    m_pThing->SetPosition(100, 0, 0);
    m_pThing->Transform();
    SStaticCollisionRecord sphere;
    sphere.dwType = COLLISION_TYPE_SPHERE;
    sphere.fDimensions[0] = 10.0f;
    const CStaticCollisionDataVector records = {sphere};
    // The shapes are placed when this is called, so Transform has to come before it. The instance
    // has no parts, and collision needs none.
    m_pThing->UpdateCollisionData(&records);
    ASSERT_EQ(m_pThing->GetCollisionInstanceCount(), 1u);
    SDynamicSphere walker;
    walker.fRadius = 5.0f;
    // Both positions are equal, so the walker stands still. At x = 95 it is 5 from the shape's
    // centre at 100, less than the radii's sum of 15. At x = 0 the distance is 100, and they are
    // apart.
    walker.v3LastPosition = walker.v3Position = D3DXVECTOR3(95, 0, 0);
    EXPECT_TRUE(m_pThing->CollisionTest(walker));
    walker.v3LastPosition = walker.v3Position = D3DXVECTOR3(0, 0, 0);
    EXPECT_FALSE(m_pThing->CollisionTest(walker));
    m_pThing->UpdateCollisionData(nullptr);
    EXPECT_EQ(m_pThing->GetCollisionInstanceCount(), 0u);
}

TEST_F(ThingInstanceTest, UpdateTransformGivesThePartsRootMotion)
{
    m_pThing->ReserveModelThing(1);
    m_pThing->RegisterModelThing(0, m_pBody);
    m_pThing->ReserveModelInstance(1);
    ASSERT_TRUE(m_pThing->SetModelInstance(0, 0, 0));
    m_pThing->RegisterMotionThing(1, m_pWalk);
    ASSERT_TRUE(m_pThing->SetMotion(1));
    Frame(500);
    Frame(0); // the model clock catches up with the local time
    D3DXMATRIX matrix;
    D3DXMatrixIdentity(&matrix);
    m_pThing->UpdateTransform(&matrix, 0.5f, 0);
    // Half of the one-second walk moves the root by 50 along y, which is element _42 of the
    // matrix. Part 3 below does not exist, so that matrix must stay as it was.
    EXPECT_NEAR(matrix._42, 50.0f, 1e-2f);
    D3DXMATRIX untouched = m_identity;
    m_pThing->UpdateTransform(&untouched, 0.5f, 3);
    EXPECT_EQ(untouched._42, 0.0f);
}

TEST_F(ThingInstanceTest, TheCameraChoosesTheLevels)
{
    Build(*m_pThing);
    CGrannyLODController* pBody = m_pThing->GetLODControllerPointer(0);
    // Target over the object: the most detailed level.
    SetCamera({0, -3000, 0}, {0, 0, 0});
    m_pThing->OnUpdate();
    EXPECT_EQ(pBody->GetModelInstance(), pBody->GetModelInstanceByIndex(2));
    // Target 1,000 away, eye 2,000 away: band 2 of a small figure, the least detailed.
    m_pThing->SetPosition(0, 2000, 0);
    SetCamera({0, 0, 0}, {0, 1000, 0});
    m_pThing->OnUpdate();
    EXPECT_EQ(pBody->GetModelInstance(), pBody->GetModelInstanceByIndex(0));

    // There is no camera 99, so the current camera becomes null and the level must stay as it was.
    // This comes last because SetCamera uses the current camera without a check.
    m_cameras->SetCurrentCamera(99);
    m_pThing->OnUpdate();
    EXPECT_TRUE(m_log->Has("CGraphicThingInstance::UpdateLODLevel - GetCurrentCamera() == NULL"));
    EXPECT_EQ(pBody->GetModelInstance(), pBody->GetModelInstanceByIndex(0));
}

TEST_F(ThingInstanceTest, APartHungOnAnotherInstanceLeavesNoRecordWhenDeleted)
{
    Build(*m_pThing);
    CGraphicThingInstance* pWeapon = CGraphicThingInstance::New();
    pWeapon->ReserveModelThing(1);
    pWeapon->RegisterModelThing(0, m_pSword);
    pWeapon->ReserveModelInstance(1);
    ASSERT_TRUE(pWeapon->SetModelInstance(0, 0, 0));
    // The body's controller keeps the record, but the weapon is a separate instance that can be
    // deleted first. Its deletion must therefore take the record out of the body.
    m_pThing->AttachModelInstance(0, "hand", *pWeapon, 0);
    CGrannyLODController* pBody = m_pThing->GetLODControllerPointer(0);
    ASSERT_EQ(pBody->GetAttachedModelData().size(), 1u);

    // The body is deformed before the weapon, so the hand is up to date when the weapon's bone 0
    // is placed on it.
    m_pThing->Deform();
    pWeapon->Deform();
    const D3DXMATRIX* pHand = nullptr;
    ASSERT_TRUE(m_pThing->GetBoneMatrix(0, 2, &pHand));
    const D3DXMATRIX* pGrip = nullptr;
    ASSERT_TRUE(pWeapon->GetBoneMatrix(0, 0, &pGrip));
    EXPECT_NEAR(pGrip->_42, pHand->_42, 1e-4f);
    EXPECT_NEAR(pGrip->_43, pHand->_43, 1e-4f);

    CGraphicThingInstance::Delete(pWeapon);
    EXPECT_TRUE(pBody->GetAttachedModelData().empty());
    // These calls refresh the attachments, switch levels out and back, and deform. A record left
    // behind would make them use the deleted weapon.
    pBody->RefreshAttachedModelInstance();
    pBody->UpdateLODLevel(1000, 3000);
    pBody->UpdateLODLevel(0, 0);
    m_pThing->Deform();
}

TEST_F(ThingInstanceTest, AReplacedFileStillDrawsAfterTheDeletionPass)
{
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(Figure({6}));
    Write("character/old.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
    // The file is fetched from the manager directly, so that the set and the part are its only
    // users and the deletion pass can really reach it.
    auto* pOld = static_cast<CGraphicThing*>(m_manager->GetResourcePointer("character/old.gr2"));
    m_pThing->ReserveModelThing(1);
    m_pThing->RegisterModelThing(0, pOld);
    m_pThing->ReserveModelInstance(1);
    ASSERT_TRUE(m_pThing->SetModelInstance(0, 0, 0));
    // The set now names another file: only the part still uses the old one.
    m_pThing->RegisterModelThing(0, m_pBody);
    // One millisecond past the delay, so a file without users would be due in this pass.
    m_dwNow += CResourceManager::c_dwDeletingDelay + 1;
    m_manager->Update();
    EXPECT_TRUE(pOld->IsData());
    m_pThing->Deform();
    EXPECT_EQ(Draws(&CGraphicThingInstance::OnRender), 1u);

    // Rebuilt from the new set, the old file is let go and emptied by the next pass.
    ASSERT_TRUE(m_pThing->SetModelInstance(0, 0, 0));
    m_dwNow += CResourceManager::c_dwDeletingDelay + 1;
    m_manager->Update();
    // The resource object itself stays, which is why pOld can still be asked. Only its data is
    // gone.
    EXPECT_FALSE(pOld->IsData());
}

TEST_F(ThingInstanceTest, MaterialsReachTheParts)
{
    Build(*m_pThing);
    m_pThing->SetSpecularInfo(1, nullptr, true, 0.75f);
    // Read from the part's current model after the call, through its material palette. With a null
    // image name, the values still arrive at entry 0.
    const CGrannyMaterial& rSword =
        m_pThing->GetLODControllerPointer(1)->GetModelInstance()->GetMaterialPalette().GetMaterialRef(0);
    EXPECT_TRUE(rSword.IsSpecularEnable());
    EXPECT_EQ(rSword.GetSpecularPower(), 0.75f);
}
} // namespace
