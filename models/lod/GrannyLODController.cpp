/*
 * Holds the model instances of one part and passes time, motion, skinning and drawing on to the
 * current one, while material changes go to all of them. AddModel fills the queue, and
 * UpdateLODLevel turns two distances into a clock rate and a queue index. A change of instance
 * goes through __SetCurrentModelInstance, which carries the motion over and hangs the attached
 * parts again. An attachment is kept on both sides, as a record in the parent and a back pointer
 * in the child, and the two must change together.
 */
#include "models/lod/GrannyLODController.h"

#include "foundation/log/Debug.h"
#include "models/thing/GraphicThing.h"

#include <algorithm>
#include <cmath>

namespace
{
// Models whose largest extent stays below this are small: their levels change at shorter distances.
constexpr float c_fSmallModelExtent = 500.0f;
// UpdateLODLevel also compares the limit with this value to choose between fixed distance bands
// and equal slices, so a value given to SetLODLimit can change the rule as well as the range.
constexpr float c_fSmallModelLODLimit = 5000.0f;
constexpr float c_fLargeModelLODLimit = 25000.0f;
} // namespace

CGrannyLODController::~CGrannyLODController()
{
    // The instances skin into the shared buffer, so they must go before it returns to the cache.
    Clear();
    CGrannyModelInstance::__FreeDeformVertexBuffer(m_pkSharedDeformableVertexBuffer);
    m_pkSharedDeformableVertexBuffer = nullptr;
}

CGrannyModelInstance* CGrannyLODController::GetModelInstanceByIndex(size_t uIndex) const
{
    return uIndex < m_que_pkModelInst.size() ? m_que_pkModelInst[uIndex] : nullptr;
}

// The buffer only grows, to fit the largest level. With levels of 300 and then 900 deformable
// vertices, the first call takes a buffer of 500 and the second replaces it with one of 1000.
void CGrannyLODController::__ReserveSharedDeformableVertexBuffer(UINT uDeformableVertexCount)
{
    if (m_pkSharedDeformableVertexBuffer &&
        m_pkSharedDeformableVertexBuffer->GetVertexCount() >= uDeformableVertexCount)
        return;
    // The instances already made skin into the old buffer: they move over before it goes back to the cache, where
    // another controller may take it or it may be deleted.
    CGraphicVertexBuffer* pkOld = m_pkSharedDeformableVertexBuffer;
    m_pkSharedDeformableVertexBuffer = CGrannyModelInstance::__AllocDeformVertexBuffer(uDeformableVertexCount);
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        pkInst->SetSharedDeformableVertexBuffer(m_pkSharedDeformableVertexBuffer);
    CGrannyModelInstance::__FreeDeformVertexBuffer(pkOld);
}

void CGrannyLODController::AddModel(CGraphicThing* pThing, int iSrcModel, CGrannyLODController* pSkelLODController)
{
    if (!pThing)
        return;
    // The skeleton controller needs a model of its own before parts that borrow its pose are
    // added; until then the call does nothing.
    if (pSkelLODController && !pSkelLODController->m_pCurrentModelInstance)
        return;

    // Taken before the model is looked up and given back if there is none, so each entry of
    // m_vct_pkThing stands for one reference.
    pThing->AddReference();
    CGrannyModel* pModel = iSrcModel < pThing->GetModelCount() ? pThing->GetModelPointer(iSrcModel) : nullptr;
    if (!pModel)
    {
        pThing->Release();
        return;
    }

    CGrannyModelInstance* pkInst = CGrannyModelInstance::New();
    // A negative count would turn into a huge unsigned one, hence the floor of 0. The reservation
    // comes before SetModel so that the new instance, not yet in the queue, is given the buffer
    // already grown.
    __ReserveSharedDeformableVertexBuffer(UINT(std::max(pModel->GetDeformableVertexCount(), 0)));
    // Passes the address of the skeleton controller's current pointer, not its value, so the
    // borrowed pose follows that controller when it switches levels. The controller must therefore
    // outlive this instance.
    pkInst->SetModel(pModel, m_pkSharedDeformableVertexBuffer,
                     pSkelLODController ? &pSkelLODController->m_pCurrentModelInstance : nullptr);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The box measured below depends on the bones' pose, so the instance is posed once, without
    // any placement in the world.
    pkInst->DeformNoSkin(&identity);
    // Only the first model added becomes current and sets the limit. A box of 120 by 90 by 180 has
    // an extent of 180 and gets 5000; one 700 high gets 25000.
    if (!m_pCurrentModelInstance)
    {
        m_pCurrentModelInstance = pkInst;
        D3DXVECTOR3 v3Min(0.0f, 0.0f, 0.0f), v3Max(0.0f, 0.0f, 0.0f);
        pkInst->GetBoundBox(&v3Min, &v3Max);
        const D3DXVECTOR3 v3Size = v3Max - v3Min;
        const float fExtent = std::max({v3Size.x, v3Size.y, v3Size.z});
        m_fLODLimit = fExtent < c_fSmallModelExtent ? c_fSmallModelLODLimit : c_fLargeModelLODLimit;
    }

    // Adding at the front leaves the first model last: main, middle, low end up as low, middle,
    // main. Callers must add in order of falling detail, because UpdateLODLevel takes a higher
    // index to be more detailed.
    m_que_pkModelInst.push_front(pkInst);
    // Kept until Clear: the instance uses the file's model.
    m_vct_pkThing.push_back(pThing);
}

