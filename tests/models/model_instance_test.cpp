// Model instances: the deform buffer cache, the model clock, motions and their blends, borrowed skeletons,
// drawing through the recorder, bounds and picking.
#include "models/instance/GrannyModelInstance.h"
#include "tests/models/ModelFixture.h"

#include <cmath>
#include <regex>

namespace
{
using namespace modeltest;

enum
{
    TURN,
    HOLD0,
    HOLD90
};

class ModelInstanceTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        SModelFile file = BaseFile();
        file.meshes = {RowMesh("d", 6, true), RowMesh("r", 4, false)};
        file.meshes[1].bones[0].bone = "arm";
        file.meshes[1].bones[0].boxMin[0] = -1;
        file.meshes[1].bones[0].boxMax[0] = 1;
        file.meshes[1].bones[0].boxMax[2] = 2;
        file.models.push_back({"body", 0, {0, 1}});
        file.animations.push_back({"turn", 1.0f, false, {{"arm", {}, {TurnZ(0, 0), TurnZ(1, 90)}}}});
        file.animations.push_back({"hold0", 1.0f, false, {{"arm", {}, {TurnZ(0, 0)}}}});
        file.animations.push_back({"hold90", 1.0f, false, {{"arm", {}, {TurnZ(0, 90)}}}});
        Write("character/texture/skin.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF808080)));
        m_pThing = LoadThing("character/body.gr2", file);
        ASSERT_NE(m_pThing, nullptr);
        ASSERT_NE(m_pThing->GetModelPointer(0), nullptr);
        m_pInstance = CGrannyModelInstance::New();
        m_pInstance->SetModel(m_pThing->GetModelPointer(0));
        D3DXMatrixIdentity(&m_identity);
    }
    void TearDown() override
    {
        CGrannyModelInstance::Delete(m_pInstance);
        CGrannyModelInstance::DestroySystem();
        CGrannyModelInstance::DestroyDeformVertexBufferCache();
        ModelFixture::TearDown();
    }

    CGrannyMotion* Motion(int i) { return m_pThing->GetMotionPointer(i); }
    // The arm's angle about z after posing at the instance's local time.
    float Angle(CGrannyModelInstance* pInstance = nullptr)
    {
        pInstance = pInstance ? pInstance : m_pInstance;
        pInstance->SetModelClock(120);
        pInstance->Deform(&m_identity);
        const D3DXMATRIX* pArm = pInstance->GetBoneMatrix(1);
        return pArm ? D3DXToDegree(std::atan2(pArm->_12, pArm->_11)) : -1000.0f;
    }

    CGraphicThing* m_pThing = nullptr;
    CGrannyModelInstance* m_pInstance = nullptr;
    D3DXMATRIX m_identity;
};

TEST_F(ModelInstanceTest, DeformBufferCacheBySizeClass)
{
    CGrannyModelInstance::CreateDeformVertexBufferCache();
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(0), 40u);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(4), 0u);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(5), 20u);
    CGraphicVertexBuffer* p1 = CGrannyModelInstance::__AllocDeformVertexBuffer(1);
    CGraphicVertexBuffer* p500 = CGrannyModelInstance::__AllocDeformVertexBuffer(500);
    CGraphicVertexBuffer* p501 = CGrannyModelInstance::__AllocDeformVertexBuffer(501);
    CGraphicVertexBuffer* pBig = CGrannyModelInstance::__AllocDeformVertexBuffer(4501);
    CGraphicVertexBuffer* pNone = CGrannyModelInstance::__AllocDeformVertexBuffer(0);
    EXPECT_EQ(p1->GetVertexCount(), 500u);
    EXPECT_EQ(p500->GetVertexCount(), 500u);
    EXPECT_EQ(p501->GetVertexCount(), 1000u);
    EXPECT_EQ(pBig->GetVertexCount(), 5000u);
    EXPECT_TRUE(pNone->IsEmpty());
    EXPECT_EQ(CGrannyModelInstance::__AllocDeformVertexBuffer(0), pNone);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(0), 38u);
    for (CGraphicVertexBuffer* p : {p1, p500, p501, pBig, pNone})
        CGrannyModelInstance::__FreeDeformVertexBuffer(p);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(0), 40u);
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(8), 0u);
    // 4,501 takes a new buffer again: the 5,000 one was not kept.
    EXPECT_EQ(CGrannyModelInstance::GetCachedDeformBufferCount(1), 20u);
}

