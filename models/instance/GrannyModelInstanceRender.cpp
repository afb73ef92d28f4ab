// Drawing the mesh lists of a model instance, and the cache of deform vertex buffers.
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/state/StateManager.h"
#include "models/instance/GrannyModelInstance.h"

#include <memory>

namespace
{
// Idle buffers filed by capacity: class k holds buffers of (k + 1) * 500 vertices, from 500 in
// class 0 to 4500 in class 8. The cache owns a buffer only while it lies here; a lent one belongs
// to the borrower until __FreeDeformVertexBuffer takes it back.
struct SDeformCache
{
    std::vector<std::unique_ptr<CGraphicVertexBuffer>> classes[CGrannyModelInstance::c_iDeformBufferClasses];
    CGraphicVertexBuffer empty; // what a request for no vertex gets; never holds a device buffer
    bool hasCreated = false;
    DWORD dwFirstCreation = 0;
};

SDeformCache& DeformCache()
{
    // Built on first use, so no static object elsewhere can reach the cache before it is
    // constructed.
    static SDeformCache s_cache;
    return s_cache;
}

// The object comes back even when Create fails, so callers get a non-null pointer that may have no
// device buffer behind it. uAsked serves only the error message, which also gives the seconds
// since the first creation.
CGraphicVertexBuffer* NewDeformBuffer(unsigned uCapacity, unsigned uAsked)
{
    SDeformCache& cache = DeformCache();
    if (!cache.hasCreated)
    {
        cache.hasCreated = true;
        cache.dwFirstCreation = GetRunningMSec();
    }
    auto* pBuffer = new CGraphicVertexBuffer;
    // Direct3D restores managed resources after a lost device, so idle buffers can stay in the
    // cache through a reset.
    if (!pBuffer->Create(int(uCapacity), CGrannyModel::c_dwPNTFormat, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED))
        TraceError("NEW_ERROR %8d: %d(%d)", int((GetRunningMSec() - cache.dwFirstCreation) / 1000), int(uCapacity),
                   int(uAsked));
    return pBuffer;
}
} // namespace

void CGrannyModelInstance::CreateDeformVertexBufferCache()
{
    struct SClass
    {
        int k;
        int count;
    };
    // Stocks 140 buffers, of 500, 1000, 1500, 2000 and 3000 vertices. The other classes start
    // empty and fill as borrowers return buffers. A second call would add the same stock again.
    for (const SClass& c : {SClass{0, 40}, SClass{1, 20}, SClass{2, 20}, SClass{3, 40}, SClass{5, 20}})
        for (int i = 0; i < c.count; ++i)
        {
            const unsigned uCapacity = unsigned(c.k + 1) * c_iDeformBufferClassSize;
            DeformCache().classes[c.k].emplace_back(NewDeformBuffer(uCapacity, uCapacity));
        }
}

// Deletes the idle buffers only. One still on loan is untouched and is filed here again if it is
// returned later.
void CGrannyModelInstance::DestroyDeformVertexBufferCache()
{
    for (auto& buffers : DeformCache().classes)
        buffers.clear();
}

size_t CGrannyModelInstance::GetCachedDeformBufferCount(int iClass)
{
    return (iClass >= 0 && iClass < c_iDeformBufferClasses) ? DeformCache().classes[iClass].size() : 0;
}

CGraphicVertexBuffer* CGrannyModelInstance::__AllocDeformVertexBuffer(unsigned uDeformableVertexCount)
{
    SDeformCache& cache = DeformCache();
    // Each request for zero vertices gets the same object, which __FreeDeformVertexBuffer knows by
    // its address and does not delete.
    if (uDeformableVertexCount == 0)
        return &cache.empty;
    // Taking one off first keeps exact multiples in their own class: 500 vertices give class 0,
    // 501 give class 1.
    const unsigned k = (uDeformableVertexCount - 1) / c_iDeformBufferClassSize;
    if (k < unsigned(c_iDeformBufferClasses) && !cache.classes[k].empty())
    {
        // The unique_ptr must let go before pop_back, which would otherwise delete the buffer
        // being lent.
        CGraphicVertexBuffer* pBuffer = cache.classes[k].back().release();
        cache.classes[k].pop_back();
        return pBuffer;
    }
    // Rounded up to a full class size so that the buffer can be filed on return. Past class 8
    // nothing is cached: 4501 vertices give k = 9 and a new buffer of 5000.
    return NewDeformBuffer((k + 1) * c_iDeformBufferClassSize, uDeformableVertexCount);
}