void CGrannyLODController::__RemoveAttachedRecords(const CGrannyLODController* pkLODController)
{
    std::erase_if(m_AttachedModelDataVector, [pkLODController](const SAttachingModelData& c_rData)
                  { return c_rData.pkLODController == pkLODController; });
}

// Unhooks this part from its parent and its children while the instances still exist, then deletes
// the instances and last releases the files they use. The shared buffer stays for the next
// AddModel.
void CGrannyLODController::Clear()
{
    // The pointer is copied because DetachModelInstance resets the member. That call returns early
    // when this part has no current instance, so the record is removed separately as well.
    if (CGrannyLODController* pkParent = m_pAttachedParentModel)
    {
        pkParent->DetachModelInstance(this);
        pkParent->__RemoveAttachedRecords(this);
        m_pAttachedParentModel = nullptr;
    }

    // The parts hung here must not keep pointing at instances that are about to go.
    for (SAttachingModelData& rData : m_AttachedModelDataVector)
    {
        if (CGrannyModelInstance* pkChild = rData.pkLODController->m_pCurrentModelInstance)
            pkChild->SetParent(nullptr, 0);
        rData.pkLODController->m_pAttachedParentModel = nullptr;
    }
    m_AttachedModelDataVector.clear();

    m_pCurrentModelInstance = nullptr;
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        CGrannyModelInstance::Delete(pkInst);
    m_que_pkModelInst.clear();

    for (CGraphicThing* pThing : m_vct_pkThing)
        pThing->Release();
    m_vct_pkThing.clear();
}

void CGrannyLODController::AttachModelInstance(CGrannyLODController* pSrcLODController, const char* c_szBoneName)
{
    // A std::string cannot be built from a null pointer, so a missing name becomes an empty one.
    __AttachRecord(pSrcLODController, c_szBoneName ? c_szBoneName : "", false);
}

void CGrannyLODController::AttachModelInstance(CGrannyLODController* pSrcLODController)
{
    __AttachRecord(pSrcLODController, "", true);
}

void CGrannyLODController::__AttachRecord(CGrannyLODController* pSrcLODController, const char* c_szBoneName,
                                          bool isBoneless)
{
    if (!pSrcLODController || !pSrcLODController->m_pCurrentModelInstance)
        return;

    // The record owns a copy of the name, so erasing records below does no harm even if the caller
    // passed a name held in one of them.
    const SAttachingModelData kData{pSrcLODController, c_szBoneName, isBoneless};
    // Does nothing while this part has no model, but the record is stored all the same, and a
    // later RefreshAttachedModelInstance can hang the child.
    __HangOnCurrent(pSrcLODController->m_pCurrentModelInstance, kData);

    // A part hangs on one parent at a time: the old parent's record would outlive the part.
    CGrannyLODController* pkOldParent = pSrcLODController->m_pAttachedParentModel;
    if (pkOldParent && pkOldParent != this)
        pkOldParent->__RemoveAttachedRecords(pSrcLODController);

    pSrcLODController->m_pAttachedParentModel = this;
    // Attaching the same part again, for instance to another bone, replaces its record instead of
    // adding a second one.
    __RemoveAttachedRecords(pSrcLODController);
    m_AttachedModelDataVector.push_back(kData);
}

