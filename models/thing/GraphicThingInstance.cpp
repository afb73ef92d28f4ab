// The thing instance's pool, parts, model files, motions and clock.
#include "models/thing/GraphicThingInstance.h"

#include "foundation/base/Pool.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "models/thing/GraphicThing.h"

#include <algorithm>
#include <cmath>

namespace
{
CDynamicPool<CGraphicThingInstance>& Pool()
{
    // Built on first use and shared by New, Delete and DestroySystem.
    static CDynamicPool<CGraphicThingInstance> s_pool;
    return s_pool;
}

const char* FileNameOf(const CResource* pResource)
{
    return pResource ? pResource->GetFileName() : "NULL";
}
} // namespace

CGraphicThingInstance* CGraphicThingInstance::New()
{
    CGraphicThingInstance* pkInst = Pool().Alloc();
    pkInst->Initialize();
    return pkInst;
}

void CGraphicThingInstance::Delete(CGraphicThingInstance* pkInst)
{
    if (!pkInst)
        return;
    // Cleared while it is still ours; after Free the slot may be handed out again by New.
    pkInst->Clear();
    Pool().Free(pkInst);
}

void CGraphicThingInstance::DestroySystem()
{
    Pool().Destroy();
}

CGraphicThingInstance::CGraphicThingInstance()
{
    // Inside a constructor this virtual call runs this class's version, even when a derived object
    // is being built.
    OnInitialize();
}

CGraphicThingInstance::~CGraphicThingInstance()
{
    // OnClear empties each set but keeps the sets themselves, so the vector is emptied separately.
    // The references are already given back by then, as the raw pointers would not release
    // themselves.
    CGraphicThingInstance::OnClear();
    m_modelThingSetVector.clear();
}

void CGraphicThingInstance::OnInitialize()
{
    CGraphicObjectInstance::OnInitialize();
    m_v3Center = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_bUpdated = false;
    m_fLastLocalTime = m_fLocalTime = m_fDelayTime = m_fSecondsElapsed = 0.0f;
    // The average starts from 0.03 seconds and not from 0, so the first frames already have a
    // plausible value to smooth from.
    m_fAverageSecondsElapsed = c_fInitialAverageElapsedTime;
    m_fRadius = -1.0f;
    ResetLocalTime();
}

void CGraphicThingInstance::OnClear()
{
    // Parts first: their instances use the models of the files released after them.
    m_LODControllerVector.clear();
    // Entries are never null, because RegisterMotionThing turns null away; each one holds exactly
    // one reference.
    for (auto& [dwKey, pThing] : m_roMotionThingMap)
        pThing->Release();
    m_roMotionThingMap.clear();
    for (auto& rSet : m_modelThingSetVector)
        __ReleaseModelThingSet(rSet);
}

bool CGraphicThingInstance::__IsValidModelInstance(int iModelInstance) const
{
    return iModelInstance >= 0 && size_t(iModelInstance) < m_LODControllerVector.size();
}

bool CGraphicThingInstance::__IsValidModelThing(int iModelThing) const
{
    return iModelThing >= 0 && size_t(iModelThing) < m_modelThingSetVector.size();
}

CGrannyModelInstance* CGraphicThingInstance::__GetModelInstance(int iModelInstance) const
{
    // Null covers both a bad index and a part that has no current model, so callers need a single
    // test.
    CGrannyLODController* pkLOD = GetLODControllerPointer(iModelInstance);
    return pkLOD ? pkLOD->GetModelInstance() : nullptr;
}

void CGraphicThingInstance::__ReleaseModelThingSet(std::vector<CGraphicThing*>& rSet)
{
    // Null entries are possible, since RegisterLODThing stores what it is given.
    for (CGraphicThing* pThing : rSet)
        if (pThing)
            pThing->Release();
    rSet.clear();
}

