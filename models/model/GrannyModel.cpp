/*
 * Builds a drawable model from a Granny model: its meshes and palette, one static vertex buffer
 * for the rigid meshes, and one index buffer for all meshes. The meshes are loaded first because
 * they settle the counts, base positions and vertex layout that the two buffers are made from.
 * Vertices and indices also stay in system memory, so the device buffers can be dropped and
 * refilled without the file. Deformable vertices are not put in the static buffer; DeformVertices
 * writes them into the caller's memory.
 */
#include "models/model/GrannyModel.h"

#include <cstring>

namespace
{
struct SFormatName
{
    const char* name;
    DWORD flag;
};
// The flags only record which members were seen. D3DFVF_TEX1 and D3DFVF_TEX2 are values of one
// count field, and together they read as three coordinate sets, so the combination is compared
// with c_dwPNT2Flags and never used as the buffer format.
constexpr SFormatName c_aFormatNames[] = {{"Position", D3DFVF_XYZ},
                                          {"Normal", D3DFVF_NORMAL},
                                          {"TextureCoordinates0", D3DFVF_TEX1},
                                          {"TextureCoordinates1", D3DFVF_TEX2}};
// Our layouts are short; the walk stops here if an end member is missing.
constexpr int c_iMaxLayoutMembers = 64;
} // namespace

CGrannyModel::~CGrannyModel()
{
    Destroy();
}

void CGrannyModel::Destroy()
{
    m_kMtrlPal.Clear();
    // The nodes hold plain pointers to the meshes, and the list heads point to the nodes, so all
    // three are reset together.
    m_meshNodes.clear();
    for (auto& row : m_meshNodeLists)
        row[0] = row[1] = nullptr;
    m_meshes.clear();
    m_pntVertexBuffer.Destroy();
    m_idxBuf.Destroy();
    m_rigidVertices.clear();
    m_indices.clear();
    m_pgrnModel = nullptr;
    m_deformVtxCount = m_rigidVtxCount = m_vtxCount = m_idxCount = 0;
    m_bHaveDeformableMesh = m_bHaveBlendThing = false;
    m_dwFvF = 0;
}

int CGrannyModel::GetMeshCount() const
{
    // Counts the bindings in the Granny model, which after a failed load can differ from the
    // meshes actually made.
    return m_pgrnModel ? m_pgrnModel->MeshBindingCount : 0;
}

CGrannyMesh* CGrannyModel::GetMeshPointer(int iMesh) const
{
    if (iMesh < 0 || size_t(iMesh) >= m_meshes.size())
        return nullptr;
    return m_meshes[size_t(iMesh)].get();
}

const CGrannyModel::SMeshNode* CGrannyModel::GetMeshNodeList(int eMeshType, int eMtrlType) const
{
    if (eMeshType < 0 || eMeshType >= CGrannyMesh::TYPE_MAX_NUM || eMtrlType < 0 ||
        eMtrlType >= CGrannyMaterial::TYPE_MAX_NUM)
        return nullptr;
    return m_meshNodeLists[eMeshType][eMtrlType];
}

bool CGrannyModel::CreateFromGrannyModelPointer(granny_model* pgrnModel)
{
    Destroy();
    m_pgrnModel = pgrnModel;
    // The order matters and the first failure ends the load. What was loaded by then stays until
    // Destroy or the next creation.
    if (!__LoadMeshes() || !__LoadVertices() || !__LoadIndices())
        return false;
    // Only a successful load raises the count.
    AddReference();
    return true;
}

bool CGrannyModel::__LoadMeshes()
{
    const int iMeshCount = GetMeshCount();
    // A model without meshes is valid and leaves all counts at 0.
    if (iMeshCount <= 0)
        return true;
    m_meshes.resize(size_t(iMeshCount));
    m_dwFvF = 0;
    // Rigid and deformable vertices are counted apart because they live in different buffers,
    // while indices share one count. Meshes of 100 rigid, 50 deformable and 30 rigid vertices get
    // the bases 0, 0 and 100, with totals of 130 and 50.
    int iRigidPos = 0, iDeformPos = 0, iIndexPos = 0;
    int aiListMeshes[CGrannyMaterial::TYPE_MAX_NUM] = {0, 0};
    for (int m = 0; m < iMeshCount; ++m)
    {
        granny_mesh* pgrnMesh = m_pgrnModel->MeshBindings[m].Mesh;
        auto pMesh = std::make_unique<CGrannyMesh>();
        const bool bRigid = GrannyMeshIsRigid(pgrnMesh);
        int& rVertexPos = bRigid ? iRigidPos : iDeformPos;
        // The base position is passed before it is advanced, so it is the sum of the earlier
        // meshes of the same kind.
        if (!pMesh->CreateFromGrannyMeshPointer(m_pgrnModel->Skeleton, pgrnMesh, rVertexPos, iIndexPos, m_kMtrlPal))
            return false;
        rVertexPos += GrannyGetMeshVertexCount(pgrnMesh);
        if (!bRigid)
            m_bHaveDeformableMesh |= pMesh->IsDeformable();
        m_bHaveBlendThing |= pMesh->HasBlendMaterial();

        // The layout's members by exact name: members are 32 bytes; the walk runs to the unnamed end member.
        const granny_data_type_definition* pType = GrannyGetMeshVertexType(pgrnMesh);
        for (int i = 0; pType && i < c_iMaxLayoutMembers && pType[i].Type != GrannyEndMember; ++i)
            for (const SFormatName& format : c_aFormatNames)
                if (pType[i].Name && std::strcmp(pType[i].Name, format.name) == 0)
                    m_dwFvF |= format.flag;

        m_vtxCount += GrannyGetMeshVertexCount(pgrnMesh);
        iIndexPos += GrannyGetMeshIndexCount(pgrnMesh);
        for (int t = 0; t < CGrannyMaterial::TYPE_MAX_NUM; ++t)
            aiListMeshes[t] += pMesh->GetTriGroupNodeList(t) ? 1 : 0;
        m_meshes[size_t(m)] = std::move(pMesh);
    }
    m_rigidVtxCount = iRigidPos;
    m_deformVtxCount = iDeformPos;
    m_idxCount = iIndexPos;

    // The lists link nodes by address, so the vector gets its final size from the counts above and
    // must not grow afterwards.
    m_meshNodes.resize(size_t(aiListMeshes[0] + aiListMeshes[1]));
    size_t uNode = 0;
    for (int m = 0; m < iMeshCount; ++m)
    {
        const CGrannyMesh* pMesh = m_meshes[size_t(m)].get();
        const int iKind = pMesh->IsDeformable() ? CGrannyMesh::TYPE_DEFORM : CGrannyMesh::TYPE_RIGID;
        // A mesh with groups of both material types gets two nodes, one in each list of its kind.
        for (int t = 0; t < CGrannyMaterial::TYPE_MAX_NUM; ++t)
        {
            if (!pMesh->GetTriGroupNodeList(t))
                continue;
            SMeshNode& node = m_meshNodes[uNode++];
            node.iMesh = m;
            node.pMesh = pMesh;
            // Inserting at the front makes the lists run from the last mesh to the first.
            node.pNextMeshNode = m_meshNodeLists[iKind][t];
            m_meshNodeLists[iKind][t] = &node;
        }
    }
    // The flags are gathered over all meshes, so a single one with second coordinates moves every
    // mesh to the 40-byte layout. The rigid ones share one buffer and need one stride, which must
    // be settled before __LoadVertices copies them.
    if (m_dwFvF == c_dwPNT2Flags)
        for (auto& pMesh : m_meshes)
            pMesh->SetPNT2Mesh();
    return true;
}

