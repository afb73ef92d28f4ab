/*
 * Plays Granny animations on one instance of a model and turns the result into mesh matrices and
 * skinned vertices. SetModel builds the Granny objects, the motion methods attach controls to the
 * instance, and Deform samples them into a world pose, derives a matrix for each mesh and skins
 * the deformable ones. An instance either owns its world pose or borrows that of another instance,
 * and __GetWorldPose hides the difference from the readers. Time has two steps: AdvanceTime moves
 * the local clock, and SetModelClock hands it to Granny. Whoever lends a pose or serves as parent
 * must be deformed first, or its previous pose is used.
 */
#include "models/instance/GrannyModelInstance.h"

#include "foundation/base/Pool.h"
#include "foundation/log/Debug.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

#include <algorithm>

namespace
{
CDynamicPool<CGrannyModelInstance>& Pool()
{
    static CDynamicPool<CGrannyModelInstance> s_pool;
    return s_pool;
}

// One local pose serves every sampling; it only grows.
struct SScratchPose
{
    granny_local_pose* pPose = nullptr;
    int iBoneCount = 0;
    ~SScratchPose() { GrannyFreeLocalPose(pPose); }

    granny_local_pose* Get(int iBones)
    {
        // After requests for 40, 60 and 50 bones the pose has been made twice and holds 60. The
        // contents are scratch, so nothing is carried over when it grows, and a pointer from an
        // earlier call must not be kept.
        if (!pPose || iBones > iBoneCount)
        {
            GrannyFreeLocalPose(pPose);
            pPose = GrannyNewLocalPose(iBones);
            iBoneCount = iBones;
        }
        return pPose;
    }
};

SScratchPose& ScratchPose()
{
    static SScratchPose s_pose;
    return s_pose;
}

CGrannyModelInstance::SBoundBox s_aBoundBoxPool[CGrannyModelInstance::c_iBoundBoxPoolCapacity];
} // namespace

CGrannyModelInstance* CGrannyModelInstance::New()
{
    return Pool().Alloc();
}

void CGrannyModelInstance::Delete(CGrannyModelInstance* pkInst)
{
    if (!pkInst)
        return;
    // Clearing before the return to the pool gives up the model reference and the Granny objects
    // at once.
    pkInst->Clear();
    Pool().Free(pkInst);
}

void CGrannyModelInstance::DestroySystem()
{
    Pool().Destroy();
}

CGrannyModelInstance::~CGrannyModelInstance()
{
    Clear();
}

// Returns the instance to its state without a model and can be called repeatedly, as each freed
// pointer is set to null. The bindings and the Granny instance refer to data inside the model, so
// they are freed before the reference to it is released. The control is only forgotten here, since
// the motion methods leave its release to Granny through GrannyFreeControlOnceUnused.
void CGrannyModelInstance::Clear()
{
    m_kMtrlPal.Clear();
    m_kLocalDeformableVertexBuffer.Destroy();
    for (granny_mesh_binding* pBinding : m_vct_pgrnMeshBinding)
        GrannyFreeMeshBinding(pBinding);
    m_vct_pgrnMeshBinding.clear();
    m_meshMatrices.clear();
    GrannyFreeModelInstance(m_pgrnModelInstance);
    m_pgrnModelInstance = nullptr;
    GrannyFreeWorldPose(m_pgrnWorldPose);
    m_pgrnWorldPose = nullptr;
    if (m_pModel)
        m_pModel->Release();
    m_pModel = nullptr;
    m_pParentInstance = nullptr;
    m_iParentBoneIndex = 0;
    m_ppkSkeletonInst = nullptr;
    m_pkSharedDeformableVertexBuffer = nullptr;
    m_pgrnCtrl = nullptr;
    m_pgrnAni = nullptr;
    m_dwOldUpdateFrame = 0;
    m_bBadBindingLogged = false;
}

bool CGrannyModelInstance::IsEmpty() const
{
    // A model without meshes counts as empty too, so Deform skips it and does not even sample its
    // skeleton.
    return !m_pModel || m_meshMatrices.empty();
}

