// Level-of-detail controllers: the limit from the first model, the level and frequency by distance, switching with
// the motion and the attachments, the shared deform buffer, and the file references held.
#include "tests/models/LODFixture.h"

namespace
{
using namespace modeltest;

void ExpectSamePose(const std::array<float, 6>& a, const std::array<float, 6>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-3f) << "element " << i;
}

class LODControllerTest : public LODFixture
{
protected:
    // A controller with one model per entry, the first (most detailed) added first.
    void Fill(CGrannyLODController& rLOD, CGraphicThing* pThing, int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            rLOD.AddModel(pThing, i);
    }
};

TEST_F(LODControllerTest, TheFirstModelsBoxSetsTheLimit)
{
    struct SCase
    {
        D3DXVECTOR3 size;
        float fLimit;
    };
    const SCase c_aCases[] = {
        {{400, 300, 450}, 5000.0f},
        {{500, 10, 10}, 25000.0f},
        {{10, 500, 10}, 25000.0f},
        {{10, 10, 500}, 25000.0f},
    };
    int iFile = 0;
    for (const SCase& c : c_aCases)
    {
        CGraphicThing* pThing = LoadThing("character/box" + std::to_string(iFile++) + ".gr2", Figure({6, 4}, c.size));
        ASSERT_NE(pThing, nullptr);
        CGrannyLODController lod;
        EXPECT_EQ(lod.GetLODLimit(), 0.0f);
        lod.AddModel(pThing, 0);
        EXPECT_EQ(lod.GetLODLimit(), c.fLimit) << c.size.x << " " << c.size.y << " " << c.size.z;
        // A later model does not change it.
        lod.AddModel(pThing, 1);
        EXPECT_EQ(lod.GetLODLimit(), c.fLimit);
        // The main model ends up last; the current one stays the main one.
        ASSERT_EQ(lod.GetModelInstanceCount(), 2u);
        EXPECT_EQ(lod.GetModelInstance(), lod.GetModelInstanceByIndex(1));
    }
}

TEST_F(LODControllerTest, NothingIsAddedWithoutAThingAModelOrASkeletonInstance)
{
    CGraphicThing* pThing = LoadThing("character/body.gr2", Figure({6}));
    CGrannyLODController lod, empty;
    lod.AddModel(nullptr, 0);
    lod.AddModel(pThing, 1);
    lod.AddModel(pThing, -1);
    lod.AddModel(pThing, 0, &empty);
    EXPECT_EQ(lod.GetModelInstanceCount(), 0u);
    EXPECT_EQ(lod.GetModelInstance(), nullptr);
    // Only the loader's own reference is left.
    EXPECT_EQ(pThing->GetReferenceCount(), 1);
}

TEST_F(LODControllerTest, LevelAndFrequencyFollowTheDistances)
{
    CGraphicThing* pSmall = LoadThing("character/small.gr2", Figure({6, 6, 6}));
    CGraphicThing* pLarge = LoadThing("character/large.gr2", Figure({6, 6, 6, 6}, {600, 100, 100}));
    struct SCase
    {
        CGraphicThing* pThing;
        int iModels;
        float a, b;
        bool isMinLOD;
        int iLevel; // stored
        UINT uFrequency;
        // Near the target: an earlier update at this eye distance (a 1,000) sets the level that stays stored, while
        // the most detailed model shows.
        float bBefore = 0.0f;
    };
    const SCase c_aCases[] = {
        // Small figures: the level comes from distance bands, counted from the most detailed.
        {pSmall, 3, 1000, 2000, false, 0, 80},
        {pSmall, 3, 1000, 3000, false, 0, 60},
        {pSmall, 3, 1000, 1000, false, 1, 100},
        {pSmall, 3, 1000, 100, false, 2, 110},
        {pSmall, 3, 1000, 6000, false, 0, 30},
        // Large figures: the level is the nearness in shares of the limit.
        {pLarge, 4, 1000, 10000, false, 2, 80},
        {pLarge, 4, 1000, 30000, false, 0, 30},
        {pLarge, 4, 1000, -5, false, 3, 120},
        // Near the camera's target the most detailed model shows, whatever the eye's distance; the stored level is the
        // one the distances set last.
        {pSmall, 3, 500, 3000, false, 1, 120, 1000},
        {pLarge, 4, 10, 30000, true, 0, 120, 30000},
        // Minimum detail mode holds the least detailed model.
        {pSmall, 3, 501, 100, true, 0, 110},
        {pLarge, 4, 600, 0, true, 0, 120},
    };
    for (const SCase& c : c_aCases)
    {
        CGrannyLODController::SetMinLODMode(c.isMinLOD);
        CGrannyLODController lod;
        Fill(lod, c.pThing, c.iModels);
        if (c.bBefore > 0.0f)
            lod.UpdateLODLevel(1000, c.bBefore);
        lod.UpdateLODLevel(c.a, c.b);
        SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b << " min " << c.isMinLOD);
        EXPECT_EQ(lod.GetLODLevel(), c.iLevel);
        const int iShown = c.bBefore > 0.0f ? c.iModels - 1 : c.iLevel;
        EXPECT_EQ(lod.GetModelInstance(), lod.GetModelInstanceByIndex(size_t(iShown)));
        EXPECT_EQ(lod.GetUpdateFrequency(), c.uFrequency);
    }
    CGrannyLODController::SetMinLODMode(false);
}