// Records keep the bone's name rather than an index, since each level is a separate model and its
// bones may be numbered differently.
void CGrannyLODController::__HangOnCurrent(CGrannyModelInstance* pkChild, const SAttachingModelData& c_rData) const
{
    if (!m_pCurrentModelInstance)
        return;
    if (c_rData.isBoneless)
        pkChild->SetParent(m_pCurrentModelInstance, 0);
    else
        pkChild->SetParentModelInstance(m_pCurrentModelInstance, c_rData.strBoneName.c_str());
}

void CGrannyLODController::DetachModelInstance(CGrannyLODController* pSrcLODController)
{
    if (!pSrcLODController || !pSrcLODController->m_pCurrentModelInstance)
        return;
    if (m_pCurrentModelInstance)
        pSrcLODController->m_pCurrentModelInstance->SetParent(nullptr, 0);
    __RemoveAttachedRecords(pSrcLODController);
    pSrcLODController->m_pAttachedParentModel = nullptr;
}

void CGrannyLODController::RefreshAttachedModelInstance()
{
    if (!m_pCurrentModelInstance)
        return;
    for (size_t i = 0; i < m_AttachedModelDataVector.size(); ++i)
    {
        const SAttachingModelData& c_rData = m_AttachedModelDataVector[i];
        CGrannyModelInstance* pkChild = c_rData.pkLODController->m_pCurrentModelInstance;
        // The part is passed over but its record stays, so a later refresh can still hang it.
        if (!pkChild)
        {
            Tracenf("CGrannyLODController::RefreshAttachedModelInstance : "
                    "m_AttachedModelDataVector[%d]->pkLODController->GetModelIntance()==NULL",
                    int(i));
            continue;
        }
        __HangOnCurrent(pkChild, c_rData);
    }
}

void CGrannyLODController::__SetCurrentModelInstance(CGrannyModelInstance* pkNewModelInst)
{
    // The old instance is the source of the motion, so this must come before the pointer moves.
    pkNewModelInst->CopyMotion(m_pCurrentModelInstance, true);
    m_pCurrentModelInstance = pkNewModelInst;
    RefreshAttachedModelInstance();
    // The parent hangs this part on its own current instance again.
    if (m_pAttachedParentModel)
        m_pAttachedParentModel->RefreshAttachedModelInstance();
}

// Meant to run before UpdateTime, which uses the rate chosen here. With fewer than two models
// there is nothing to choose, and the rate keeps its last value, 120 at first.
void CGrannyLODController::UpdateLODLevel(float fDistanceFromCenter, float fDistanceFromCamera)
{
    const size_t uCount = m_que_pkModelInst.size();
    if (uCount <= 1)
        return;

    if (fDistanceFromCenter <= c_fNearDistance)
    {
        m_dwCurUpdateFrame = c_uMaxUpdateFrequency;
        // The stored level stays as the distances last set it: only the model shown changes.
        if (m_pCurrentModelInstance != m_que_pkModelInst.back())
            __SetCurrentModelInstance(m_que_pkModelInst.back());
        return;
    }

    // SetLODLimit accepts any value, so a zero, negative or non-finite limit is kept out of the
    // divisions below.
    const bool hasLimit = m_fLODLimit > 0.0f && std::isfinite(m_fLODLimit);
    // Far away (or no distance at all) counts as 0; nearer than the camera's eye as the whole limit.
    float fNearness = hasLimit ? m_fLODLimit - fDistanceFromCamera : 0.0f;
    // Written as a negation so that a NaN distance also ends up as 0.
    if (!(fNearness > 0.0f))
        fNearness = 0.0f;
    if (fNearness > m_fLODLimit)
        fNearness = m_fLODLimit;

    // Runs from 30 at the limit to 120 at the camera. With a limit of 5000 and a distance of 1800,
    // nearness is 3200, giving 57.6 + 30 = 87, which the next line cuts to 80.
    const UINT uFrequency = hasLimit ? UINT(fNearness * 90.0f / m_fLODLimit + 30.0f) : c_uMinUpdateFrequency;
    m_dwCurUpdateFrame = uFrequency / 10 * 10;

    size_t uLevel;
    if (m_fLODLimit <= c_fSmallModelLODLimit)
    {
        // Bands count down from the most detailed model. Four models give index 3 below 500, 2
        // below 1500, 1 below 2500 and 0 beyond; a NaN distance fails each test and lands in the
        // last band.
        size_t uBand = 3;
        if (fDistanceFromCamera < 500.0f)
            uBand = 0;
        else if (fDistanceFromCamera < 1500.0f)
            uBand = 1;
        else if (fDistanceFromCamera < 2500.0f)
            uBand = 2;
        // Compared before subtracting because the values are unsigned: two models in band 3 would
        // wrap around instead of giving 0.
        uLevel = uCount - 1 > uBand ? uCount - 1 - uBand : 0;
    }
    else
        uLevel = hasLimit ? size_t(fNearness / (m_fLODLimit / float(uCount))) : 0;
    // The near branch has already returned, so parts close to the target show full detail even in
    // this mode.
    if (ms_isMinLODMode)
        uLevel = 0;

    // Capped before the cast, as 256 would wrap to 0 in a BYTE.
    SetLODLevel(BYTE(std::min<size_t>(uLevel, 255)));
    CGrannyModelInstance* pkInst = m_que_pkModelInst[m_bLODLevel];
    if (pkInst != m_pCurrentModelInstance)
        __SetCurrentModelInstance(pkInst);
}