void CGrannyModelInstance::SetModel(CGrannyModel* pModel, CGraphicVertexBuffer* pkSharedDeformableVertexBuffer,
                                    CGrannyModelInstance** ppkSkeletonInst)
{
    Clear();
    if (!pModel)
        return;
    m_pModel = pModel;
    m_pModel->AddReference();

    // Skinned vertices go into the caller's buffer when there is one; otherwise the instance makes
    // its own, and only if the model has deformable vertices.
    if (pkSharedDeformableVertexBuffer)
        m_pkSharedDeformableVertexBuffer = pkSharedDeformableVertexBuffer;
    else if (pModel->GetDeformableVertexCount() > 0)
        m_kLocalDeformableVertexBuffer.Create(pModel->GetDeformableVertexCount(), CGrannyModel::c_dwPNTFormat,
                                              D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);

    granny_model* pgrnModel = pModel->GetGrannyModelPointer();
    m_pgrnModelInstance = GrannyInstantiateModel(pgrnModel);

    const granny_skeleton* pTargetSkeleton = pgrnModel->Skeleton;
    // A borrower keeps the address of the lender's pointer, not the lender itself, so a lender
    // that is swapped or set to null is noticed at the next use. It gets no world pose of its own.
    // Its meshes are bound to the lender's skeleton, so that their bone indices fit the pose they
    // will be read from.
    if (ppkSkeletonInst && *ppkSkeletonInst && *ppkSkeletonInst != this)
    {
        m_ppkSkeletonInst = ppkSkeletonInst;
        if (granny_model* pSourceModel = (*ppkSkeletonInst)->GetGrannyModel())
            pTargetSkeleton = pSourceModel->Skeleton;
    }
    else
        m_pgrnWorldPose = GrannyNewWorldPose(pgrnModel->Skeleton->BoneCount);

    const int iMeshCount = pModel->GetMeshCount();
    for (int m = 0; m < iMeshCount; ++m)
        m_vct_pgrnMeshBinding.push_back(
            GrannyNewMeshBinding(pgrnModel->MeshBindings[m].Mesh, pgrnModel->Skeleton, pTargetSkeleton));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_meshMatrices.assign(size_t(iMeshCount), identity);
    m_fLocalTime = 0.0f;
    m_kMtrlPal = pModel->GetMaterialPalette();
}

void CGrannyModelInstance::SetParentModelInstance(const CGrannyModelInstance* c_pParentModelInstance,
                                                  const char* c_szBoneName)
{
    int iBone;
    // An unknown bone or a null parent leaves the present attachment as it is; to detach, call
    // SetParent with null.
    if (!c_pParentModelInstance || !c_pParentModelInstance->FindBoneIndex(c_szBoneName, &iBone))
        return;
    m_pParentInstance = c_pParentModelInstance;
    m_iParentBoneIndex = iBone;
}

// The parent is neither counted nor owned, so it must outlive the attachment. The bone index is
// stored unchecked.
void CGrannyModelInstance::SetParent(const CGrannyModelInstance* c_pParentModelInstance, int iBone)
{
    m_pParentInstance = c_pParentModelInstance;
    m_iParentBoneIndex = iBone;
}

void CGrannyModelInstance::AdvanceTime(float fElapsedTime)
{
    m_fSecondsElapsed = fElapsedTime;
    m_fLocalTime += fElapsedTime;
}

// Limits how often the Granny clock moves. Time is counted in 120 ticks a second and grouped into
// steps of 120 / uUpdateFreq ticks, at least one. At a frequency of 30 a step is 4 ticks: if the
// last update was at tick 41, tick 43 is still in step 10 and is skipped, while tick 44 opens step
// 11 and passes. Ticks up to the first step always pass, so a new instance starts without delay.
void CGrannyModelInstance::SetModelClock(UINT uUpdateFreq)
{
    if (uUpdateFreq == 0 || !m_pgrnModelInstance)
        return;
    // Converting a float outside the DWORD range is undefined; the upper bound is the largest
    // float below 2 to the power of 32.
    const auto dwTick = DWORD(std::clamp(m_fLocalTime * 120.0f, 0.0f, 4294967040.0f));
    const DWORD dwStep = std::max(120u / uUpdateFreq, 1u);
    if (dwTick > dwStep && m_dwOldUpdateFrame / dwStep == dwTick / dwStep)
        return;
    m_dwOldUpdateFrame = dwTick;
    GrannySetModelClock(m_pgrnModelInstance, m_fLocalTime);
}

