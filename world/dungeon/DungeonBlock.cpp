/*
 * Turns one model file into a list of model instances, one for each model, which share a single
 * vertex buffer for deformed vertices. Load must succeed before there is anything to draw; Update
 * then hands the block's world matrix to the instances, and the render methods walk the same list
 * and skip empty ones. The bounding sphere is kept relative to the block and moved into the world
 * when asked for, so it means nothing until BuildBoundingSphere has run. The block owns its
 * instances and holds one reference on the model file's resource.
 */
#include "world/dungeon/DungeonBlock.h"

#include "foundation/log/Debug.h"
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "models/material/GrannyMaterial.h"
#include "models/model/GrannyMesh.h"
#include "models/model/GrannyModel.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"

#include <algorithm>
#include <cfloat>

CDungeonModelInstance::~CDungeonModelInstance() = default;

CDungeonBlock::CDungeonBlock()
{
    __Clear();
}

// The instances were given a pointer to the buffer, so they are deleted before it is destroyed.
// Destroy itself leaves the buffer alone; Load replaces it.
CDungeonBlock::~CDungeonBlock()
{
    Destroy();
    m_kDeformableVertexBuffer.Destroy();
}

// Only forgets the pointer: the reference must have been released before, as Destroy does.
void CDungeonBlock::__Clear()
{
    m_v3Center = D3DXVECTOR3(0, 0, 0);
    m_fBoundingRadius = 0;
    m_pThing = nullptr;
}

void CDungeonBlock::Destroy()
{
    // The instances hold the thing's models: they go before the thing may.
    for (CDungeonModelInstance* pInstance : m_ModelInstanceContainer)
        delete pInstance;
    m_ModelInstanceContainer.clear();
    if (m_pThing)
        m_pThing->Release();
    // Nulling the pointer makes a second Destroy harmless: the resource is released once for the
    // one reference taken in Load.
    __Clear();
}

DWORD CDungeonBlock::GetType() const
{
    return CGraphicThingInstance::Type();
}

// The old content goes first, so a failed load leaves the block without instances rather than with
// its former model.
bool CDungeonBlock::Load(const char* c_szFileName)
{
    Destroy();
    CResourceManager* pResourceManager = CResourceManager::InstancePtr();
    if (!pResourceManager || !c_szFileName)
        return false;
    // The cast also gives null for a resource of another kind. The reference is taken only after
    // this test, which keeps it paired with the Release in Destroy.
    m_pThing = dynamic_cast<CGraphicThing*>(pResourceManager->GetResourcePointer(c_szFileName));
    if (!m_pThing)
        return false;
    m_pThing->AddReference();
    const int iModelCount = m_pThing->GetModelCount();
    if (iModelCount < 1)
    {
        TraceError("CDungeonBlock::Load(filename=%s) - model count is %d\n", c_szFileName, iModelCount);
        return false;
    }
    // One buffer for every model's deformed vertices: as large as the largest model.
    int iMaxVertexCount = 0;
    for (int i = 0; i < iModelCount; ++i)
        if (CGrannyModel* pModel = m_pThing->GetModelPointer(i))
            iMaxVertexCount = std::max(iMaxVertexCount, pModel->GetVertexCount());
    m_kDeformableVertexBuffer.Destroy();
    // The format is 32 bytes a vertex: position 12, normal 12, one texture coordinate pair 8.
    if (iMaxVertexCount > 0)
        m_kDeformableVertexBuffer.Create(iMaxVertexCount, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DUSAGE_WRITEONLY,
                                         D3DPOOL_MANAGED);
    m_ModelInstanceContainer.reserve(size_t(iModelCount));
    // A missing model still gets an instance, so index i in the container is model i of the file.
    for (int i = 0; i < iModelCount; ++i)
    {
        auto* pInstance = new CDungeonModelInstance;
        if (CGrannyModel* pModel = m_pThing->GetModelPointer(i))
            pInstance->SetModelWithBuffer(pModel, &m_kDeformableVertexBuffer);
        m_ModelInstanceContainer.push_back(pInstance);
    }
    return true;
}

void CDungeonBlock::Update()
{
    // Comes first because the world matrix is passed to Deform below.
    Transform();
    for (CDungeonModelInstance* pInstance : m_ModelInstanceContainer)
    {
        pInstance->SetModelClock(30);
        // Blocks stay in their rest pose.
        pInstance->AdvanceTime(0.0f);
        pInstance->Deform(&m_worldMatrix);
    }
}