// Sets the number of model file sets. Sets below the new count keep their files, and a negative
// count is taken as 0.
void CGraphicThingInstance::ReserveModelThing(int iCount)
{
    const size_t uCount = size_t(std::max(iCount, 0));
    // Dropped sets are released before the resize, which would only discard the raw pointers.
    // Going from 5 sets to 3 releases sets 3 and 4.
    for (size_t i = uCount; i < m_modelThingSetVector.size(); ++i)
        __ReleaseModelThingSet(m_modelThingSetVector[i]);
    m_modelThingSetVector.resize(uCount);
}

// Replaces the whole set, lower-detail files included, so it has to come before the
// RegisterLODThing calls for the same index. A null file leaves the set empty.
void CGraphicThingInstance::RegisterModelThing(int iModelThing, CGraphicThing* pModelThing)
{
    if (!__IsValidModelThing(iModelThing))
    {
        TraceError("CGraphicThingInstance::RegisterModelThing(iModelThing=%d, pModelThing=%s)\n", iModelThing,
                   FileNameOf(pModelThing));
        return;
    }
    std::vector<CGraphicThing*>& rSet = m_modelThingSetVector[size_t(iModelThing)];
    // The new file first, so a file registered again never drops to no reference on the way.
    if (pModelThing)
        pModelThing->AddReference();
    __ReleaseModelThingSet(rSet);
    if (pModelThing)
        rSet.push_back(pModelThing);
}

// Appends to the set, so the order of the calls is the order in which SetModelInstance adds the
// levels. A null is stored too and makes SetModelInstance return false when it gets there.
void CGraphicThingInstance::RegisterLODThing(int iModelThing, CGraphicThing* pModelThing)
{
    if (!__IsValidModelThing(iModelThing))
        return;
    if (pModelThing)
        pModelThing->AddReference();
    m_modelThingSetVector[size_t(iModelThing)].push_back(pModelThing);
}

int CGraphicThingInstance::GetModelThingSetSize(int iModelThing) const
{
    return __IsValidModelThing(iModelThing) ? int(m_modelThingSetVector[size_t(iModelThing)].size()) : 0;
}

// Destroys all present parts and makes new, empty ones. Pointers from GetLODControllerPointer
// become invalid, and each part needs SetModelInstance again before it has anything to show.
void CGraphicThingInstance::ReserveModelInstance(int iCount)
{
    m_LODControllerVector.clear();
    for (int i = 0; i < iCount; ++i)
        m_LODControllerVector.push_back(std::make_unique<CGrannyLODController>());
}

CGrannyLODController* CGraphicThingInstance::GetLODControllerPointer(int iModelInstance) const
{
    return __IsValidModelInstance(iModelInstance) ? m_LODControllerVector[size_t(iModelInstance)].get() : nullptr;
}

// Fills a part with model iSrcModel of each file in a set. Both must have been reserved first, and
// the files registered, because the set is read now: files registered later do not reach the part
// until this is called again.
bool CGraphicThingInstance::SetModelInstance(int iDstModelInstance, int iSrcModelThing, int iSrcModel,
                                             int iSkelInstance)
{
    if (!__IsValidModelInstance(iDstModelInstance) || !__IsValidModelThing(iSrcModelThing))
    {
        TraceError("CGraphicThingInstance::SetModelInstance(iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n",
                   iDstModelInstance, iSrcModelThing, iSrcModel);
        return false;
    }
    CGrannyLODController* pkDst = GetLODControllerPointer(iDstModelInstance);
    if (!pkDst)
        return false;

    CGrannyLODController* pkSkel = nullptr;
    // -1 means no other part lends its skeleton, and a null controller is passed on. Any other
    // index must name an existing part, which is checked before the destination is touched.
    if (iSkelInstance != -1)
    {
        if (!__IsValidModelInstance(iSkelInstance))
        {
            TraceError("CGraphicThingInstance::SetModelInstanceByOtherSkeletonInstance(iSkelInstance=%d, "
                       "iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n",
                       iSkelInstance, iDstModelInstance, iSrcModelThing, iSrcModel);
            return false;
        }
        pkSkel = GetLODControllerPointer(iSkelInstance);
        if (!pkSkel)
            return false;
    }

    // Models of an earlier call are removed first, or the new levels would be added behind them.
    pkDst->Clear();
    // Registration order, main model first. An empty set adds nothing and still counts as success.
    for (CGraphicThing* pThing : m_modelThingSetVector[size_t(iSrcModelThing)])
    {
        if (!pThing)
            return false;
        pkDst->AddModel(pThing, iSrcModel, pkSkel);
    }
    return true;
}