void CGrannyModelInstance::__FreeDeformVertexBuffer(CGraphicVertexBuffer* pkDeformVertexBuffer)
{
    SDeformCache& cache = DeformCache();
    if (!pkDeformVertexBuffer || pkDeformVertexBuffer == &cache.empty)
        return;
    // A buffer whose creation failed has no size to be filed under: it goes.
    const UINT uCapacity = pkDeformVertexBuffer->GetVertexCount();
    // The same rule as in __AllocDeformVertexBuffer: a capacity of 1000 gives class 1. Zero
    // capacity is mapped past the last class, so it takes the delete branch below, as oversized
    // buffers do.
    const UINT k = uCapacity ? (uCapacity - 1) / c_iDeformBufferClassSize : UINT(c_iDeformBufferClasses);
    if (k >= UINT(c_iDeformBufferClasses) || pkDeformVertexBuffer->IsEmpty())
    {
        delete pkDeformVertexBuffer;
        return;
    }
    // The cache owns the buffer again from here; returning the same pointer twice would give it
    // two owners.
    cache.classes[k].emplace_back(pkDeformVertexBuffer);
}

CGraphicVertexBuffer* CGrannyModelInstance::GetDeformVertexBuffer()
{
    return m_pkSharedDeformableVertexBuffer ? m_pkSharedDeformableVertexBuffer : &m_kLocalDeformableVertexBuffer;
}

// The caller must have set the vertex shader and the stream that match eMeshType; this sets the
// indices, the world matrix and, depending on eMode, the material state.
void CGrannyModelInstance::__RenderMeshList(int eMeshType, int eMtrlType, ERenderMode eMode)
{
    if (IsEmpty())
        return;
    CStateManager& state = STATEMANAGER;
    CGraphicIndexBuffer& rIndices = m_pModel->GetIndexBuffer();
    for (const CGrannyModel::SMeshNode* pNode = m_pModel->GetMeshNodeList(eMeshType, eMtrlType); pNode;
         pNode = pNode->pNextMeshNode)
    {
        const CGrannyMesh& mesh = *pNode->pMesh;
        // The second argument is the base vertex added to each index, which lets a mesh's indices
        // count from its own first vertex inside the shared vertex buffer.
        state.SetIndices(rIndices.GetD3DIndexBuffer(), UINT(mesh.GetVertexOffset()));
        state.SetTransform(D3DTS_WORLD, &m_meshMatrices[size_t(pNode->iMesh)]);
        for (const CGrannyMesh::STriGroupNode* pGroup = mesh.GetTriGroupNodeList(eMtrlType); pGroup;
             pGroup = pGroup->pNextTriGroupNode)
        {
            AddRenderedFaceCount(DWORD(pGroup->triCount));
            CGrannyMaterial* pMaterial = m_kMtrlPal.GetMaterialPointer(pGroup->mtrlIndex);
            // A group whose palette entry is null is still drawn, with whatever state is set at
            // that moment.
            if (pMaterial && eMode == RENDER_WITH_MATERIALS)
                pMaterial->ApplyRenderState();
            else if (pMaterial && eMode == RENDER_WITH_TEXTURES)
            {
                state.SetTexture(0, pMaterial->GetD3DTexture(0));
                state.SetTexture(1, pMaterial->GetD3DTexture(1));
            }
            state.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(mesh.GetVertexCount()), UINT(pGroup->idxPos),
                                       UINT(pGroup->triCount));
            // Undone after each draw, so one group's material state does not carry over into the
            // next group.
            if (pMaterial && eMode == RENDER_WITH_MATERIALS)
                pMaterial->RestoreRenderState();
        }
    }
}

