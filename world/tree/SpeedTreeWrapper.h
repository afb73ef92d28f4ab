#pragma once
// One tree of the world, as a model (loads and computes a tree file, builds the buffers and textures of its branches,
// fronds and leaves) or as an instance (shares all of that with its model; has its own tree object for position,
// level of detail and leaf motion, and its place among the world's objects).
#include "graphics/buffer/GraphicIndexBuffer.h"
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "platform/tree/SpeedTreeRT.h"

#include <array>
#include <memory>
#include <vector>

class CSpeedTreeWrapper : public CGraphicObjectInstance
{
public:
    static constexpr DWORD c_dwType = 0x8AC9F7A6;
    // 8,192 leaf vertex positions at six per leaf.
    static constexpr unsigned c_uMaxLeavesPerDraw = 1365;

    // What a model makes once and its instances share: they hold it too, so deleting one leaves the others whole.
    struct SShared
    {
        CSpeedTreeRT::STextures textures;
        CSpeedTreeRT::SGeometry geometry;
        CGraphicVertexBuffer branchVertexBuffer, frondVertexBuffer;
        CGraphicIndexBuffer branchIndexBuffer, frondIndexBuffer;
        unsigned short branchVertexCount = 0, frondVertexCount = 0;
        unsigned branchIndexCount = 0, frondIndexCount = 0; // of level 0's first strip
        std::vector<unsigned short> branchStripLengths, frondStripLengths;
        std::vector<std::unique_ptr<CGraphicVertexBuffer>> leafVertexBuffers;
        // What each leaf buffer's positions were last written from, when every leaf took the same corners: instances
        // of one model in one frame mostly give the same, and the buffer is then left as it is.
        struct SLeafWrite
        {
            const float* centers = nullptr;
            unsigned count = 0;
            std::array<float, 12> corners{};
        };
        std::vector<SLeafWrite> leafWrites;
        unsigned short leafLevelCount = 0;
        unsigned leafCapacity = 0; // leaves per level buffer
        CGraphicImageInstance branchTexture, shadowTexture, compositeTexture;
        std::array<float, 13> branchMaterial{}, frondMaterial{}, leafMaterial{};
    };

    // What the instances of a model at one level of detail draw alike.
    struct SShape
    {
        int branchLevel = -1, frondLevel = -1;
        float branchAlpha = 0, frondAlpha = 0; // no alpha test value: not placed, not drawn
        std::array<CSpeedTreeRT::SGeometry::SBillboard, 2> billboards{};
    };
    // What an instance draws in a frame, read from its tree object once. A model keeps its shown instances' states
    // side by side, so the forest's passes walk one array instead of every instance's scattered objects.
    struct SDrawState
    {
        float position[4] = {}; // the tree's place, w 0: the world matrix's translation and register 52
        size_t shape = 0;       // in the model's shapes of the frame
        std::array<CSpeedTreeRT::SGeometry::SLeaf, 2> leaves{};
    };

    CSpeedTreeWrapper();
    ~CSpeedTreeWrapper() override;

    bool LoadTree(const char* c_szFileName, const BYTE* c_pbData, UINT uiDataSize, UINT nSeed = 1, float fSize = -1.0f,
                  float fSizeVariance = -1.0f);
    CSpeedTreeWrapper* MakeInstance();
    CSpeedTreeWrapper** GetInstances(UINT* pnCount);
    // Takes an instance out of this model's list; false when it is not one of them.
    bool RemoveInstance(CSpeedTreeWrapper* pInstance);
    bool IsInstance() const { return m_bIsInstance; }
    CSpeedTreeWrapper* GetModel() const { return m_pModel; }
    CSpeedTreeRT* GetSpeedTree() const { return m_pSpeedTree.get(); }
    const SShared* GetShared() const { return m_pShared.get(); }

    void ComputeLODLevel();
    void SetPosition(float x, float y, float z);
    void CalculateBBox();
    const float* GetBoundingBox() const { return m_afBoundingBox; }