bool CGrannyModel::__LoadVertices()
{
    if (m_rigidVtxCount <= 0)
        return true;
    const UINT uStride = GetRigidVertexStride();
    m_rigidVertices.assign(size_t(m_rigidVtxCount) * uStride, 0);
    // Each rigid mesh writes at its own base: base 100 with a stride of 32 starts at byte 3200.
    // Deformable meshes are skipped, as their bases count in another buffer.
    for (const auto& pMesh : m_meshes)
        if (!pMesh->IsDeformable())
            pMesh->LoadVertices(&m_rigidVertices[size_t(pMesh->GetVertexBasePosition()) * uStride]);
    return __FillVertexBuffer();
}

bool CGrannyModel::__LoadIndices()
{
    if (m_idxCount <= 0)
        return true;
    m_indices.assign(size_t(m_idxCount), 0);
    // All meshes take part here, deformable ones too, since both kinds draw from the one index
    // buffer.
    for (const auto& pMesh : m_meshes)
        pMesh->LoadIndices(&m_indices[size_t(pMesh->GetIndexBasePosition())]);
    return __FillIndexBuffer();
}

bool CGrannyModel::__FillVertexBuffer()
{
    // Must agree with the stride used to fill m_rigidVertices, because the bytes are copied as one
    // block.
    const DWORD dwFormat = m_dwFvF == c_dwPNT2Flags ? c_dwPNT2BufferFormat : c_dwPNTFormat;
    void* pvData = nullptr;
    if (!m_pntVertexBuffer.Create(m_rigidVtxCount, dwFormat, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED) ||
        !m_pntVertexBuffer.Lock(&pvData))
        return false;
    std::memcpy(pvData, m_rigidVertices.data(), m_rigidVertices.size());
    m_pntVertexBuffer.Unlock();
    return true;
}

bool CGrannyModel::__FillIndexBuffer()
{
    void* pvData = nullptr;
    if (!m_idxBuf.Create(m_idxCount, D3DFMT_INDEX16) || !m_idxBuf.Lock(&pvData))
        return false;
    std::memcpy(pvData, m_indices.data(), m_indices.size() * sizeof(uint16_t));
    m_idxBuf.Unlock();
    return true;
}

bool CGrannyModel::CreateDeviceObjects()
{
    // Both buffers are tried even if the first fails; one with no data is skipped and counts as
    // success.
    bool bOk = true;
    if (!m_rigidVertices.empty())
        bOk &= __FillVertexBuffer();
    if (!m_indices.empty())
        bOk &= __FillIndexBuffer();
    return bOk;
}

// The copies in system memory stay, which is what lets CreateDeviceObjects fill the buffers again.
void CGrannyModel::DestroyDeviceObjects()
{
    m_pntVertexBuffer.Destroy();
    m_idxBuf.Destroy();
}

void CGrannyModel::DeformVertices(void* pvDest, const float* c_pfCompositeMatrices,
                                  granny_mesh_binding* const* c_ppgrnBindings) const
{
    // The destination needs room for all deformable vertices at 32 bytes each. The binding array
    // is indexed by mesh number, so it needs a place for rigid meshes as well.
    if (!pvDest || !c_pfCompositeMatrices || !c_ppgrnBindings)
        return;
    auto* pDest = static_cast<uint8_t*>(pvDest);
    for (size_t m = 0; m < m_meshes.size(); ++m)
    {
        const CGrannyMesh& mesh = *m_meshes[m];
        // A deformable mesh with a null binding is passed over, and its part of the destination
        // keeps its old contents.
        if (mesh.IsDeformable())
            mesh.DeformPNTVertices(pDest + size_t(mesh.GetVertexBasePosition()) * sizeof(granny_pnt332_vertex),
                                   c_pfCompositeMatrices, c_ppgrnBindings[m]);
    }
}