TEST_F(ModelInstanceTest, FailedDeformBufferIsLoggedAndSoIsEveryLock)
{
    Faults().Inject("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    CGraphicVertexBuffer* pBuffer = CGrannyModelInstance::__AllocDeformVertexBuffer(6);
    // The seconds count from the process's first deform buffer, which an earlier test may have made.
    EXPECT_TRUE(std::regex_search(m_log->Text(), std::regex("NEW_ERROR +[0-9]+: 500\\(6\\)"))) << m_log->Text();
    CGrannyModelInstance* pShared = CGrannyModelInstance::New();
    pShared->SetModel(m_pThing->GetModelPointer(0), pBuffer);
    pShared->Deform(&m_identity);
    pShared->Deform(&m_identity);
    const std::string log = m_log->Text();
    const size_t first = log.find("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR", first + 1), std::string::npos);
    CGrannyModelInstance::Delete(pShared);
    CGrannyModelInstance::__FreeDeformVertexBuffer(pBuffer);
}

TEST_F(ModelInstanceTest, ModelClockFollowsTheFrequency)
{
    m_pInstance->SetMotion(Motion(TURN), 0.0f, 0, 1.0f);
    auto clockAt = [&](UINT uFrequency, float fTime)
    {
        m_pInstance->SetLocalTime(fTime);
        m_pInstance->SetModelClock(uFrequency);
        return GrannyGetControlRawLocalClock(m_pInstance->GetCurrentControl());
    };
    // Times in the middle of their 1/120 s tick.
    const float fTick = 1.0f / 120.0f;
    EXPECT_FLOAT_EQ(clockAt(0, 5.5f * fTick), 0.0f);
    EXPECT_FLOAT_EQ(clockAt(120, 1.5f * fTick), 1.5f * fTick);
    EXPECT_FLOAT_EQ(clockAt(120, 2.5f * fTick), 2.5f * fTick);
    EXPECT_FLOAT_EQ(clockAt(30, 4.5f * fTick), 4.5f * fTick);
    EXPECT_FLOAT_EQ(clockAt(30, 6.5f * fTick), 4.5f * fTick);
    EXPECT_FLOAT_EQ(clockAt(30, 7.5f * fTick), 4.5f * fTick);
    EXPECT_FLOAT_EQ(clockAt(30, 8.5f * fTick), 8.5f * fTick);
}

TEST_F(ModelInstanceTest, MotionsBlendAndChange)
{
    // Blend 0: the old control completes at once, the new one weighs all.
    m_pInstance->SetMotion(Motion(HOLD90), 0.0f, 0, 1.0f);
    granny_control* pOld = m_pInstance->GetCurrentControl();
    m_pInstance->SetMotion(Motion(HOLD0), 0.0f, 0, 1.0f);
    EXPECT_TRUE(GrannyControlIsComplete(pOld));
    EXPECT_NEAR(Angle(), 0.0f, 1e-3f);

    // Blend 0.25 from 0 to 90 degrees: 45 halfway.
    m_pInstance->SetLocalTime(1.0f);
    m_pInstance->SetMotion(Motion(HOLD90), 0.25f, 0, 1.0f);
    m_pInstance->SetLocalTime(1.125f);
    EXPECT_NEAR(Angle(), 45.0f, 1e-2f);
    m_pInstance->SetLocalTime(1.5f);
    EXPECT_NEAR(Angle(), 90.0f, 1e-2f);
    EXPECT_TRUE(m_pInstance->IsMotionPlaying());

    // Changing starts 0.3 s in: 27 degrees of the turn.
    m_pInstance->SetLocalTime(2.0f);
    m_pInstance->ChangeMotion(Motion(TURN), 1, 1.0f);
    EXPECT_NEAR(Angle(), 27.0f, 1e-2f);
    m_pInstance->SetMotionAtEnd();
    EXPECT_FALSE(m_pInstance->IsMotionPlaying());
    EXPECT_NEAR(Angle(), 90.0f, 1e-2f);

    // A thousand motions one frame apart: once the last blend is over only the current control lives.
    for (int i = 0; i < 1000; ++i)
    {
        m_pInstance->SetLocalTime(3.0f + float(i) / 60.0f);
        m_pInstance->SetMotion(Motion(i % 3), 0.1f, 0, 1.0f);
        Angle();
    }
    m_pInstance->SetLocalTime(30.0f);
    Angle();
    EXPECT_EQ(platform::GrannyGetLiveControlCount(), 1);
}