// Cross-fades from the present motion to a new one. With a local time of 5.0 and a blend of 0.2,
// the old control falls from weight 1 to 0 and the new one rises from 0 to 1 between 5.0 and 5.2,
// when the old one completes. Instances that borrow their pose ignore the call, because their own
// controls are never sampled.
void CGrannyModelInstance::SetMotion(CGrannyMotion* pMotion, float fBlendTime, int iLoopCount, float fSpeedRatio)
{
    if (!m_pgrnWorldPose || !m_pgrnModelInstance || !pMotion)
        return;
    const float t = m_fLocalTime;
    granny_control* pOld = m_pgrnCtrl;
    if (pOld)
    {
        GrannySetControlEaseOutCurve(pOld, t, t + fBlendTime, 1.0f, 1.0f, 0.0f, 0.0f);
        GrannySetControlEaseIn(pOld, false);
        GrannySetControlEaseOut(pOld, true);
        GrannyCompleteControlAt(pOld, t + fBlendTime);
        GrannyFreeControlIfComplete(pOld);
    }
    m_pgrnAni = pMotion->GetGrannyAnimationPointer();
    m_pgrnCtrl = GrannyPlayControlledAnimation(t, m_pgrnAni, m_pgrnModelInstance);
    if (!m_pgrnCtrl)
        return;
    GrannySetControlSpeed(m_pgrnCtrl, fSpeedRatio);
    GrannySetControlLoopCount(m_pgrnCtrl, iLoopCount);
    if (pOld)
    {
        GrannySetControlEaseIn(m_pgrnCtrl, true);
        GrannySetControlEaseOut(m_pgrnCtrl, false);
        if (fBlendTime > 0.0f)
            GrannySetControlEaseInCurve(m_pgrnCtrl, t, t + fBlendTime, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    else
    {
        // With no earlier motion there is nothing to fade from, so the new one has full weight at
        // once.
        GrannySetControlEaseIn(m_pgrnCtrl, false);
        GrannySetControlEaseOut(m_pgrnCtrl, false);
    }
    // From here Granny frees the control by itself when no model uses it any more.
    GrannyFreeControlOnceUnused(m_pgrnCtrl);
}

void CGrannyModelInstance::ChangeMotion(CGrannyMotion* pMotion, int iLoopCount, float fSpeedRatio)
{
    if (!m_pgrnModelInstance || !pMotion)
        return;
    // Switches without a blend and starts the new motion 0.3 seconds in the past. At a local time
    // of 5.0 the old control is completed at 4.7, and at speed 1 the new motion is already 0.3
    // seconds in when first shown.
    const float t = m_fLocalTime - 0.3f;
    if (m_pgrnCtrl)
    {
        GrannySetControlEaseIn(m_pgrnCtrl, false);
        GrannySetControlEaseOut(m_pgrnCtrl, false);
        GrannyCompleteControlAt(m_pgrnCtrl, t);
        GrannyFreeControlIfComplete(m_pgrnCtrl);
    }
    m_pgrnAni = pMotion->GetGrannyAnimationPointer();
    m_pgrnCtrl = GrannyPlayControlledAnimation(t, m_pgrnAni, m_pgrnModelInstance);
    if (!m_pgrnCtrl)
        return;
    GrannySetControlSpeed(m_pgrnCtrl, fSpeedRatio);
    GrannySetControlLoopCount(m_pgrnCtrl, iLoopCount);
    GrannySetControlEaseIn(m_pgrnCtrl, false);
    GrannySetControlEaseOut(m_pgrnCtrl, false);
    GrannyFreeControlOnceUnused(m_pgrnCtrl);
}

// Takes over the other instance's motion in the same phase: animation, speed, loop count and raw
// clock are all carried over. Nothing happens if the source has no control or has already
// finished, so the present motion then goes on.
void CGrannyModelInstance::CopyMotion(CGrannyModelInstance* pModelInstance, bool bIsFreeSourceControl)
{
    if (!pModelInstance || !m_pgrnModelInstance || !pModelInstance->m_pgrnCtrl ||
        GrannyControlIsComplete(pModelInstance->m_pgrnCtrl))
        return;
    granny_control* pSource = pModelInstance->m_pgrnCtrl;
    GrannyFreeControl(m_pgrnCtrl);
    m_pgrnAni = pModelInstance->m_pgrnAni;
    m_pgrnCtrl = GrannyPlayControlledAnimation(m_fLocalTime, m_pgrnAni, m_pgrnModelInstance);
    if (m_pgrnCtrl)
    {
        GrannySetControlSpeed(m_pgrnCtrl, GrannyGetControlSpeed(pSource));
        GrannySetControlLoopCount(m_pgrnCtrl, GrannyGetControlLoopCount(pSource));
        GrannySetControlRawLocalClock(m_pgrnCtrl, GrannyGetControlRawLocalClock(pSource));
        GrannySetControlEaseIn(m_pgrnCtrl, true);
        GrannySetControlEaseOut(m_pgrnCtrl, false);
        GrannyFreeControlOnceUnused(m_pgrnCtrl);
    }
    if (bIsFreeSourceControl)
    {
        // The source is freed last because its speed, loops and clock are read above.
        GrannyFreeControl(pSource);
        pModelInstance->m_pgrnCtrl = nullptr;
    }
}

bool CGrannyModelInstance::IsMotionPlaying() const
{
    return m_pgrnCtrl && !GrannyControlIsComplete(m_pgrnCtrl);
}

void CGrannyModelInstance::SetMotionAtEnd()
{
    // Moving the raw clock to the full duration shows the final frame of the motion.
    if (m_pgrnCtrl)
        GrannySetControlRawLocalClock(m_pgrnCtrl, GrannyGetControlLocalDuration(m_pgrnCtrl));
}

void CGrannyModelInstance::UpdateTransform(D3DXMATRIX* pMatrix, float fSecondsElapsed)
{
    if (!m_pgrnModelInstance)
    {
        TraceError("CGrannyModelIstance::UpdateTransform - m_pgrnModelInstance = NULL");
        return;
    }
    // The matrix is both input and output: Granny moves it on by the root movement of the motion
    // over the elapsed time.
    if (pMatrix)
        GrannyUpdateModelMatrix(m_pgrnModelInstance, fSecondsElapsed, *pMatrix, *pMatrix);
}

// Follows a loan for one step only: the lender must own its pose. The result is null when the
// lender is gone or has no pose, and callers have to allow for that.
granny_world_pose* CGrannyModelInstance::__GetWorldPose() const
{
    if (m_pgrnWorldPose)
        return m_pgrnWorldPose;
    if (m_ppkSkeletonInst && *m_ppkSkeletonInst && *m_ppkSkeletonInst != this)
        return (*m_ppkSkeletonInst)->m_pgrnWorldPose;
    return nullptr;
}

bool CGrannyModelInstance::__IsBoneInPose(int iBone) const
{
    return GrannyGetWorldPose4x4(__GetWorldPose(), iBone) != nullptr;
}

bool CGrannyModelInstance::FindBoneIndex(const char* c_szBoneName, int* piBoneIndex) const
{
    granny_int32 iBone = 0;
    if (!m_pgrnModelInstance ||
        !GrannyFindBoneByName(GrannyGetSourceSkeleton(m_pgrnModelInstance), c_szBoneName, &iBone))
        return false;
    *piBoneIndex = iBone;
    return true;
}

// Gives the bone's own placement in the pose, which suits attachments and bone boxes. The
// composite matrix below also undoes the rest pose, so it carries mesh vertices from their rest
// position to the posed one. Both point into the pose and change with its next sampling.
const D3DXMATRIX* CGrannyModelInstance::GetBoneMatrix(int iBone) const
{
    return reinterpret_cast<const D3DXMATRIX*>(GrannyGetWorldPose4x4(__GetWorldPose(), iBone));
}

const D3DXMATRIX* CGrannyModelInstance::GetCompositeBoneMatrix(int iBone) const
{
    return reinterpret_cast<const D3DXMATRIX*>(GrannyGetWorldPoseComposite4x4(__GetWorldPose(), iBone));
}

const D3DXMATRIX* CGrannyModelInstance::GetMeshMatrix(int iMesh) const
{
    return (iMesh >= 0 && size_t(iMesh) < m_meshMatrices.size()) ? &m_meshMatrices[size_t(iMesh)] : nullptr;
}

void CGrannyModelInstance::__DeformSkeleton()
{
    // A borrower leaves the sampling to its lender.
    if (m_ppkSkeletonInst || !m_pgrnWorldPose)
        return;
    const int iBones = GrannyGetSourceSkeleton(m_pgrnModelInstance)->BoneCount;
    // With a parent, the bone's matrix becomes the root offset, so the whole pose lies in the
    // parent's space and the same world matrix serves both.
    const D3DXMATRIX* pOffset = m_pParentInstance ? m_pParentInstance->GetBoneMatrix(m_iParentBoneIndex) : nullptr;
    GrannySampleModelAnimationsAccelerated(m_pgrnModelInstance, iBones,
                                           pOffset ? static_cast<const float*>(*pOffset) : nullptr,
                                           ScratchPose().Get(iBones), m_pgrnWorldPose);
    GrannyFreeCompletedModelControls(m_pgrnModelInstance);
}

void CGrannyModelInstance::__UpdateMeshMatrices(const D3DXMATRIX* c_pWorldMatrix)
{
    for (size_t m = 0; m < m_meshMatrices.size(); ++m)
    {
        const CGrannyMesh* pMesh = m_pModel->GetMeshPointer(int(m));
        if (pMesh->IsDeformable())
        {
            // Skinning already puts these vertices into posed model space, so only the world
            // matrix remains to be applied. Using a bone here as well would move them twice.
            m_meshMatrices[m] = *c_pWorldMatrix;
            continue;
        }
        const granny_int32* pBones = GrannyGetMeshBindingToBoneIndices(m_vct_pgrnMeshBinding[m]);
        const D3DXMATRIX* pComposite = pBones ? GetCompositeBoneMatrix(pBones[0]) : nullptr;
        if (!pComposite)
        {
            if (!m_bBadBindingLogged)
                TraceError("CGrannyModelInstance::Deform - mesh %d binds a bone outside the pose", int(m));
            m_bBadBindingLogged = true;
            continue;
        }
        // A rigid mesh follows its first bone. Vectors are rows in Direct3D, so the left factor,
        // the bone, acts first and the world matrix second.
        m_meshMatrices[m] = *pComposite * *c_pWorldMatrix;
    }
}

void CGrannyModelInstance::__Skin()
{
    const int iCount = m_pModel->GetDeformableVertexCount();
    CGraphicVertexBuffer* pBuffer = GetDeformVertexBuffer();
    void* pvData = nullptr;
    if (pBuffer->IsEmpty() || pBuffer->GetVertexCount() < UINT(iCount) || !pBuffer->LockRange(UINT(iCount), &pvData))
    {
        TraceError("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR");
        return;
    }
    // All deformable meshes share one locked range, each writing from its own vertex offset. A
    // vertex is 32 bytes (position, normal and one texture coordinate), so a mesh at offset 100
    // starts at byte 3200.
    const float* pfComposite = GrannyGetWorldPoseComposite4x4Array(__GetWorldPose());
    for (size_t m = 0; m < m_vct_pgrnMeshBinding.size(); ++m)
    {
        const CGrannyMesh* pMesh = m_pModel->GetMeshPointer(int(m));
        if (!pMesh->IsDeformable())
            continue;
        // Every bone the mesh names must be in the pose in use (a borrowed one may be smaller).
        const granny_int32* pBones = GrannyGetMeshBindingToBoneIndices(m_vct_pgrnMeshBinding[m]);
        const int iBindings = pMesh->GetGrannyMeshPointer()->BoneBindingCount;
        bool bInPose = pBones != nullptr;
        for (int b = 0; bInPose && b < iBindings; ++b)
            bInPose = __IsBoneInPose(pBones[b]);
        if (!bInPose)
        {
            if (!m_bBadBindingLogged)
                TraceError("CGrannyModelInstance::Deform - mesh %d binds a bone outside the pose", int(m));
            m_bBadBindingLogged = true;
            continue;
        }
        pMesh->DeformPNTVertices(static_cast<uint8_t*>(pvData) +
                                     size_t(pMesh->GetVertexOffset()) * sizeof(granny_pnt332_vertex),
                                 pfComposite, m_vct_pgrnMeshBinding[m]);
    }
    pBuffer->Unlock();
}

// The order matters: the matrices and the skinning both read the pose that the first step samples.
void CGrannyModelInstance::Deform(const D3DXMATRIX* c_pWorldMatrix)
{
    if (IsEmpty() || !c_pWorldMatrix)
        return;
    __DeformSkeleton();
    if (!__GetWorldPose())
        return;
    __UpdateMeshMatrices(c_pWorldMatrix);
    if (m_pModel->HasDeformableMesh())
        __Skin();
}

// Refreshes the pose and the mesh matrices but leaves the vertex buffer alone, so deformable
// meshes keep the vertices of the last skinning.
void CGrannyModelInstance::DeformNoSkin(const D3DXMATRIX* c_pWorldMatrix)
{
    if (IsEmpty() || !c_pWorldMatrix)
        return;
    __DeformSkeleton();
    if (__GetWorldPose())
        __UpdateMeshMatrices(c_pWorldMatrix);
}

// Calls onBox with two opposite corners of each bone's box, moved by the bone's matrix but not by
// a world matrix. Rotation can swap their order: half a turn about z takes (1,1,0) and (2,2,1) to
// (-1,-1,0) and (-2,-2,1). A caller must therefore take both minimum and maximum of both points.
// Bones outside the pose are passed over.
template <typename FBox>
void CGrannyModelInstance::__ForEachBoneBox(FBox onBox) const
{
    for (size_t m = 0; m < m_vct_pgrnMeshBinding.size(); ++m)
    {
        const granny_mesh* pgrnMesh = m_pModel->GetMeshPointer(int(m))->GetGrannyMeshPointer();
        const granny_int32* pBones = GrannyGetMeshBindingToBoneIndices(m_vct_pgrnMeshBinding[m]);
        for (int b = 0; pBones && b < pgrnMesh->BoneBindingCount; ++b)
        {
            const D3DXMATRIX* pMatrix = GetBoneMatrix(pBones[b]);
            if (!pMatrix)
                continue;
            const granny_bone_binding& binding = pgrnMesh->BoneBindings[b];
            const D3DXVECTOR3 lo(binding.OBBMin), hi(binding.OBBMax);
            D3DXVECTOR3 s, e;
            D3DXVec3TransformCoord(&s, &lo, pMatrix);
            D3DXVec3TransformCoord(&e, &hi, pMatrix);
            onBox(int(m), b, s, e);
        }
    }
}

void CGrannyModelInstance::GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max)
{
    if (!m_pgrnModelInstance)
        return;
    *pv3Min = D3DXVECTOR3(100000.0f, 100000.0f, 100000.0f);
    *pv3Max = D3DXVECTOR3(-100000.0f, -100000.0f, -100000.0f);
    // The box starts inside out, so the first corner replaces both limits. If no bone gives a box,
    // the minimum stays above the maximum.
    __ForEachBoneBox(
        [&](int, int, const D3DXVECTOR3& s, const D3DXVECTOR3& e)
        {
            for (const D3DXVECTOR3* p : {&s, &e})
            {
                D3DXVec3Minimize(pv3Min, pv3Min, p);
                D3DXVec3Maximize(pv3Max, pv3Max, p);
            }
        });
}

bool CGrannyModelInstance::Intersect(const D3DXMATRIX* c_pMatrix, float* pu, float* pv, float* pt)
{
    if (!m_pgrnModelInstance || !c_pMatrix)
        return false;
    *pt = 100000000.0f;
    D3DXVECTOR3 lo(10000000.0f, 10000000.0f, 10000000.0f), hi(-10000000.0f, -10000000.0f, -10000000.0f);
    int iPool = 0;
    __ForEachBoneBox(
        [&](int iMesh, int iBinding, const D3DXVECTOR3& s, const D3DXVECTOR3& e)
        {
            // The pool is a ring shared by all instances: once it is full, the oldest entries are
            // overwritten.
            s_aBoundBoxPool[iPool] = {s.x, s.y, s.z, e.x, e.y, e.z, iMesh, iBinding};
            iPool = (iPool + 1) % c_iBoundBoxPoolCapacity;
            for (const D3DXVECTOR3* p : {&s, &e})
            {
                D3DXVec3Minimize(&lo, &lo, p);
                D3DXVec3Maximize(&hi, &hi, p);
            }
        });
    D3DXVECTOR3 origin, direction;
    CScreen::GetPickingRay(&origin, &direction);
    // The ray is tested against one box around all bones, so a hit means the merged box was met,
    // not a particular mesh.
    return IntersectCube(c_pMatrix, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, origin, direction, pu, pv, pt);
}

// The material setters change this instance's palette, which SetModel replaces, so they must be
// called after it.
void CGrannyModelInstance::SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage)
{
    m_kMtrlPal.SetMaterialImagePointer(c_szImageName, pImage);
}

void CGrannyModelInstance::SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData)
{
    m_kMtrlPal.SetMaterialData(c_szImageName, c_rkMaterialData);
}

void CGrannyModelInstance::SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower)
{
    m_kMtrlPal.SetSpecularInfo(c_szMtrlName, bEnable, fPower);
}