// Stores the index, held to the last model; the instance shown does not change here.
void CGrannyLODController::SetLODLevel(BYTE bLodLevel)
{
    if (m_que_pkModelInst.empty())
        return;
    m_bLODLevel = BYTE(std::min<size_t>({m_que_pkModelInst.size() - 1, size_t(bLodLevel)}));
}

void CGrannyLODController::UpdateTime(float fElapsedTime)
{
    if (!m_pCurrentModelInstance)
        return;
    // The rate has to be set before the clock advances. Instances not shown stand still and
    // receive the motion when they become current.
    m_pCurrentModelInstance->SetModelClock(m_dwCurUpdateFrame);
    m_pCurrentModelInstance->AdvanceTime(fElapsedTime);
}

void CGrannyLODController::SetLocalTime(float fLocalTime)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->SetLocalTime(fLocalTime);
}

void CGrannyLODController::ResetLocalTime()
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->ResetLocalTime();
}

void CGrannyLODController::SetMotion(CGrannyMotion* pMotion, float fBlendTime, int iLoopCount, float fSpeedRatio)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->SetMotion(pMotion, fBlendTime, iLoopCount, fSpeedRatio);
}

void CGrannyLODController::ChangeMotion(CGrannyMotion* pMotion, int iLoopCount, float fSpeedRatio)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->ChangeMotion(pMotion, iLoopCount, fSpeedRatio);
}

void CGrannyLODController::SetMotionAtEnd()
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->SetMotionAtEnd();
}

void CGrannyLODController::Deform(const D3DXMATRIX* c_pWorldMatrix)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->Deform(c_pWorldMatrix);
}

void CGrannyLODController::DeformNoSkin(const D3DXMATRIX* c_pWorldMatrix)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->DeformNoSkin(c_pWorldMatrix);
}

// The instances share one deform buffer, so each one's skinning overwrites that of the one before.
void CGrannyLODController::DeformAll(const D3DXMATRIX* c_pWorldMatrix)
{
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        pkInst->Deform(c_pWorldMatrix);
}

void CGrannyLODController::Render()
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->RenderNormalGroups();
}

void CGrannyLODController::BlendRender()
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->RenderBlendGroups();
}

void CGrannyLODController::RenderWithoutTexture()
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->RenderWithoutTextures();
}

// Without a current instance the outputs are left untouched, so callers should initialise them.
void CGrannyLODController::GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max)
{
    if (m_pCurrentModelInstance)
        m_pCurrentModelInstance->GetBoundBox(pv3Min, pv3Max);
}

bool CGrannyLODController::Intersect(const D3DXMATRIX* c_pMatrix, float* pu, float* pv, float* pt)
{
    return m_pCurrentModelInstance && m_pCurrentModelInstance->Intersect(c_pMatrix, pu, pv, pt);
}

// Goes to every level so that the look survives a switch. A model added afterwards does not
// receive it and needs the call again.
void CGrannyLODController::SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage)
{
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        pkInst->SetMaterialImagePointer(c_szImageName, pImage);
}

void CGrannyLODController::SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData)
{
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        pkInst->SetMaterialData(c_szImageName, c_rkMaterialData);
}

void CGrannyLODController::SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower)
{
    for (CGrannyModelInstance* pkInst : m_que_pkModelInst)
        pkInst->SetSpecularInfo(c_szMtrlName, bEnable, fPower);
}