TEST_F(ModelInstanceTest, BorrowedSkeletonsAndParents)
{
    CGrannyModelInstance* pSource = m_pInstance;
    CGrannyModelInstance* pBorrower = CGrannyModelInstance::New();
    pBorrower->SetModel(m_pThing->GetModelPointer(0), nullptr, &pSource);
    pBorrower->SetMotion(Motion(HOLD90), 0.0f, 0, 1.0f);
    EXPECT_EQ(pBorrower->GetCurrentControl(), nullptr);
    m_pInstance->SetMotion(Motion(HOLD90), 0.0f, 0, 1.0f);
    Angle();
    EXPECT_NEAR(Angle(pBorrower), 90.0f, 1e-2f);

    // An unknown bone leaves it unattached; a known one places its root on the parent's bone.
    CGrannyModelInstance* pChild = CGrannyModelInstance::New();
    pChild->SetModel(m_pThing->GetModelPointer(0));
    pChild->SetParentModelInstance(m_pInstance, "tail");
    pChild->Deform(&m_identity);
    EXPECT_FLOAT_EQ(pChild->GetBoneMatrix(0)->_43, 0.0f);
    pChild->SetParentModelInstance(m_pInstance, "arm");
    pChild->Deform(&m_identity);
    EXPECT_FLOAT_EQ(pChild->GetBoneMatrix(0)->_43, 10.0f);
    EXPECT_EQ(pChild->GetCompositeBoneMatrix(2), nullptr);
    EXPECT_EQ(pChild->GetBoneMatrix(-1), nullptr);

    // A borrowed skeleton with fewer bones: the meshes bound past it are neither placed nor skinned.
    SModelFile small = BaseFile();
    small.skeletons = {{"one", {{"root", -1, {}, {0, 0, 0, 1}}}}};
    small.meshes = {RowMesh("m", 3, false)};
    small.models.push_back({"one", 0, {0}});
    CGraphicThing* pSmall = LoadThing("character/one.gr2", small);
    ASSERT_NE(pSmall->GetModelPointer(0), nullptr);
    CGrannyModelInstance* pOne = CGrannyModelInstance::New();
    pOne->SetModel(pSmall->GetModelPointer(0));
    // Bound while the slot held the full skeleton; then the slot's instance changes to the small one.
    CGrannyModelInstance* pSlot = m_pInstance;
    CGrannyModelInstance* pBig = CGrannyModelInstance::New();
    pBig->SetModel(m_pThing->GetModelPointer(0), nullptr, &pSlot);
    pSlot = pOne;
    pOne->Deform(&m_identity);
    pBig->Deform(&m_identity);
    EXPECT_TRUE(m_log->Has("binds a bone outside the pose")) << m_log->Text();

    // Without a source instance the borrower is neither posed nor skinned; no instance, no transform.
    pSlot = nullptr;
    pBig->Deform(&m_identity);
    EXPECT_EQ(pBig->GetBoneMatrix(0), nullptr);
    CGrannyModelInstance* pEmpty = CGrannyModelInstance::New();
    D3DXMATRIX matrix = m_identity;
    pEmpty->UpdateTransform(&matrix, 0.1f);
    EXPECT_TRUE(m_log->Has("CGrannyModelIstance::UpdateTransform - m_pgrnModelInstance = NULL"));
    for (CGrannyModelInstance* p : {pBorrower, pChild, pBig, pEmpty})
        CGrannyModelInstance::Delete(p);
    CGrannyModelInstance::Delete(pOne);
}

