#pragma once
// One mesh of a model: its binding to the model's skeleton, its deformer when it is skinned, the palette entries of
// its materials and its triangle groups in one list per material type.
#include "models/material/GrannyMaterialPalette.h"
#include "platform/granny/Granny.h"

#include <vector>

class CGrannyMesh
{
public:
    enum EType
    {
        TYPE_RIGID,
        TYPE_DEFORM,
        TYPE_MAX_NUM,
    };

    struct STriGroupNode
    {
        STriGroupNode* pNextTriGroupNode;
        int idxPos; // first index in the model's index buffer
        int triCount;
        DWORD mtrlIndex; // palette entry
    };

    CGrannyMesh() = default;
    virtual ~CGrannyMesh();
    CGrannyMesh(const CGrannyMesh&) = delete;
    CGrannyMesh& operator=(const CGrannyMesh&) = delete;

    bool CreateFromGrannyMeshPointer(granny_skeleton* pgrnSkeleton, granny_mesh* pgrnMesh, int vtxBasePos,
                                     int idxBasePos, CGrannyMaterialPalette& rkMtrlPal);
    void Destroy();

    granny_mesh* GetGrannyMeshPointer() const { return m_pgrnMesh; }
    granny_mesh_binding* GetMeshBinding() const { return m_pgrnMeshBinding; }
    int GetVertexBasePosition() const { return m_vtxBasePos; }
    int GetVertexOffset() const { return m_vtxBasePos; }
    int GetIndexBasePosition() const { return m_idxBasePos; }
    int GetVertexCount() const;
    bool IsDeformable() const { return m_canDeformPNTVertex; }
    bool HasBlendMaterial() const { return m_isBlendMesh; }
    const STriGroupNode* GetTriGroupNodeList(int eMtrlType) const;

    // The rigid vertices in the copy layout (32 or 40 bytes each).
    void LoadVertices(void* pvDest) const;
    void LoadIndices(void* pvDest) const;
    // The deformable vertices skinned into PNT vertices with the composite matrices and a binding of this mesh.
    void DeformPNTVertices(void* pvDest, const float* c_pfCompositeMatrices, granny_mesh_binding* pgrnBinding) const;
    // Rigid vertices are copied with two coordinate pairs (40 bytes) from now on.
    void SetPNT2Mesh() { m_pgrnCopyType = GrannyPNTT3322VertexType; }
    const granny_data_type_definition* GetCopyType() const { return m_pgrnCopyType; }

private:
    const granny_data_type_definition* m_pgrnCopyType = GrannyPNT332VertexType;
    granny_mesh* m_pgrnMesh = nullptr;
    granny_mesh_binding* m_pgrnMeshBinding = nullptr;
    granny_mesh_deformer* m_pgrnMeshDeformer = nullptr;
    std::vector<DWORD> m_mtrlIndexVector;
    std::vector<STriGroupNode> m_triGroupNodes; // the lists point into it
    STriGroupNode* m_triGroupNodeLists[CGrannyMaterial::TYPE_MAX_NUM] = {nullptr, nullptr};
    int m_vtxBasePos = 0;
    int m_idxBasePos = 0;
    bool m_canDeformPNTVertex = false;
    bool m_isBlendMesh = false;
};