    DWORD GetType() const override { return c_dwType; }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override;
    void OnRender() override;
    void OnBlendRender() override {}
    void OnRenderShadow() override {}
    void OnRenderShadowReceiver() override {}
    void OnRenderPCBlocker() override;
    void OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector) override;
    void OnUpdateHeightInstance(CAttributeInstance*) override {}
    bool OnGetObjectHeight(float, float, float*) override { return false; }

    UINT GetCollisionObjectCount() const;
    void GetCollisionObject(UINT nIndex, CSpeedTreeRT::ECollisionObjectType& eType, float* pPosition,
                            float* pDimensions) const;

    void BindBranchState();
    void BindFrondState();
    void BindLeafState();
    void DrawBranches();
    void DrawFronds();
    void DrawLeaves();
    void DrawBillboards();

    // For a model: computes every instance's level of detail and reads the geometry kinds (CSpeedTreeRT's bits) of
    // the shown ones, in instance order, for the passes below. Until those ran, no instance's tree object may be
    // called or deleted: the states point into what they handed out.
    void ReadInstanceStates(unsigned uKinds);
    // The calls above for each instance state read, in order.
    void DrawInstanceBranches();
    void DrawInstanceFronds();
    void DrawInstanceLeaves();
    void DrawInstanceBillboards();

    // The self-shadow map goes on stage 1 only while this is on (the terrain renderer sets it).
    static void SetTerrainRenderingFlag(bool bFlag) { ms_bTerrainRendering = bFlag; }

private:
    void BuildBuffers();
    void BuildIndexed(const CSpeedTreeRT::SGeometry::SIndexed& c_rGeometry, int iLevelCount, bool isBranch);
    void BuildLeaves();
    // The leaves a level's buffer holds the positions of, while no tree object is called: their corner list is then
    // alive and unchanged, so the same list, centres and count give the same positions.
    struct SLeafSource
    {
        const float* const* corners = nullptr;
        const float* centers = nullptr;
        unsigned count = 0;
        bool operator==(const SLeafSource&) const = default;
    };
    // The shape is read only when given.
    void ReadDrawState(SDrawState& rState, SShape* pShape, unsigned uKinds);
    void DrawBranches(const SDrawState& c_rState, const SShape& c_rShape);
    void DrawFronds(const SDrawState& c_rState, const SShape& c_rShape);
    // With pHeld (one per leaf level), a buffer already holding a set's leaves is neither checked nor written.
    void DrawLeaves(const SDrawState& c_rState, SLeafSource* pHeld);
    void DrawBillboards(const SDrawState& c_rState, const SShape& c_rShape);
    static void PlaceTree(const float* c_pfPosition);
    void SetupTexture(const char* c_szFolder, const char* c_szName, CGraphicImageInstance& rImage);
    void DrawStrip(unsigned short usVertexCount, unsigned uIndexCount, unsigned uLength);
    static bool IsLeafWriteCurrent(const SShared::SLeafWrite& c_rWrite, const CSpeedTreeRT::SGeometry::SLeaf& c_rSet,
                                   unsigned uCount);
    static bool WriteLeaves(CGraphicVertexBuffer& rBuffer, SShared::SLeafWrite& rWrite,
                            const CSpeedTreeRT::SGeometry::SLeaf& c_rSet, unsigned uCount);

public:
    // Fewer than 3 indices make no triangle (n − 2 would wrap) and more than level 0's strip read past the buffer.
    static bool IsDrawableStrip(unsigned uLength, unsigned uIndexCount)
    {
        return uLength >= 3 && uLength <= uIndexCount;
    }

private:
    void RenderAlone(bool isPCBlocker);

    std::unique_ptr<CSpeedTreeRT> m_pSpeedTree;
    bool m_bIsInstance = false;
    std::vector<CSpeedTreeWrapper*> m_vInstances;
    std::vector<SDrawState> m_vInstanceStates;
    std::vector<SShape> m_vShapes;
    std::vector<SLeafSource> m_vHeldLeaves;
    CSpeedTreeWrapper* m_pModel = nullptr;
    std::shared_ptr<SShared> m_pShared;
    float m_afPos[3] = {};
    float m_afBoundingBox[6] = {};

    static inline bool ms_bTerrainRendering = true;
};
