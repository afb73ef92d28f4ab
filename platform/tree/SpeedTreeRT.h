#pragma once
// The tree runtime: loads a tree file of this client (platform/tree/FORMAT.md), generates its branches, fronds,
// leaves, billboards, bounding box and collision objects, and answers the calls the world's tree wrapper makes.
// Files made for other tree runtimes do not load. Camera, time, wind, lights and billboard dropping are shared by
// every tree of the process. Every pointer handed out stays valid until the next call on the same tree object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::tree
{
struct STreeModel;
struct SInstanceScratch;

// Where the by-name LoadTree finds files: the world binds it to the client's packs.
class ITreeFileSource
{
public:
    virtual ~ITreeFileSource() = default;
    virtual bool ReadTreeFile(const char* fileName, std::vector<uint8_t>& out) = 0;
};

// The source is not owned; null unbinds.
void SetTreeFileSource(ITreeFileSource* source);
} // namespace platform::tree

class CSpeedTreeRT
{
public:
    enum EGeometryKind : int
    {
        SpeedTree_BranchGeometry = 1,
        SpeedTree_FrondGeometry = 2,
        SpeedTree_LeafGeometry = 4,
        SpeedTree_BillboardGeometry = 8,
        SpeedTree_AllGeometry = 15,
    };
    enum ELightingMethod : int
    {
        LIGHT_DYNAMIC = 0,
        LIGHT_STATIC = 1,
    };
    enum EWindMethod : int
    {
        WIND_GPU = 0,
        WIND_CPU = 1,
        WIND_NONE = 2,
    };
    enum ECollisionObjectType : int
    {
        CO_SPHERE = 0,
        CO_CYLINDER = 1,
        CO_BOX = 2,
    };

    struct SGeometry
    {
        // Branches or fronds: one shared vertex set; each level is one strip, a prefix of level 0's strip.
        struct SIndexed
        {
            int m_nDiscreteLodLevel = -1;
            unsigned short m_usNumStrips = 0;
            const unsigned short* m_pStripLengths = nullptr;
            const unsigned short* const* m_pStrips = nullptr;
            unsigned short m_usVertexCount = 0;
            const uint32_t* m_pColors = nullptr;  // one per vertex, 0xAARRGGBB
            const float* m_pNormals = nullptr;    // three per vertex
            const float* m_pCoords = nullptr;     // three per vertex
            const float* m_pTexCoords0 = nullptr; // two per vertex
            const float* m_pTexCoords1 = nullptr; // two per vertex (self-shadow map)
            float m_fAlphaTestValue = 0;
        };
        // One leaf level: centres, and per leaf four corner offsets of four floats that face the camera and rock.
        struct SLeaf
        {
            bool m_bIsActive = false;
            int m_nDiscreteLodLevel = -1;
            float m_fAlphaTestValue = 0;
            unsigned short m_usLeafCount = 0;
            const float* m_pCenterCoords = nullptr;            // three per leaf
            const float* const* m_pLeafMapCoords = nullptr;    // per leaf: 16 floats
            const float* const* m_pLeafMapTexCoords = nullptr; // per leaf: 8 floats
            const uint32_t* m_pColors = nullptr;               // one per leaf
        };
        struct SBillboard
        {
            bool m_bIsActive = false;
            float m_fAlphaTestValue = 0;
            const float* m_pCoords = nullptr;    // four corners of three floats
            const float* m_pTexCoords = nullptr; // four corners of two floats
        };

        SIndexed m_sBranches;
        SIndexed m_sFronds;
        SLeaf m_sLeaves0;
        SLeaf m_sLeaves1;
        SBillboard m_sBillboard0;
        SBillboard m_sBillboard1;
    };

    struct STextures
    {
        const char* m_pBranchTextureFilename = nullptr;
        unsigned int m_uiLeafTextureCount = 0;
        const char* const* m_pLeafTextureFilenames = nullptr;
        unsigned int m_uiFrondTextureCount = 0;
        const char* const* m_pFrondTextureFilenames = nullptr;
        const char* m_pCompositeFilename = nullptr;
        const char* m_pSelfShadowFilename = nullptr;
    };

    CSpeedTreeRT();
    ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // Shared by all trees.
    static void SetNumWindMatrices(int count);
    static void SetLightAttributes(unsigned int light, const float attributes[16]);
    static void SetLightState(unsigned int light, bool on);
    static void SetCamera(const float position[3], const float direction[3]);
    static void SetTime(float seconds);
    static float GetTime();
    static void SetTextureFlip(bool flip);
    static void SetDropToBillboard(bool drop);
    static const char* GetCurrentError();

    bool LoadTree(const uint8_t* data, unsigned int size);
    bool LoadTree(const char* fileName);
    void SetBranchLightingMethod(ELightingMethod method);
    void SetLeafLightingMethod(ELightingMethod method);
    void SetFrondLightingMethod(ELightingMethod method);
    void SetBranchWindMethod(EWindMethod method);
    void SetLeafWindMethod(EWindMethod method);
    void SetFrondWindMethod(EWindMethod method);
    void SetNumLeafRockingGroups(unsigned int groups);
    void SetLeafRockingState(bool on);
    bool SetTreeSize(float size, float variance);
    float SetWindStrength(float strength, float oldStrength = -1, float newStrength = -1);
    void SetLocalMatrices(unsigned int start, unsigned int count);

    bool Compute(const float* transform, unsigned int seed, bool compositeStrips);
    void GetBoundingBox(float box[6]) const;
    const float* GetBranchMaterial() const; // 13 floats: diffuse, ambient, specular, emissive (rgb), power
    const float* GetFrondMaterial() const;
    const float* GetLeafMaterial() const;
    void SetLodLimits(float nearDistance, float farDistance);
    void GetTextures(STextures& textures) const;
    int GetNumBranchLodLevels() const;
    int GetNumFrondLodLevels() const;
    int GetNumLeafLodLevels() const;
    // Levels -1 take the current level of detail.
    void GetGeometry(SGeometry& geometry, unsigned int kinds = SpeedTree_AllGeometry, int branchLevel = -1,
                     int frondLevel = -1, int leafLevel = -1);

    // A tree object sharing this one's computed model; null (with an error) before Compute.
    CSpeedTreeRT* MakeInstance();
    void SetTreePosition(float x, float y, float z);
    const float* GetTreePosition() const;
    void ComputeLodLevel();
    void SetLodLevel(float level); // 1 full detail, 0 the least
    float GetLodLevel() const;

    unsigned int GetCollisionObjectCount() const;
    void GetCollisionObject(unsigned int index, ECollisionObjectType& type, float position[3],
                            float dimensions[3]) const;

private:
    std::shared_ptr<platform::tree::STreeModel> m_model;
    std::unique_ptr<platform::tree::SInstanceScratch> m_scratch;
    float m_position[3] = {};
    float m_fLod = 1;
    // ComputeLodLevel keeps the squared camera distance; the level follows from it when first read (a level set
    // right after, as trees drawn at full detail do, never pays for it).
    float m_fLodDistance2 = 0;
    bool m_bLodPending = false;
    float CurrentLod() const;
    float m_fWindStrength = 0;
    float m_nearLod = 100, m_farLod = 1000;
};