// The destination is a part of this object and owns the bone; the source is a part of
// rSrcInstance. Both indices are checked against their own object before anything is linked.
void CGraphicThingInstance::AttachModelInstance(int iDstModelInstance, const char* c_szBoneName,
                                                CGraphicThingInstance& rSrcInstance, int iSrcModelInstance)
{
    CGrannyLODController* pkDst = GetLODControllerPointer(iDstModelInstance);
    CGrannyLODController* pkSrc = rSrcInstance.GetLODControllerPointer(iSrcModelInstance);
    if (!pkDst || !pkSrc)
    {
        TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, c_szBoneName=%s, "
                   "iSrcModelInstance=%d)",
                   iDstModelInstance, c_szBoneName ? c_szBoneName : "NULL", iSrcModelInstance);
        return;
    }
    pkDst->AttachModelInstance(pkSrc, c_szBoneName);
}

void CGraphicThingInstance::AttachModelInstance(int iDstModelInstance, CGraphicThingInstance& rSrcInstance,
                                                int iSrcModelInstance)
{
    CGrannyLODController* pkDst = GetLODControllerPointer(iDstModelInstance);
    CGrannyLODController* pkSrc = rSrcInstance.GetLODControllerPointer(iSrcModelInstance);
    if (!pkDst || !pkSrc)
    {
        TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, c_szBoneName=NULL, "
                   "iSrcModelInstance=%d)",
                   iDstModelInstance, iSrcModelInstance);
        return;
    }
    pkDst->AttachModelInstance(pkSrc);
}

// Hangs one part of this object on a bone of another part of the same object.
void CGraphicThingInstance::AttachModelInstance(int iDstModelInstance, const char* c_szBoneName, int iSrcModelInstance)
{
    AttachModelInstance(iDstModelInstance, c_szBoneName, *this, iSrcModelInstance);
}

void CGraphicThingInstance::DetachModelInstance(int iDstModelInstance, CGraphicThingInstance& rSrcInstance,
                                                int iSrcModelInstance)
{
    CGrannyLODController* pkDst = GetLODControllerPointer(iDstModelInstance);
    CGrannyLODController* pkSrc = rSrcInstance.GetLODControllerPointer(iSrcModelInstance);
    if (!pkDst || !pkSrc)
    {
        TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, iSrcModelInstance=%d)",
                   iDstModelInstance, iSrcModelInstance);
        return;
    }
    pkDst->DetachModelInstance(pkSrc);
}

// False without a current model, a name or a place for the result, so the index may be used only
// after true.
bool CGraphicThingInstance::FindBoneIndex(int iModelInstance, const char* c_szBoneName, int* piRetBone) const
{
    CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstance);
    return pkInst && c_szBoneName && piRetBone && pkInst->FindBoneIndex(c_szBoneName, piRetBone);
}

// Without a current model the caller's pointer is left as it was; with one it is overwritten, with
// null if the bone has no matrix. The matrix is borrowed from the model instance, not copied.
bool CGraphicThingInstance::GetBoneMatrix(int iModelInstance, int iBoneIndex, const D3DXMATRIX** ppMatrix) const
{
    CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstance);
    if (!pkInst || !ppMatrix)
        return false;
    *ppMatrix = pkInst->GetBoneMatrix(iBoneIndex);
    return *ppMatrix != nullptr;
}

