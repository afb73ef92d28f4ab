#pragma once
// One patch of a terrain (16 x 16 height cells, 17 x 17 vertices) with its water surface, the proxy through which the
// map addresses the patches around the viewer, and the quadtree over those proxies.
#include "graphics/buffer/GraphicVertexBuffer.h"

#include <array>
#include <memory>
#include <vector>

struct HardwareTransformPatch_SSourceVertex
{
    D3DXVECTOR3 kPosition;
    D3DXVECTOR3 kNormal;
};
static_assert(sizeof(HardwareTransformPatch_SSourceVertex) == 24);

struct SoftwareTransformPatch_SSourceVertex
{
    D3DXVECTOR3 kPosition;
    D3DXVECTOR3 kNormal;
    DWORD dwDiffuse;
};
static_assert(sizeof(SoftwareTransformPatch_SSourceVertex) == 28);

struct SWaterVertex
{
    float x, y, z;
    DWORD dwDiffuse;
};
static_assert(sizeof(SWaterVertex) == 16);

class CTerrainPatch
{
public:
    enum
    {
        PATCH_VERTEX_COUNT = 17 * 17,
        PATCH_XSIZE = 16, // cells each way
        PATCH_YSIZE = 16,
        PATCH_VERTEX_STRIDE = 17,
        CELL_SIZE = 200,
        PATCH_WORLD_SIZE = 3200,
    };
    static constexpr DWORD c_dwTerrainFVF = D3DFVF_XYZ | D3DFVF_NORMAL;
    static constexpr DWORD c_dwWaterFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

    // Process-wide: patches built while it is on keep CPU arrays for the software path instead of vertex buffers.
    static inline bool SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
    // Read by the tree renderer; set once terrain drawing has begun and never cleared.
    static inline bool ms_isTerrainRenderBegun = true;

    CTerrainPatch() { Clear(); }
    CTerrainPatch(const CTerrainPatch&) = delete;
    CTerrainPatch& operator=(const CTerrainPatch&) = delete;

    void Clear();

    // Recomputes the software colours for a light version other than the one they were made for.
    void UpdateSoftwareLighting(DWORD dwVersion, const D3DLIGHT8& c_rkLight, const D3DMATERIAL8& c_rkMaterial);

    bool NeedUpdate() const { return m_bNeedUpdate; }
    void NeedUpdate(bool bNeedUpdate) { m_bNeedUpdate = bNeedUpdate; }
    bool IsWaterExist() const { return m_bWaterExist; }
    // The lower corner of each cell the patch's water covers whole at any wave, at its level: where the water shows
    // above the ground (a shore cell's quad lies mostly under the ground it meets, a shallow one sinks under it).
    const std::vector<D3DXVECTOR3>& GetDeepWaterCells() const { return m_kDeepWaterCells; }
    DWORD GetWaterFaceCount() const { return m_dwWaterPriCount; }
    CGraphicVertexBuffer* GetWaterVertexBufferPointer() { return &m_WaterVertexBuffer; }
    CGraphicVertexBuffer* HardwareTransformPatch_GetVertexBufferPtr() { return &m_kHT_VB; }
    SoftwareTransformPatch_SSourceVertex* SoftwareTransformPatch_GetTerrainVertexDataPtr()
    {
        return m_pkSTSrcVertices.get();
    }
    DWORD GetLightVersion() const { return m_dwVersion; }

    float GetMinX() const { return m_minX; }
    float GetMaxX() const { return m_maxX; }
    float GetMinY() const { return m_minY; }
    float GetMaxY() const { return m_maxY; }
    float GetMinZ() const { return m_minZ; }
    float GetMaxZ() const { return m_maxZ; }

protected:
    friend class CTerrain;

    std::vector<D3DXVECTOR3> m_kDeepWaterCells;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minY = 0.0f, m_maxY = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    bool m_bWaterExist = false;
    DWORD m_dwWaterPriCount = 0;
    CGraphicVertexBuffer m_WaterVertexBuffer;
    bool m_bNeedUpdate = true;
    DWORD m_dwVersion = 0;
    CGraphicVertexBuffer m_kHT_VB;
    std::unique_ptr<SoftwareTransformPatch_SSourceVertex[]> m_pkSTSrcVertices;
};

class CTerrainPatchProxy
{
public:
    CTerrainPatchProxy() = default;
    virtual ~CTerrainPatchProxy() = default;

    void Clear();

    // Strictly inside the circle, on the map's plane.
    bool IsIn(const D3DXVECTOR2& c_rv2Point, float fRadius) const;

    void SetUsed(bool bUsed) { m_isUsed = bUsed; }
    bool isUsed() const { return m_isUsed; }
    void SetPatchNum(short sPatchNum) { m_sPatchNum = sPatchNum; }
    short GetPatchNum() const { return m_sPatchNum; }
    void SetTerrainNum(BYTE byTerrainNum) { m_byTerrainNum = byTerrainNum; }
    BYTE GetTerrainNum() const { return m_byTerrainNum; }
    void SetTerrainPatch(CTerrainPatch* pTerrainPatch) { m_pTerrainPatch = pTerrainPatch; }
    CTerrainPatch* GetTerrainPatchPtr() const { return m_pTerrainPatch; }
    void SetCenterPosition(const D3DXVECTOR3& c_rv3Center) { m_v3Center = c_rv3Center; }
    const D3DXVECTOR3& GetCenterPosition() const { return m_v3Center; }

    // Each null (or 0) without a patch.
    DWORD GetWaterFaceCount() const;
    CGraphicVertexBuffer* GetWaterVertexBufferPointer() const;
    SoftwareTransformPatch_SSourceVertex* SoftwareTransformPatch_GetTerrainVertexDataPtr() const;
    CGraphicVertexBuffer* HardwareTransformPatch_GetVertexBufferPtr() const;

protected:
    bool m_isUsed = false;
    short m_sPatchNum = 0;
    BYTE m_byTerrainNum = 0xFF;
    CTerrainPatch* m_pTerrainPatch = nullptr;
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
};

class CTerrainQuadtreeNode
{
public:
    CTerrainQuadtreeNode() = default;
    virtual ~CTerrainQuadtreeNode() = default;
    CTerrainQuadtreeNode(const CTerrainQuadtreeNode&) = delete;
    CTerrainQuadtreeNode& operator=(const CTerrainQuadtreeNode&) = delete;

    long x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive proxy-window cells
    std::unique_ptr<CTerrainQuadtreeNode> NW_Node, NE_Node, SW_Node, SE_Node;
    long Size = 0;
    long PatchNum = 0;
    D3DXVECTOR3 center{-1.0f, -1.0f, -1.0f};
    float radius = 0.0f;
    long m_Reserved = 0;
};