TEST_F(LODControllerTest, OneModelNeverSwitchesAndKeepsItsFrequency)
{
    CGraphicThing* pThing = LoadThing("character/body.gr2", Figure({6}));
    CGrannyLODController lod;
    lod.AddModel(pThing, 0);
    CGrannyModelInstance* pMain = lod.GetModelInstance();
    for (float b : {100.0f, 3000.0f, 100000.0f})
    {
        lod.UpdateLODLevel(1000, b);
        EXPECT_EQ(lod.GetModelInstance(), pMain);
        EXPECT_EQ(lod.GetUpdateFrequency(), 120u);
    }
    // No distance at all, nor a limit that is not a number, breaks the choice.
    CGrannyLODController two;
    Fill(two, LoadThing("character/two.gr2", Figure({6, 6})), 2);
    two.UpdateLODLevel(std::nanf(""), std::nanf(""));
    two.SetLODLimit(std::numeric_limits<float>::infinity());
    two.UpdateLODLevel(1000, 10);
    EXPECT_EQ(two.GetUpdateFrequency(), 30u);
    EXPECT_EQ(two.GetLODLevel(), 0);
}

TEST_F(LODControllerTest, SwitchingKeepsTheMotionAndTheAttachments)
{
    CGraphicThing* pBody = LoadThing("character/body.gr2", Figure({6, 6}));
    CGraphicThing* pSword = LoadThing("character/sword.gr2", Weapon());
    CGrannyLODController body, sword;
    Fill(body, pBody, 2);
    sword.AddModel(pSword, 0);
    body.AttachModelInstance(&sword, "hand");
    ASSERT_EQ(body.GetAttachedModelData().size(), 1u);
    EXPECT_EQ(sword.GetParentLODController(), &body);

    body.SetMotion(pBody->GetMotionPointer(0), 0.0f, 0, 1.0f);
    body.UpdateTime(0.5f);
    body.UpdateTime(0.0f); // the clock set before the time advanced; now it catches up
    body.Deform(&m_identity);
    sword.Deform(&m_identity);
    CGrannyModelInstance* pMain = body.GetModelInstance();
    const auto arm = Pose(pMain->GetBoneMatrix(1));
    const auto grip = Pose(sword.GetModelInstance()->GetBoneMatrix(0));
    EXPECT_GT(arm[1], 0.1f); // the arm has turned

    body.UpdateLODLevel(1000, 3000);
    ASSERT_NE(body.GetModelInstance(), pMain);
    EXPECT_EQ(pMain->GetCurrentControl(), nullptr); // the old level's control was handed over
    body.Deform(&m_identity);
    sword.Deform(&m_identity);
    ExpectSamePose(Pose(body.GetModelInstance()->GetBoneMatrix(1)), arm);
    ExpectSamePose(Pose(sword.GetModelInstance()->GetBoneMatrix(0)), grip);

    // And back: the main level picks the motion up again.
    body.UpdateLODLevel(100, 3000);
    EXPECT_EQ(body.GetModelInstance(), pMain);
    body.Deform(&m_identity);
    sword.Deform(&m_identity);
    ExpectSamePose(Pose(pMain->GetBoneMatrix(1)), arm);
    ExpectSamePose(Pose(sword.GetModelInstance()->GetBoneMatrix(0)), grip);
}