bool CGraphicThingInstance::GetCompositeBoneMatrix(int iModelInstance, int iBoneIndex,
                                                   const D3DXMATRIX** ppMatrix) const
{
    CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstance);
    if (!pkInst || !ppMatrix)
        return false;
    *ppMatrix = pkInst->GetCompositeBoneMatrix(iBoneIndex);
    return *ppMatrix != nullptr;
}

// Looks only at the model each part currently uses, so the answer can change with the level of
// detail.
bool CGraphicThingInstance::HasBlendModel() const
{
    bool hasBlend = false;
    __ForEachPartWithInstance(
        [&hasBlend](CGrannyLODController& rPart)
        {
            const CGrannyModel* pModel = rPart.GetModelInstance()->GetModel();
            // The walk over the parts cannot be stopped early, so the flag is carried along and,
            // once true, stays true.
            hasBlend = hasBlend || (pModel && pModel->HasBlendMaterial());
        });
    return hasBlend;
}

// The first file under a key wins: a second registration is ignored and takes no reference, which
// keeps one reference per entry for OnClear to release.
void CGraphicThingInstance::RegisterMotionThing(DWORD dwMotionKey, CGraphicThing* pMotionThing)
{
    if (!pMotionThing || HasMotionThing(dwMotionKey))
        return;
    pMotionThing->AddReference();
    m_roMotionThingMap.emplace(dwMotionKey, pMotionThing);
}

// The pointer is lent without a new reference; it is good for as long as this object keeps the
// file, unless the caller adds its own.
bool CGraphicThingInstance::GetMotionThingPointer(DWORD dwMotionKey, CGraphicThing** ppMotionThing) const
{
    const auto it = m_roMotionThingMap.find(dwMotionKey);
    if (it == m_roMotionThingMap.end() || !ppMotionThing)
        return false;
    *ppMotionThing = it->second;
    return true;
}

// Shared path of SetMotion and ChangeMotion. It plays animation 0 of the file filed under the key,
// on each part that has a current model. True means the motion was found, even if no part was
// there to take it.
bool CGraphicThingInstance::__SetMotion(DWORD dwMotionKey, bool isChange, float fBlendTime, int iLoopCount,
                                        float fSpeedRatio)
{
    CGraphicThing* pThing = nullptr;
    // An index check on 0 also rejects a file that is not loaded or holds no animation.
    if (!GetMotionThingPointer(dwMotionKey, &pThing) || !pThing->CheckMotionIndex(0))
        return false;
    CGrannyMotion* pMotion = pThing->GetMotionPointer(0);
    if (!pMotion)
        return false;
    __ForEachPartWithInstance(
        [&](CGrannyLODController& rPart)
        {
            // A change takes no blend time, which is why ChangeMotion can pass 0 for it.
            if (isChange)
                rPart.ChangeMotion(pMotion, iLoopCount, fSpeedRatio);
            else
                rPart.SetMotion(pMotion, fBlendTime, iLoopCount, fSpeedRatio);
        });
    return true;
}

bool CGraphicThingInstance::SetMotion(DWORD dwMotionKey, float fBlendTime, int iLoopCount, float fSpeedRatio)
{
    return __SetMotion(dwMotionKey, false, fBlendTime, iLoopCount, fSpeedRatio);
}

bool CGraphicThingInstance::ChangeMotion(DWORD dwMotionKey, int iLoopCount, float fSpeedRatio)
{
    return __SetMotion(dwMotionKey, true, 0.0f, iLoopCount, fSpeedRatio);
}

void CGraphicThingInstance::SetMotionAtEnd()
{
    // Goes to every controller, including those without a current model, unlike the other motion
    // calls.
    for (const auto& pkLOD : m_LODControllerVector)
        if (pkLOD)
            pkLOD->SetMotionAtEnd();
}

void CGraphicThingInstance::SetAllMotionsAtEnd()
{
    SetMotionAtEnd();
}