TEST_F(ModelInstanceTest, DrawingDeformableThenRigid)
{
    m_pInstance->Deform(&m_identity);
    CGraphicBase::ResetRenderedFaceCount();
    Recorder().Clear();
    m_pInstance->RenderNormalGroups();
    const auto draws = Recorder().Find("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // Deformable: 6 vertices, 4 triangles from index 0; rigid: 4 vertices, 2 triangles after the 12 indices.
    EXPECT_EQ(draws[0]->Arg(0), DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0]->Arg(2), 6u);
    EXPECT_EQ(draws[0]->Arg(3), 0u);
    EXPECT_EQ(draws[0]->Arg(4), 4u);
    EXPECT_EQ(draws[1]->Arg(2), 4u);
    EXPECT_EQ(draws[1]->Arg(3), 12u);
    EXPECT_EQ(draws[1]->Arg(4), 2u);
    EXPECT_EQ(draws[0]->stride, 32u);
    EXPECT_EQ(draws[1]->stride, 32u);
    EXPECT_EQ(CGraphicBase::GetRenderedFaceCount(), 6u);
    EXPECT_EQ(Recorder().Count("SetIndices"), 1u); // both meshes start at vertex 0 of their buffer

    // Without textures: stages 0 and 1 emptied first.
    IDirect3DTexture8* pSkin = m_pInstance->GetMaterialPalette().GetMaterialRef(0).GetD3DTexture(0);
    ASSERT_NE(pSkin, nullptr);
    STATEMANAGER.SetTexture(0, pSkin);
    STATEMANAGER.SetTexture(1, pSkin);
    Recorder().Clear();
    m_pInstance->RenderWithoutTextures();
    EXPECT_EQ(Recorder().Find("DrawIndexedPrimitive").size(), 2u);
    const auto textures = Recorder().Find("SetTexture");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->Arg(0), 0u);
    EXPECT_EQ(textures[1]->Arg(0), 1u);
    EXPECT_EQ(textures[1]->Arg(1), 0u);

    // Mesh lists alone set no shader and no stream; an empty instance draws nothing.
    Recorder().Clear();
    m_pInstance->RenderMeshListWithoutTextures(CGrannyMesh::TYPE_RIGID, 0);
    EXPECT_EQ(Recorder().Count("SetStreamSource") + Recorder().Count("SetVertexShader"), 0u);
    CGrannyModelInstance* pEmpty = CGrannyModelInstance::New();
    Recorder().Clear();
    pEmpty->RenderNormalGroups();
    pEmpty->RenderWithoutTextures();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
    CGrannyModelInstance::Delete(pEmpty);
}

TEST_F(ModelInstanceTest, BoundBoxAndPicking)
{
    m_pInstance->Deform(&m_identity);
    D3DXVECTOR3 lo, hi;
    m_pInstance->GetBoundBox(&lo, &hi);
    // The rigid mesh's arm box (-1..1, 0..0, 0..2) at the arm (0, 0, 10); the deformable one's zero boxes too.
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.z, 12.0f);

    float u, v, t;
    PickProbe::Set(D3DXVECTOR3(0.0f, -50.0f, 11.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(m_pInstance->Intersect(&m_identity, &u, &v, &t));
    EXPECT_NEAR(t, 50.0f, 1e-3f);
    PickProbe::Set(D3DXVECTOR3(5.0f, -50.0f, 11.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(m_pInstance->Intersect(&m_identity, &u, &v, &t));
}
} // namespace