TEST_F(LODControllerTest, AChildThatSwitchesIsHungAgainByItsParent)
{
    CGraphicThing* pBody = LoadThing("character/body.gr2", Figure({6}));
    CGraphicThing* pHair = LoadThing("character/hair.gr2", Figure({6, 6}));
    CGrannyLODController body, hair;
    body.AddModel(pBody, 0);
    Fill(hair, pHair, 2);
    body.AttachModelInstance(&hair, "hand");
    hair.UpdateLODLevel(1000, 3000);
    CGrannyModelInstance* pLow = hair.GetModelInstance();
    ASSERT_EQ(pLow, hair.GetModelInstanceByIndex(0));

    body.Deform(&m_identity);
    hair.Deform(&m_identity);
    const D3DXMATRIX* pHand = body.GetModelInstance()->GetBoneMatrix(2);
    ASSERT_NE(pHand, nullptr);
    // The new level's root sits on the body's hand.
    ExpectSamePose(Pose(pLow->GetBoneMatrix(0)), Pose(pHand));
}

TEST_F(LODControllerTest, AttachingMovesARecordAndDetachingDropsIt)
{
    CGraphicThing* pBody = LoadThing("character/body.gr2", Figure({6}));
    CGrannyLODController first, second, part, empty;
    first.AddModel(pBody, 0);
    second.AddModel(pBody, 0);
    part.AddModel(pBody, 0);

    first.AttachModelInstance(&empty, "hand"); // nothing to hang
    EXPECT_TRUE(first.GetAttachedModelData().empty());
    first.AttachModelInstance(&part, "hand");
    first.AttachModelInstance(&part, "arm");
    ASSERT_EQ(first.GetAttachedModelData().size(), 1u);
    EXPECT_EQ(first.GetAttachedModelData()[0].strBoneName, "arm");
    // One parent at a time.
    second.AttachModelInstance(&part, "hand");
    EXPECT_TRUE(first.GetAttachedModelData().empty());
    EXPECT_EQ(second.GetAttachedModelData().size(), 1u);
    EXPECT_EQ(part.GetParentLODController(), &second);

    second.DetachModelInstance(&part);
    EXPECT_TRUE(second.GetAttachedModelData().empty());
    EXPECT_EQ(part.GetParentLODController(), nullptr);
}

TEST_F(LODControllerTest, ClearingOrDestroyingEitherSideLeavesNoRecordBehind)
{
    CGraphicThing* pBody = LoadThing("character/body.gr2", Figure({6, 6}));
    CGrannyLODController body;
    Fill(body, pBody, 2);
    {
        CGrannyLODController part;
        part.AddModel(pBody, 0);
        body.AttachModelInstance(&part, "hand");
    }
    EXPECT_TRUE(body.GetAttachedModelData().empty());
    body.UpdateLODLevel(1000, 3000); // a switch refreshes the records

    auto pPart = std::make_unique<CGrannyLODController>();
    pPart->AddModel(pBody, 0);
    body.AttachModelInstance(pPart.get(), "hand");
    body.Deform(&m_identity);
    pPart->Deform(&m_identity);
    // The parent goes first: the part no longer follows the parent's instances, which went back to the pool.
    body.Clear();
    EXPECT_EQ(pPart->GetParentLODController(), nullptr);
    pPart->Deform(&m_identity);
    pPart.reset();
    EXPECT_EQ(body.GetModelInstanceCount(), 0u);
}