// Advances the object's clock by one frame, less any delay. With a delay of 0.05 and frames of
// 0.02 seconds, two frames pass with no time and leave 0.01; the third uses that up and advances
// the clock by the remaining 0.01.
void CGraphicThingInstance::UpdateTime()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    // Without a timer no time passes, and the clock stands still.
    const float fElapsed = pTimer ? pTimer->GetElapsedSecond() : 0.0f;
    // A delay (hit stop) holds the clock still and is used up first.
    if (m_fDelayTime > fElapsed)
    {
        m_fDelayTime -= fElapsed;
        m_fSecondsElapsed = 0.0f;
    }
    else
    {
        m_fSecondsElapsed = fElapsed - m_fDelayTime;
        m_fDelayTime = 0.0f;
    }
    // Saved before the step, so last and current local time bound the interval of this frame.
    m_fLastLocalTime = m_fLocalTime;
    m_fLocalTime += m_fSecondsElapsed;
    // Moves a quarter of the way to the new value: from 0.03, a step of 0.05 gives 0.035. Frames
    // held by a delay count as 0 and pull the average down.
    m_fAverageSecondsElapsed += (m_fSecondsElapsed - m_fAverageSecondsElapsed) * 0.25f;
    // The parts get the shortened step, not the raw frame time, so a delay freezes their animation
    // together with the clock.
    __ForEachPartWithInstance([this](CGrannyLODController& rPart) { rPart.UpdateTime(m_fSecondsElapsed); });
}

// Hands each part two distances to choose its level from: one from the camera's target, one from
// its eye. Without a current camera the levels stay as they are.
void CGraphicThingInstance::UpdateLODLevel()
{
    const CCameraManager* pCameras = CCameraManager::InstancePtr();
    const CCamera* pCamera = pCameras ? pCameras->GetCurrentCamera() : nullptr;
    if (!pCamera)
    {
        TraceError("CGraphicThingInstance::UpdateLODLevel - GetCurrentCamera() == NULL");
        return;
    }
    const D3DXVECTOR3& c_rv3Target = pCamera->GetTarget();
    const D3DXVECTOR3& c_rv3Eye = pCamera->GetEye();
    // Only x and y count here, so height above or below the target makes no difference: offsets of
    // 300 and 400 give 500. The distance from the eye below uses all three axes.
    const float fdx = c_rv3Target.x - m_v3Position.x;
    const float fdy = c_rv3Target.y - m_v3Position.y;
    const float fDistanceFromCenter = std::sqrt(fdx * fdx + fdy * fdy);
    const D3DXVECTOR3 v3FromEye = c_rv3Eye - m_v3Position;
    const float fDistanceFromCamera = D3DXVec3Length(&v3FromEye);
    __ForEachPartWithInstance([=](CGrannyLODController& rPart)
                              { rPart.UpdateLODLevel(fDistanceFromCenter, fDistanceFromCamera); });
}

// Jumps to a given time. The former time becomes the last one, so setting the clock back leaves
// the last time later than the current one.
void CGraphicThingInstance::SetLocalTime(float fLocalTime)
{
    m_fLastLocalTime = m_fLocalTime;
    m_fLocalTime = fLocalTime;
    __ForEachPartWithInstance([fLocalTime](CGrannyLODController& rPart) { rPart.SetLocalTime(fLocalTime); });
}

void CGraphicThingInstance::ResetLocalTime()
{
    // Both times go to 0, unlike in SetLocalTime, so no interval is left between them. A pending
    // delay is kept.
    m_fLastLocalTime = 0.0f;
    m_fLocalTime = 0.0f;
    __ForEachPartWithInstance([](CGrannyLODController& rPart) { rPart.ResetLocalTime(); });
}

void CGraphicThingInstance::UpdateTransform(D3DXMATRIX* pMatrix, float fSecondsElapsed, int iModelInstanceIndex)
{
    // Without a current model the matrix stays unchanged.
    if (CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstanceIndex))
        pkInst->UpdateTransform(pMatrix, fSecondsElapsed);
}

void CGraphicThingInstance::OnUpdate()
{
    // Levels come first, so the time step goes to the model each part holds after the choice.
    UpdateLODLevel();
    UpdateTime();
}
