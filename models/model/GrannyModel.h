#pragma once
// One model of a model file made drawable: its meshes, one vertex buffer with the rigid meshes' vertices, one
// 16-bit index buffer for all meshes, its material palette and four lists ordering the meshes for drawing.
#include "graphics/buffer/GraphicIndexBuffer.h"
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "graphics/resource/ReferenceObject.h"
#include "models/model/GrannyMesh.h"

#include <memory>
#include <vector>

class CGrannyModel : public CReferenceObject
{
public:
    struct SMeshNode
    {
        int iMesh;
        const CGrannyMesh* pMesh;
        SMeshNode* pNextMeshNode;
    };

    // Vertex-format flags of the members the meshes carry.
    static constexpr DWORD c_dwPNT2Flags = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEX2; // 0x312
    // The rigid buffer of a model with two coordinate pairs: three floats, a normal and two pairs (40 bytes).
    static constexpr DWORD c_dwPNT2BufferFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2; // 0x212
    static constexpr DWORD c_dwPNTFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;        // 274

    CGrannyModel() = default;
    ~CGrannyModel() override;

    bool CreateFromGrannyModelPointer(granny_model* pgrnModel);
    bool CreateDeviceObjects();
    void DestroyDeviceObjects();
    void Destroy();

    granny_model* GetGrannyModelPointer() const { return m_pgrnModel; }
    int GetMeshCount() const;
    // Null past the count.
    CGrannyMesh* GetMeshPointer(int iMesh) const;
    int GetRigidVertexCount() const { return m_rigidVtxCount; }
    int GetDeformVertexCount() const { return m_deformVtxCount; }
    int GetDeformableVertexCount() const { return m_deformVtxCount; }
    int GetVertexCount() const { return m_vtxCount; }
    int GetIndexCount() const { return m_idxCount; }
    bool HasDeformableMesh() const { return m_bHaveDeformableMesh; }
    bool HasBlendMaterial() const { return m_bHaveBlendThing; }
    DWORD GetVertexFormatFlags() const { return m_dwFvF; }
    // Bytes of one rigid vertex: 40 with the two-pair layout, else 32.
    UINT GetRigidVertexStride() const { return m_dwFvF == c_dwPNT2Flags ? 40 : 32; }

    // Null when the model has no rigid mesh.
    CGraphicVertexBuffer* GetVertexBuffer() { return m_pntVertexBuffer.IsEmpty() ? nullptr : &m_pntVertexBuffer; }
    CGraphicIndexBuffer& GetIndexBuffer() { return m_idxBuf; }
    const SMeshNode* GetMeshNodeList(int eMeshType, int eMtrlType) const;
    CGrannyMaterialPalette& GetMaterialPalette() { return m_kMtrlPal; }

    // Skins every deformable mesh into PNT vertices at its offset; one binding per mesh of the model.
    void DeformVertices(void* pvDest, const float* c_pfCompositeMatrices,
                        granny_mesh_binding* const* c_ppgrnBindings) const;

private:
    bool __LoadMeshes();
    bool __LoadVertices();
    bool __LoadIndices();
    bool __FillVertexBuffer();
    bool __FillIndexBuffer();

    granny_model* m_pgrnModel = nullptr;
    std::vector<std::unique_ptr<CGrannyMesh>> m_meshes;
    CGraphicVertexBuffer m_pntVertexBuffer;
    CGraphicIndexBuffer m_idxBuf;
    std::vector<SMeshNode> m_meshNodes;
    SMeshNode* m_meshNodeLists[CGrannyMesh::TYPE_MAX_NUM][CGrannyMaterial::TYPE_MAX_NUM] = {};
    // What was written to the device buffers, to fill them again once the file's sections are gone.
    std::vector<uint8_t> m_rigidVertices;
    std::vector<uint16_t> m_indices;
    int m_deformVtxCount = 0;
    int m_rigidVtxCount = 0;
    int m_vtxCount = 0;
    int m_idxCount = 0;
    bool m_bHaveDeformableMesh = false;
    bool m_bHaveBlendThing = false;
    CGrannyMaterialPalette m_kMtrlPal;
    DWORD m_dwFvF = 0;
};