void CDungeonBlock::BuildBoundingSphere()
{
    // The limits start inverted, so the first real box replaces them whole.
    D3DXVECTOR3 v3Min(FLT_MAX, FLT_MAX, FLT_MAX), v3Max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool isAny = false;
    for (CDungeonModelInstance* pInstance : m_ModelInstanceContainer)
    {
        if (pInstance->IsEmpty())
            continue;
        D3DXVECTOR3 v3ModelMin(FLT_MAX, FLT_MAX, FLT_MAX), v3ModelMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        pInstance->GetBoundBox(&v3ModelMin, &v3ModelMax);
        // Still inverted means no box was delivered. Counting it would set isAny with the limits
        // unchanged, and the diagonal would overflow.
        if (v3ModelMin.x > v3ModelMax.x)
            continue;
        D3DXVec3Minimize(&v3Min, &v3Min, &v3ModelMin);
        D3DXVec3Maximize(&v3Max, &v3Max, &v3ModelMax);
        isAny = true;
    }
    // A block of no size is a point at its origin, with the margin.
    if (!isAny)
        v3Min = v3Max = D3DXVECTOR3(0, 0, 0);
    m_v3Center = (v3Min + v3Max) * 0.5f;
    const D3DXVECTOR3 v3Diagonal = v3Max - v3Min;
    // Half the diagonal plus a fixed margin: a box of 600 by 800 by 0 has a diagonal of 1000 and
    // gives 650.
    m_fBoundingRadius = D3DXVec3Length(&v3Diagonal) * 0.5f + 150.0f;
}

// Only the centre goes through the world matrix; the radius is returned as built, without any
// scale the matrix may hold.
bool CDungeonBlock::GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius)
{
    D3DXVec3TransformCoord(&v3Center, &m_v3Center, &m_worldMatrix);
    fRadius = m_fBoundingRadius;
    return true;
}

void CDungeonBlock::__SetModelStream(CDungeonModelInstance* pInstance)
{
    CStateManager& rState = STATEMANAGER;
    rState.SetVertexShader(GetPNT2VertexShader());
    CGrannyModel* pModel = pInstance->GetModel();
    // The stride of 40 is position 12, normal 12 and two texture coordinate pairs of 8 each.
    if (CGraphicVertexBuffer* pBuffer = pModel ? pModel->GetVertexBuffer() : nullptr)
        rState.SetStreamSource(0, pBuffer->GetD3DVertexBuffer(), 40);
}

void CDungeonBlock::Render()
{
    for (CDungeonModelInstance* pInstance : m_ModelInstanceContainer)
    {
        if (pInstance->IsEmpty())
            continue;
        __SetModelStream(pInstance);
        pInstance->RenderMeshListWithTextures(CGrannyMesh::TYPE_RIGID, CGrannyMaterial::TYPE_BLEND_PNT);
    }
}

void CDungeonBlock::OnRenderShadowReceiver()
{
    CStateManager& rState = STATEMANAGER;
    for (CDungeonModelInstance* pInstance : m_ModelInstanceContainer)
    {
        if (pInstance->IsEmpty())
            continue;
        // Stage 0 puts out plain white from the texture factor, and the blend multiplies what is
        // already drawn by the final colour: white leaves a pixel as it is, half grey turns 200
        // into about 100. Each state saved here is restored below, before the next instance.
        rState.SaveRenderState(D3DRS_TEXTUREFACTOR, 0xffffffff);
        rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rState.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        rState.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        rState.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        __SetModelStream(pInstance);
        pInstance->RenderMeshListWithoutTextures(CGrannyMesh::TYPE_RIGID, CGrannyMaterial::TYPE_BLEND_PNT);
        rState.RestoreRenderState(D3DRS_TEXTUREFACTOR);
        rState.RestoreTextureStageState(0, D3DTSS_COLORARG1);
        rState.RestoreTextureStageState(0, D3DTSS_COLOROP);
        rState.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
        rState.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
        rState.RestoreRenderState(D3DRS_SRCBLEND);
        rState.RestoreRenderState(D3DRS_DESTBLEND);
    }
}

void CDungeonBlock::OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector)
{
    if (!pscdVector)
        return;
    // The records are placed by the world matrix of this moment, so it must be up to date before
    // the call.
    for (const SStaticCollisionRecord& c_rRecord : *pscdVector)
        AddCollision(c_rRecord, &m_worldMatrix);
}

void CDungeonBlock::OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance)
{
    // Kept but not owned: Destroy neither deletes nor resets it.
    m_pHeightAttributeInstance = pAttributeInstance;
}

bool CDungeonBlock::OnGetObjectHeight(float fx, float fy, float* pfHeight)
{
    // With no height data the answer is false and the height is not written.
    return m_pHeightAttributeInstance && m_pHeightAttributeInstance->GetHeight(fx, fy, pfHeight);
}