void CGrannyModelInstance::RenderMeshListWithMaterials(int eMeshType, int eMtrlType)
{
    __RenderMeshList(eMeshType, eMtrlType, RENDER_WITH_MATERIALS);
}

void CGrannyModelInstance::RenderMeshListWithTextures(int eMeshType, int eMtrlType)
{
    __RenderMeshList(eMeshType, eMtrlType, RENDER_WITH_TEXTURES);
}

void CGrannyModelInstance::RenderMeshListWithoutTextures(int eMeshType, int eMtrlType)
{
    __RenderMeshList(eMeshType, eMtrlType, RENDER_WITHOUT_TEXTURES);
}

// Draws the deformable meshes from the skinned buffer, then the rigid ones from the model's own
// buffer. That order matters: the rigid half may change the vertex shader, and the deformable half
// relies on the one set at the top.
void CGrannyModelInstance::__RenderPass(int eMtrlType)
{
    if (IsEmpty())
        return;
    CStateManager& state = STATEMANAGER;
    state.SetVertexShader(GetPNTVertexShader());
    if (IDirect3DVertexBuffer8* pDeform = GetDeformVertexBuffer()->GetD3DVertexBuffer())
    {
        state.SetStreamSource(0, pDeform, sizeof(granny_pnt332_vertex));
        RenderMeshListWithMaterials(CGrannyMesh::TYPE_DEFORM, eMtrlType);
    }
    if (CGraphicVertexBuffer* pRigid = m_pModel->GetVertexBuffer())
    {
        // A 40-byte rigid buffer is drawn with its own stride and the two-pair declaration.
        const UINT uStride = m_pModel->GetRigidVertexStride();
        if (uStride != sizeof(granny_pnt332_vertex))
            state.SetVertexShader(GetPNT2VertexShader());
        state.SetStreamSource(0, pRigid->GetD3DVertexBuffer(), uStride);
        RenderMeshListWithMaterials(CGrannyMesh::TYPE_RIGID, eMtrlType);
    }
}

void CGrannyModelInstance::RenderNormalGroups()
{
    __RenderPass(CGrannyMaterial::TYPE_DIFFUSE_PNT);
}

void CGrannyModelInstance::RenderBlendGroups()
{
    __RenderPass(CGrannyMaterial::TYPE_BLEND_PNT);
}

// Draws diffuse and blend groups together. Both texture stages are cleared once up front, which is
// enough because this mode applies no material in __RenderMeshList.
void CGrannyModelInstance::RenderWithoutTextures()
{
    if (IsEmpty())
        return;
    CStateManager& state = STATEMANAGER;
    state.SetTexture(0, nullptr);
    state.SetTexture(1, nullptr);
    state.SetVertexShader(GetPNTVertexShader());
    if (IDirect3DVertexBuffer8* pDeform = GetDeformVertexBuffer()->GetD3DVertexBuffer())
    {
        state.SetStreamSource(0, pDeform, sizeof(granny_pnt332_vertex));
        RenderMeshListWithoutTextures(CGrannyMesh::TYPE_DEFORM, CGrannyMaterial::TYPE_DIFFUSE_PNT);
        RenderMeshListWithoutTextures(CGrannyMesh::TYPE_DEFORM, CGrannyMaterial::TYPE_BLEND_PNT);
    }
    if (CGraphicVertexBuffer* pRigid = m_pModel->GetVertexBuffer())
    {
        const UINT uStride = m_pModel->GetRigidVertexStride();
        if (uStride != sizeof(granny_pnt332_vertex))
            state.SetVertexShader(GetPNT2VertexShader());
        state.SetStreamSource(0, pRigid->GetD3DVertexBuffer(), uStride);
        RenderMeshListWithoutTextures(CGrannyMesh::TYPE_RIGID, CGrannyMaterial::TYPE_DIFFUSE_PNT);
        RenderMeshListWithoutTextures(CGrannyMesh::TYPE_RIGID, CGrannyMaterial::TYPE_BLEND_PNT);
    }
}
