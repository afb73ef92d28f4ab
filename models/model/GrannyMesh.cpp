/*
 * Ties one Granny mesh to its skeleton, registers its materials in the model's palette and sorts
 * its triangle groups into linked lists by material type. The binding and the deformer are made
 * and freed here, while the Granny mesh is only pointed to and must outlive this object. Creation
 * starts with a full reset, which also puts the copy layout back to 32 bytes. Any switch to the
 * wider layout therefore belongs between creation and LoadVertices.
 */
#include "models/model/GrannyMesh.h"

CGrannyMesh::~CGrannyMesh()
{
    Destroy();
}

void CGrannyMesh::Destroy()
{
    GrannyFreeMeshDeformer(m_pgrnMeshDeformer);
    GrannyFreeMeshBinding(m_pgrnMeshBinding);
    m_pgrnMeshDeformer = nullptr;
    m_pgrnMeshBinding = nullptr;
    m_pgrnMesh = nullptr;
    m_mtrlIndexVector.clear();
    m_triGroupNodes.clear();
    // The heads point into the node vector cleared just above, so they must not outlive it.
    m_triGroupNodeLists[0] = m_triGroupNodeLists[1] = nullptr;
    m_pgrnCopyType = GrannyPNT332VertexType;
    m_vtxBasePos = m_idxBasePos = 0;
    m_canDeformPNTVertex = m_isBlendMesh = false;
}

bool CGrannyMesh::CreateFromGrannyMeshPointer(granny_skeleton* pgrnSkeleton, granny_mesh* pgrnMesh, int vtxBasePos,
                                              int idxBasePos, CGrannyMaterialPalette& rkMtrlPal)
{
    Destroy();
    m_pgrnMesh = pgrnMesh;
    m_vtxBasePos = vtxBasePos;
    m_idxBasePos = idxBasePos;
    // The mesh is bound from and to the same skeleton, so its bones keep that skeleton's
    // numbering.
    m_pgrnMeshBinding = GrannyNewMeshBinding(pgrnMesh, pgrnSkeleton, pgrnSkeleton);
    if (!m_pgrnMeshBinding)
        return false;

    if (!GrannyMeshIsRigid(pgrnMesh))
    {
        m_canDeformPNTVertex = true;
        // Whatever layout the file uses, the skinned output is PNT332, with positions and normals
        // transformed.
        m_pgrnMeshDeformer = GrannyNewMeshDeformer(GrannyGetMeshVertexType(pgrnMesh), GrannyPNT332VertexType,
                                                   GrannyDeformPositionNormal);
        if (!m_pgrnMeshDeformer)
            return false;
    }

    // Without materials the mesh is valid, but both group lists stay empty.
    if (pgrnMesh->MaterialBindingCount <= 0)
        return true;
    for (int m = 0; m < pgrnMesh->MaterialBindingCount; ++m)
    {
        // A material bound twice yields the same entry: bindings A, B, A on an empty palette give
        // 0, 1, 0.
        const DWORD dwIndex = rkMtrlPal.RegisterMaterial(pgrnMesh->MaterialBindings[m].Material);
        m_mtrlIndexVector.push_back(dwIndex);
        if (rkMtrlPal.GetMaterialRef(dwIndex).GetType() == CGrannyMaterial::TYPE_BLEND_PNT)
            m_isBlendMesh = true;
    }

    const int iGroupCount = GrannyGetMeshTriangleGroupCount(pgrnMesh);
    const granny_tri_material_group* pGroups = GrannyGetMeshTriangleGroups(pgrnMesh);
    // Sized once before linking, since the nodes are joined by address and a growing vector would
    // move them.
    m_triGroupNodes.resize(size_t(iGroupCount));
    for (int g = 0; g < iGroupCount; ++g)
    {
        const granny_tri_material_group& group = pGroups[g];
        // A group whose material lies past the bindings draws with palette entry 0.
        const bool bBound = group.MaterialIndex >= 0 && size_t(group.MaterialIndex) < m_mtrlIndexVector.size();
        const DWORD dwMtrl = bBound ? m_mtrlIndexVector[size_t(group.MaterialIndex)] : 0;
        CGrannyMaterial* pMaterial = rkMtrlPal.GetMaterialPointer(dwMtrl);
        const int iType = pMaterial ? pMaterial->GetType() : CGrannyMaterial::TYPE_DIFFUSE_PNT;
        STriGroupNode& node = m_triGroupNodes[size_t(g)];
        // Triangles become indices and are shifted to the mesh's place in the model: TriFirst 10
        // with base 300 gives 330.
        node.idxPos = group.TriFirst * 3 + idxBasePos;
        node.triCount = group.TriCount;
        node.mtrlIndex = dwMtrl;
        // Each node goes in at the front, so groups 0, 1, 2 of one type are walked as 2, 1, 0.
        node.pNextTriGroupNode = m_triGroupNodeLists[iType];
        m_triGroupNodeLists[iType] = &node;
    }
    return true;
}

int CGrannyMesh::GetVertexCount() const
{
    return GrannyGetMeshVertexCount(m_pgrnMesh);
}

const CGrannyMesh::STriGroupNode* CGrannyMesh::GetTriGroupNodeList(int eMtrlType) const
{
    return (eMtrlType == 0 || eMtrlType == 1) ? m_triGroupNodeLists[eMtrlType] : nullptr;
}

void CGrannyMesh::LoadVertices(void* pvDest) const
{
    // The destination needs the vertex count times the size of the copy layout.
    GrannyCopyMeshVertices(m_pgrnMesh, m_pgrnCopyType, pvDest);
}

void CGrannyMesh::LoadIndices(void* pvDest) const
{
    // Asks for 2 bytes per index. The base vertex position is not added here, so the values stay
    // relative to this mesh.
    GrannyCopyMeshIndices(m_pgrnMesh, 2, pvDest);
}

void CGrannyMesh::DeformPNTVertices(void* pvDest, const float* c_pfCompositeMatrices,
                                    granny_mesh_binding* pgrnBinding) const
{
    // A rigid mesh has no deformer and writes nothing. The bone indices come from the binding
    // passed in, not from the mesh's own.
    if (!m_pgrnMeshDeformer || !pgrnBinding)
        return;
    GrannyDeformVertices(m_pgrnMeshDeformer, GrannyGetMeshBindingToBoneIndices(pgrnBinding), c_pfCompositeMatrices,
                         GetVertexCount(), GrannyGetMeshVertices(m_pgrnMesh), pvDest);
}