TEST_F(LODControllerTest, ALevelThatNeedsMoreVerticesMovesEveryLevelToANewBuffer)
{
    CGrannyModelInstance::CreateDeformVertexBufferCache();
    CGraphicThing* pThing = LoadThing("character/body.gr2", Figure({6, 600}));
    auto pLOD = std::make_unique<CGrannyLODController>();
    pLOD->AddModel(pThing, 0);
    CGraphicVertexBuffer* pOld = pLOD->GetSharedDeformBuffer();
    EXPECT_EQ(pOld->GetVertexCount(), 500u);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(0), 39u);

    pLOD->AddModel(pThing, 1);
    CGraphicVertexBuffer* pNew = pLOD->GetSharedDeformBuffer();
    EXPECT_EQ(pNew->GetVertexCount(), 1000u);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(0), 40u); // the old one is back
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(1), 19u);
    // Another controller takes the old buffer and fills it: ours no longer draws from it.
    CGrannyLODController other;
    other.AddModel(pThing, 0);
    EXPECT_EQ(other.GetSharedDeformBuffer(), pOld);

    pLOD->DeformAll(&m_identity);
    for (size_t i = 0; i < pLOD->GetModelInstanceCount(); ++i)
    {
        CGrannyModelInstance* pInst = pLOD->GetModelInstanceByIndex(i);
        EXPECT_EQ(pInst->GetDeformVertexBuffer(), pNew);
        STATEMANAGER.SetStreamSource(0, nullptr, 0);
        Recorder().Clear();
        pInst->RenderNormalGroups();
        const auto streams = Recorder().Find("SetStreamSource");
        ASSERT_FALSE(streams.empty());
        for (const auto* pCall : streams)
            EXPECT_NE(pCall->pObject, pOld->GetD3DVertexBuffer());
        EXPECT_EQ(streams.back()->pObject, pNew->GetD3DVertexBuffer());
    }
    // Destroyed, the controller gives the new buffer back.
    pLOD.reset();
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(1), 20u);
}

TEST_F(LODControllerTest, APartStillDrawsAfterItsFileWasReleasedByEveryoneElse)
{
    DWORD dwNow = 1000;
    platform::SetTimeSource([&dwNow] { return dwNow; });
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(Figure({6, 6}));
    Write("character/body.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
    auto* pThing = static_cast<CGraphicThing*>(m_manager->GetResourcePointer("character/body.gr2"));
    pThing->AddReference();
    CGrannyLODController lod;
    Fill(lod, pThing, 2);
    pThing->Release();

    dwNow += CResourceManager::c_dwDeletingDelay + 1;
    m_manager->Update();
    EXPECT_TRUE(pThing->IsData());
    lod.Deform(&m_identity);
    Recorder().Clear();
    lod.Render();
    EXPECT_GT(Recorder().Count("DrawIndexedPrimitive"), 0u);

    // Cleared, the controller lets go, and the file is emptied by the next pass.
    lod.Clear();
    dwNow += CResourceManager::c_dwDeletingDelay + 1;
    m_manager->Update();
    EXPECT_FALSE(pThing->IsData());
    platform::SetTimeSource({});
}

TEST_F(LODControllerTest, MaterialsReachEveryLevelAndDrawingTheCurrentOne)
{
    CGraphicThing* pThing = LoadThing("character/body.gr2", Figure({6, 6}));
    CGrannyLODController lod;
    Fill(lod, pThing, 2);
    SMaterialData data;
    data.isSpecularEnable = TRUE;
    data.fSpecularPower = 0.5f;
    lod.SetMaterialData("texture/skin.tga", data);
    for (size_t i = 0; i < 2; ++i)
    {
        const CGrannyMaterial& rMaterial = lod.GetModelInstanceByIndex(i)->GetMaterialPalette().GetMaterialRef(0);
        EXPECT_TRUE(rMaterial.IsSpecularEnable()) << i;
        EXPECT_EQ(rMaterial.GetSpecularPower(), 0.5f) << i;
    }

    CGrannyLODController none;
    float u, v, t;
    none.Deform(&m_identity);
    none.Render();
    none.SetMotionAtEnd();
    EXPECT_FALSE(none.Intersect(&m_identity, &u, &v, &t));
}
} // namespace
