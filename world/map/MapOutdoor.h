#pragma once
// The outdoor map: a rectangle of terrains of 25,600 world units, read from the map folder. This holds what its
// setting file gives, its texture set and its monster areas.
#include "foundation/base/Pool.h"
#include "graphics/screen/SceneThings.h"
#include "world/map/MapBase.h"
#include "world/map/MonsterAreaInfo.h"
#include "world/sky/ScreenFilter.h"
#include "world/terrain/TerrainPatch.h"
#include "world/terrain/TextureSet.h"

#include "graphics/buffer/GraphicIndexBuffer.h"
// Picking, receivers and blockers, guild areas, marks, render passes.
#include "graphics/base/Ray.h"
#include "world/sky/LensFlare.h"
#include "world/sky/SkyBox.h"

#include <list>
#include <map>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CArea;
class CTerrain;
// Picking, receivers and blockers, guild areas, marks, render passes.
class CCamera;
class CGraphicObjectInstance;
class CGraphicThingInstance;
class CSpeedTreeWrapper;

class CMapOutdoor : public CMapBase
{
public:
    using TMonsterAreaInfoPtrVector = std::vector<CMonsterAreaInfo*>;

    // A larger view radius would make the patch proxy grid, (2r / 16 + 2) squared entries, too big.
    static constexpr int c_iMaxViewRadius = 2048;
    static constexpr float c_fTerrainTexCoordBase = 1.0f / 3200.0f;
    static constexpr float c_fWaterTexCoordBase = 1.0f / 800.0f;

    CMapOutdoor();
    ~CMapOutdoor() override;

    void Clear() override;
    bool Initialize() override;
    bool Destroy() override;
    bool Load(float x, float y, float z) override;
    bool Update(float fX, float fY, float fZ) override;
    void UpdateAroundAmbience(float fX, float fY, float fZ) override;
    float GetHeight(float fx, float fy) override;
    void ApplySpeedTreeEnvironment() override;
    void ApplyLight(DWORD dwVersion, const D3DLIGHT8& c_rkLight) override;
    void OnRender() override;
    void ResetEnvironmentDataPtr() override;
    void SetEnvironmentDataPtr() override;

    // --- Map manager and environment hand-off (begin) ---
    // Kept for the world view's choice of terrain draw order.
    void SetTerrainRenderSort(int iSort) { m_iTerrainRenderSort = iSort; }
    int GetTerrainRenderSort() const { return m_iTerrainRenderSort; }

    // The three groups of the environment record, handed on by Set/ResetEnvironmentDataPtr.
    void SetEnvironmentScreenFilter();
    void SetEnvironmentSkyBox();
    void SetEnvironmentLensFlare();
    CScreenFilter& GetScreenFilter() { return m_ScreenFilter; }

    // Loaded at construction with the white and blocker textures; released by Destroy.
    static constexpr const char* c_szFogTextureFileName = "D:/quor work/special/fog.tga";
    CGraphicImageInstance& GetFogTextureInstance() { return m_FogTextureInstance; }
    // --- Map manager and environment hand-off (end) ---

    // Reads "Setting.txt"; what was read before a failure stays.
    bool LoadSetting(const char* c_szFileName);
    // Why the map the last Load entered cannot be played, empty when it can: its settings or their texture set, a
    // terrain of the first block whose files are there but unreadable (or the one under the position, whatever the
    // reason) or a terrain's heights could not be read. Load itself goes on past each of them, as it does past any
    // missing file.
    const std::string& GetLoadDamage() const { return m_strLoadDamage; }

    // Accepted when each is 1 to 256.
    bool SetTerrainCount(WORD wTerrCountX, WORD wTerrCountY);
    void GetTerrainCount(WORD* pwTerrCountX, WORD* pwTerrCountY) const;
    void SetBaseXY(DWORD dwBaseX, DWORD dwBaseY);
    void GetBaseXY(DWORD* pdwBaseX, DWORD* pdwBaseY) const;

    int GetViewRadius() const { return m_lViewRadius; }
    float GetHeightScale() const { return m_fHeightScale; }
    bool IsTerrainVisible() const { return m_bSettingTerrainVisible; }
    const std::string& GetEnvironmentDataName() const { return m_envDataName; }
    CTextureSet* GetTextureSet() { return &m_TextureSet; }

    float GetTerrainTexCoordBase() const { return m_fTerrainTexCoordBase; }
    float GetWaterTexCoordBase() const { return m_fWaterTexCoordBase; }
    const D3DXMATRIX& GetSplatAlphaMatrix() const { return m_matSplatAlpha; }
    const D3DXMATRIX& GetStaticShadowMatrix() const { return m_matStaticShadow; }
    const D3DXMATRIX& GetDynamicShadowScaleMatrix() const { return m_matDynamicShadowScale; }
    const D3DXMATRIX& GetBuildingTransparentMatrix() const { return m_matBuildingTransparent; }

    // The parts of the map drawn; all on after Initialize.
    enum EPart
    {
        PART_TERRAIN,
        PART_OBJECT,
        PART_CLOUD,
        PART_WATER,
        PART_TREE,
        PART_SKY,
        PART_NUM,
    };
    static constexpr BYTE c_byNoTerrainSlot = 0xFF;
    static constexpr DWORD c_dwSplatRingSize = 8;
    static constexpr int c_iWaterFrameCount = 30;
    // How far the water's surface sinks at the bottom of a wave (world units).
    static constexpr int c_iWaveDeepest = 15;

    bool IsVisiblePart(int ePart) const;
    void SetVisiblePart(int ePart, bool isVisible);
    void SetDrawWireFrame(bool bDrawWireFrame) { m_bDrawWireFrame = bDrawWireFrame; }
    void SetDrawShadow(bool bDrawShadow) { m_bDrawShadow = bDrawShadow; }
    void SetDrawCharacterShadow(bool bDrawChrShadow) { m_bDrawChrShadow = bDrawChrShadow; }
    void SetViewRadius(int lViewRadius) { m_lViewRadius = lViewRadius; }
    // The slot's terrain; false and null for an empty slot or one of 9 or more.
    bool GetTerrainPointer(BYTE byTerrainNum, CTerrain** ppTerrain) const;
    float GetWaterDepthRange() const { return m_fWaterDepthRange; }

    // The proxy window for the view radius, then the index buffers.
    void CreatePatchIndexBuffers();
    void DestroyPatchIndexBuffers();
    void SetIndexBuffer();
    void SetPatchDrawVars(BYTE byLevel, DWORD* pdwPrimitiveCount, D3DPRIMITIVETYPE* pePrimitiveType);
    WORD GetNumIndices(BYTE byLevel) const { return m_wNumIndices[byLevel]; }
    CGraphicIndexBuffer& GetIndexBuffer(BYTE byLevel) { return m_IndexBuffer[byLevel]; }
    void BuildQuadTree();
    void DestroyQuadTree();
    CTerrainQuadtreeNode* GetRootNode() const { return m_pRootNode.get(); }
    WORD GetPatchCount() const { return m_wPatchCount; }
    CTerrainPatchProxy* GetPatchProxy(size_t uIndex)
    {
        return uIndex < m_PatchProxies.size() ? &m_PatchProxies[uIndex] : nullptr;
    }

    void AssignPatchProxies(int iPatchNumX, int iPatchNumY);
    void AssignPatchProxy(int iPatchNum, int x0, int y0, int x1, int y1);
    void UpdateQuadTreeBounds(CTerrainQuadtreeNode* pNode);
    void BuildViewFrustum(const D3DXMATRIX& c_rkMat);
    const D3DXPLANE& GetFrustumPlane(int i) const { return m_plane[i]; }

    void RenderTerrain();
    void RenderHardwareTransformPatches();
    void RenderSoftwareTransformPatches();
    void SetSplatLimit(int iSplatNum) { m_iSplatLimit = iSplatNum; }
    // The entries drawn in the last frame; the mean square is 0 when no patch was drawn.
    const std::vector<int>& GetRenderingStats(int* piPatch, int* piSplat, float* pfSplatRatio) const;
    float GetVisibleDistance() const { return float(m_lViewRadius) * 200.0f * 0.75f; }
    float GetHalfVisibleDistance() const { return float(m_lViewRadius) * 200.0f * 0.5f; }
    using TTerrainRenderList = std::vector<std::pair<float, long>>;
    const TTerrainRenderList& GetRenderList() const { return m_PatchVector; }
    // Made with the map; false when a buffer could not be made.
    bool CreateSoftwareTransformBuffers();
    void DestroySoftwareTransformBuffers();

    void LoadWaterTexture();
    void ReleaseWaterTexture();
    void RenderWater();
    // What the world holds in view (buildings, trees, the water, the sky), for the picture checks beside a
    // screenshot; the view must be the one the world was drawn with.
    void ListSceneThings(TSceneThings& rThings) const;
    // The fog the map's environment sets over the ground (off without an environment).
    SSceneFog GetSceneFog() const;
    // The ground the view sees through the fog: at every c_iFogSampleColumns-th column and c_iFogSampleRows-th row of
    // the viewport, the distance from the eye to the terrain the ray through that pixel meets first before the far
    // plane, found over the terrain's heights (not from the drawing), where it lies fFrom away or more.
    void ListSceneFogGround(const SSceneView& c_rView, float fFrom, std::vector<SSceneFogSample>* pSamples) const;
    static constexpr int c_iFogSampleColumns = 8;
    static constexpr int c_iFogSampleRows = 2;
    // Where on the map the view sees the ground: at the middle of every c_iGroundPlaceStep-square block of the
    // viewport, the point of the terrain the ray through that pixel meets first before the far plane, found over the
    // terrain's heights (not from the drawing).
    void ListSceneGroundPlaces(const SSceneView& c_rView, std::vector<SSceneGroundPlace>* pPlaces) const;
    static constexpr int c_iGroundPlaceStep = 8;
    void DrawPatchWater(long patchnum);
    // The wave bobbing the water starts again (process-wide).
    static void ResetWaveState();

    // Sector loading and the update around the viewer.
    using TTerrainPtrVector = std::vector<CTerrain*>;
    using TAreaPtrVector = std::vector<CArea*>;
    static constexpr int c_iTerrainSize = 25600;
    static constexpr DWORD c_dwReservedFreeDelay = 60000;
    // The running clock the loading trace and the slow release read; null restores the real one.
    static void SetClock(DWORD (*pfnClock)());
    // The slow release forgets its stamp (process-wide).
    static void ResetReleaseStamp();

    virtual void OnPreAssignTerrainPtr() {}
    virtual void FreeReservedTerrainsAndAreas();
    virtual void FreeOneReservedTerrainOrArea();
    virtual bool LoadTerrain(WORD wTerrainCoordX, WORD wTerrainCoordY, WORD wCellCoordX, WORD wCellCoordY);
    virtual bool LoadArea(WORD wAreaCoordX, WORD wAreaCoordY, WORD wCellCoordX, WORD wCellCoordY);
    virtual void ReleaseFarTerrainsAndAreas(int iCellX, int iCellY);
    virtual void ReleaseAllTerrains();
    virtual void ReleaseAllAreas();

    void AssignTerrainPtrs();
    void UpdateViewerPatch(float fX, float fY);
    bool GetAreaPointer(BYTE byAreaNum, CArea** ppArea) const;
    bool GetTerrainNumFromCoord(WORD wCoordX, WORD wCoordY, BYTE* pbyTerrainNum) const;
    void EnablePortal(bool bFlag);
    bool IsEnablePortal() const { return m_bEnablePortal; }
    void SetDungeon(bool bFlag) { m_bDungeon = bFlag; }
    bool IsDungeon() const { return m_bDungeon; }
    // The centre terrain (-1 before the first update).
    void GetCenterTerrainCoord(short* psX, short* psY) const
    {
        *psX = m_sCenterCoordX;
        *psY = m_sCenterCoordY;
    }
    void GetViewerPatch(int* piX, int* piY) const
    {
        *piX = m_iViewerPatchX;
        *piY = m_iViewerPatchY;
    }
    const D3DXVECTOR3& GetViewerPosition() const { return m_v3Player; }
    const TTerrainPtrVector& GetLoadedTerrains() const { return m_TerrainVector; }
    const TAreaPtrVector& GetLoadedAreas() const { return m_AreaVector; }
    const TTerrainPtrVector& GetReservedTerrains() const { return m_TerrainDeleteVector; }
    const TAreaPtrVector& GetReservedAreas() const { return m_AreaDeleteVector; }
    // Where the ground is. Points outside the nine slots answer 0, false or 0xFFFFFFFF.
    static constexpr float c_fNoObjectHeight = -25000.0f;
    static constexpr size_t c_uHeightCacheBuckets = 100;
    static constexpr size_t c_uHeightCacheBucketLimit = 200;
    bool GetTerrainNumFromPosition(float fx, float fy, BYTE* pbyTerrainNum) const;
    float GetTerrainHeight(float fx, float fy) const;
    virtual float GetCacheHeight(float fx, float fy);
    void ClearHeightCache();
    void EnableHeightCache() { m_bHeightCacheEnabled = true; }
    bool GetNormal(long x, long y, D3DXVECTOR3* pNormal) const;
    bool GetWaterHeight(long x, long y, long* plWaterHeight) const;
    bool isAttrOn(long x, long y, BYTE byAttrFlag) const;
    bool isAttrOnAtPosition(float fx, float fy, BYTE byAttrFlag) const;
    DWORD GetShadowMapColor(float fx, float fy) const;

    // ---- Picking, shadow receivers and PC blockers, guild areas and marks, render passes. ----
    // The point under the mouse ray: the object surface or terrain nearer to the ray's start.
    bool GetPickingPoint(D3DXVECTOR3* pv3IntersectPt);
    // The terrain point along the ray; objects are not tested.
    bool GetPickingPointWithRay(const CRay& c_rRay, D3DXVECTOR3* pv3IntersectPt);
    // Marches from *pfT (kept for the next call) while it is below the limit; steps grow with the height above ground.
    bool GetPickingPointWithRayOnlyTerrain(float* pfT, const D3DXVECTOR3& c_rv3Start, const D3DXVECTOR3& c_rv3End,
                                           float fStep, float fRayLength, float fLimit, D3DXVECTOR3* pv3IntersectPt);

    using TObjectInstanceVector = std::vector<CGraphicObjectInstance*>;
    static constexpr DWORD c_dwMaxHeightReceivers = 100;
    static constexpr DWORD c_dwMaxPCBlockers = 512;
    // Both lists rebuilt around the character, then every loaded area updated; nothing without a current camera.
    void UpdateShadowReceiversAndPCBlockers(const D3DXVECTOR3& c_rv3Position);
    bool IsShadowReceiver(const CGraphicObjectInstance* c_pObject) const;
    bool IsPCBlocker(const CGraphicObjectInstance* c_pObject) const;
    const TObjectInstanceVector& GetShadowReceivers() const { return m_ShadowReceiverVector; }
    const TObjectInstanceVector& GetPCBlockers() const { return m_PCBlockerVector; }
    void SetTransparentTree(bool bFlag) { m_bTransparentTree = bFlag; }
    bool IsTransparentTree() const { return m_bTransparentTree; }
    // What the last update found: tested, stored and dropped objects of the three searches.
    struct SBlockerStats
    {
        DWORD dwHeightTested = 0, dwHeightOverflow = 0;
        DWORD dwBlockerTested = 0, dwBlockerOverflow = 0;
    };
    const SBlockerStats& GetBlockerStats() const { return m_kBlockerStats; }

    struct SGuildArea
    {
        long lLeft, lTop, lRight, lBottom;
    };
    void RegisterGuildArea(long lLeft, long lTop, long lRight, long lBottom);
    void ClearGuildArea() { m_GuildAreaList.clear(); }
    const std::list<SGuildArea>& GetGuildAreaList() const { return m_GuildAreaList; }
    void ShowGuildArea();
    void HideGuildArea();
    // Global 100-unit cells of a map position, the 50-unit halves and the terrain.
    static void ConvertToMapCoords(float fx, float fy, long* plCellX, long* plCellY, BYTE* pbySubCellX,
                                   BYTE* pbySubCellY, long* plTerrainX, long* plTerrainY);

    void CreateTargetEffect(DWORD dwID, float fx, float fy, float fz, const char* c_szEffectFile);
    void DeleteTargetEffect(DWORD dwID);
    const std::map<DWORD, DWORD>& GetTargetEffects() const { return m_TargetEffectMap; }
    void SetXMasTree(float fx, float fy, float fz, const char* c_szTreeFile, const char* c_szEffectFile);
    void DeleteXMasTree();
    CSpeedTreeWrapper* GetXMasTree() const { return m_pXMasTree; }
    DWORD GetXMasTreeEffectIndex() const { return m_dwXMasTreeEffectIndex; }

    void RenderSky();
    void RenderCloud();
    void RenderEffect();
    void RenderCollision();
    void RenderPCBlocker();
    void RenderGuildArea();
    void RenderBeforeLensFlare();
    void RenderAfterLensFlare();
    void UpdateShadowMatrices();
    const D3DXMATRIX& GetDynamicShadowMatrix() const { return m_matDynamicShadow; }
    // The frame's object statistics (never filled by the passes: zeros and an empty list).
    void GetRenderedObjectStats(DWORD* pdwCount, DWORD* pdwCRCCount, std::vector<DWORD>* pCRCs) const;
    CSkyBox& GetSkyBox() { return m_SkyBox; }
    CLensFlare& GetLensFlare() { return m_LensFlare; }

    // The character shadow render target.
    bool BeginRenderCharacterShadowToTexture();
    void EndRenderCharacterShadowToTexture();
    void CreateCharacterShadowTexture();
    void ReleaseCharacterShadowTexture();
    void SetShadowTextureSize(WORD wSize);
    WORD GetShadowTextureSize() const { return m_wShadowMapSize; }
    IDirect3DTexture8* GetCharacterShadowTexture() const { return m_lpCharacterShadowMapTexture.Get(); }
    const D3DVIEWPORT8& GetShadowMapViewport() const { return m_ShadowMapViewport; }
    // ---- End of picking, receivers and blockers, guild areas, marks, render passes. ----

    // The environment file the map names, resolved by Load.
    const std::string& GetEnvironmentFileName() const { return m_strEnvironmentFileName; }

    // Every record in use goes back to the pool.
    void ClearMonsterAreaInfo();
    const TMonsterAreaInfoPtrVector& GetMonsterAreaInfoList() const { return m_MonsterAreaInfoPtrVector; }

protected:
    friend class CMapOutdoorAccessor;

    // The light that draws the character shadow: above the camera's target, about 5,000 units away.
    static inline const D3DXVECTOR3 ms_v3ShadowLightOffset{-2165.0f, -1250.0f, 4330.0f};

    void SetTexCoordMatrices();
    // The point of the terrain the ray through the pixel (fx, fy) of the view meets first before the far plane
    // (matInverse: the inverse of its view and projection); false where it meets none.
    bool FindSceneGround(const SSceneView& c_rView, const D3DXMATRIX& c_rmatInverse, float fx, float fy,
                         D3DXVECTOR3* pv3At) const;

    WORD m_wTerrainCountX = 0;
    WORD m_wTerrainCountY = 0;
    int m_lViewRadius = 0;
    float m_fHeightScale = 0.0f;
    bool m_bSettingTerrainVisible = false;
    DWORD m_dwBaseX = 0;
    DWORD m_dwBaseY = 0;
    std::string m_envDataName;
    CTextureSet m_TextureSet;

    float m_fTerrainTexCoordBase = 0.0f;
    float m_fWaterTexCoordBase = 0.0f;
    D3DXMATRIX m_matSplatAlpha;
    D3DXMATRIX m_matStaticShadow;
    D3DXMATRIX m_matDynamicShadowScale;
    D3DXMATRIX m_matBuildingTransparent;

    CDynamicPool<CMonsterAreaInfo> m_kPool_kMonsterAreaInfo;
    TMonsterAreaInfoPtrVector m_MonsterAreaInfoPtrVector;

    // Terrain drawing.
    struct SSoftwareTransformContext;
    void DrawHardwareTransformPatch(long patchnum, DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType,
                                    DWORD dwOnePassStages);
    void DrawWireFramePatch(long patchnum, DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType);
    void DrawSoftwareTransformPatch(const SSoftwareTransformContext& c_rkContext, long patchnum, DWORD dwPrimitiveCount,
                                    D3DPRIMITIVETYPE ePrimitiveType, bool isFogEnable);
    void DrawSoftwareTransformFogPatch(const SSoftwareTransformContext& c_rkContext, long patchnum,
                                       DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType);
    // The proxy's terrain and patch when it can be drawn.
    bool GetDrawablePatch(long patchnum, CTerrain** ppTerrain, CTerrainPatch** ppPatch) const;
    void CollectVisiblePatches(CTerrainQuadtreeNode* pNode, bool bCull);
    void ResetRenderingStats();
    void AddRenderedTexture(int iEntry);
    // Steps the level of detail along the sorted list.
    void UpdateLevelOfDetail(float fDistance, BYTE* pbyLevel, DWORD* pdwPrimitiveCount,
                             D3DPRIMITIVETYPE* pePrimitiveType);
    // The set-up both drawing paths share around their layers, and the flat set-up of far patches.
    void BeginSplatStates(DWORD dwFogColor, DWORD dwStage0ColorOp);
    // Stage 0 takes the ground texture, stage 1 the alpha texture: the set-up of one layer a draw.
    void SetSplatLayerStages(DWORD dwStage0ColorOp);
    void EndSplatStates();
    void SetFlatPatchStates();
    void SplitRenderList(float fNear, float fFar, TTerrainRenderList::const_iterator* pitNear,
                         TTerrainRenderList::const_iterator* pitFar) const;
    // Draws the patch's texture-set layers, one a draw, past the first ones already drawn; answers the draws made.
    int DrawSplatLayers(const CTerrain* c_pTerrain, size_t uPatch, DWORD dwPrimitiveCount,
                        D3DPRIMITIVETYPE ePrimitiveType, DWORD dwFirstLayerAlphaOp, bool bSetTextureTransform,
                        int iLayersDrawn = 0);
    // The texture stages the device lets a patch's layers share in one draw; 0 when too few to spare a draw.
    static DWORD GetOnePassStageCount();
    // What the one-draw set-up changes beyond the set-up of a layer a draw is kept as it was around the terrain.
    static void SaveOnePassStages(DWORD dwStages);
    static void RestoreOnePassStages(DWORD dwStages);
    // Draws the patch's first layers in one draw when that draws what they would one by one, with the static and
    // character shadows when they fit and no fog lies over them; answers the layers drawn (0: none).
    int DrawSplatLayersInOnePass(const CTerrain* c_pTerrain, size_t uPatch, DWORD dwPrimitiveCount,
                                 D3DPRIMITIVETYPE ePrimitiveType, DWORD dwStages, const D3DXMATRIX& c_rmatTexWorld,
                                 bool bChrShadow, bool* pbShadowDrawn);
    // Whether any of the patch can fall on the character shadow texture's inside: past it the texture's white rim
    // multiplies by one, so the stage can be left out.
    bool IsPatchUnderCharacterShadow(const CTerrainPatch& c_rPatch) const;
    DWORD GetFogColor() const;
    void GetFogDistances(float* pfNear, float* pfFar) const;
    IDirect3DVertexBuffer8* FillSplatRing(const void* c_pvData, UINT uSize, bool isFogRing);

    static DWORD Now();
    // Terrain height, then the highest object surface over the point when there is one.
    float GetTerrainOrObjectHeight(float fx, float fy, float fTerrainHeight) const;
    // The slot's terrain and the cell of a map point, x and y at least 0 and within the map.
    CTerrain* TerrainCell(long x, long y, long lCellSize, WORD* pwCellX, WORD* pwCellY) const;

    struct SHeightCacheEntry
    {
        DWORD dwKey;
        float fHeight;
    };
    std::array<std::vector<SHeightCacheEntry>, c_uHeightCacheBuckets> m_HeightCache;
    bool m_bHeightCacheEnabled = false;
    void ResolveEnvironmentFileName();
    std::string SectorPath(WORD wX, WORD wY, const char* c_szFile) const;

    short m_sCenterCoordX = -1;
    short m_sCenterCoordY = -1;
    short m_sOldCenterCoordX = -1;
    short m_sOldCenterCoordY = -1;
    int m_iCenterOriginX = 0;
    int m_iCenterOriginY = 0;
    int m_iViewerPatchX = -1;
    int m_iViewerPatchY = -1;
    int m_iLastViewerPatchX = -1;
    int m_iLastViewerPatchY = -1;
    std::array<CArea*, 9> m_pArea{};
    TTerrainPtrVector m_TerrainVector;
    TAreaPtrVector m_AreaVector;
    TTerrainPtrVector m_TerrainDeleteVector;
    TAreaPtrVector m_AreaDeleteVector;
    bool m_bDungeon = false;
    bool m_bEnablePortal = false;
    std::string m_strEnvironmentFileName;
    // --- Map manager and environment hand-off members (begin) ---
    int m_iTerrainRenderSort = 0;
    CScreenFilter m_ScreenFilter;
    CGraphicImageInstance m_FogTextureInstance;
    // --- Map manager and environment hand-off members (end) ---

    std::array<CTerrain*, 9> m_pTerrain{};
    float m_fWaterDepthRange = 400.0f;
    DWORD m_dwVisiblePartFlags = 0xFFFFFFFF;
    bool m_bDrawWireFrame = false;
    bool m_bDrawShadow = false;
    bool m_bDrawChrShadow = false;
    DWORD m_dwLightVersion = 0;
    D3DXVECTOR3 m_v3Player{0.0f, 0.0f, 0.0f};

    WORD m_wPatchCount = 0;
    std::vector<CTerrainPatchProxy> m_PatchProxies;
    std::unique_ptr<CTerrainQuadtreeNode> m_pRootNode;
    CGraphicIndexBuffer m_IndexBuffer[3];
    WORD m_wNumIndices[3] = {};
    WORD m_wPatchVertexCount = 0;
    WORD m_wPatchFaceCount = 0;
    WORD m_wTerrainVertexStride = 0;
    WORD m_wPatchCellCount = 0;

    D3DXPLANE m_plane[6] = {};
    float m_fXforDistanceCaculation = 0.0f;
    float m_fYforDistanceCaculation = 0.0f;
    TTerrainRenderList m_PatchVector;
    D3DXMATRIX m_matWorldForCommonUse;
    D3DXMATRIX m_matViewInverse;
    D3DXMATRIX m_matDynamicShadow;
    ComPtr<IDirect3DTexture8> m_lpCharacterShadowMapTexture;

    int m_iSplatLimit = 50000;
    int m_iRenderedSplatNum = 0;
    int m_iRenderedPatchNum = 0;
    int m_iRenderedSplatNumSqSum = 0;
    std::vector<int> m_RenderedTextureNumVector;

    std::array<ComPtr<IDirect3DVertexBuffer8>, c_dwSplatRingSize> m_apSoftwareSplatRing;
    std::array<ComPtr<IDirect3DVertexBuffer8>, c_dwSplatRingSize> m_apSoftwareFogRing;
    DWORD m_dwSplatRingPos = 0;
    DWORD m_dwFogRingPos = 0;

    std::array<CGraphicImageInstance, c_iWaterFrameCount> m_WaterInstances;

    // ---- Picking, shadow receivers and PC blockers, guild areas and marks, render passes. ----
    // Resets these members for a fresh map (Initialize) and lets go of what they hold (Destroy).
    void InitializeDecorationsAndPasses();
    void DestroyDecorationsAndPasses();
    void UpdateHeightDataShadowReceivers(const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Light);
    void UpdatePCBlockers(const D3DXVECTOR3& c_rv3Position, const CCamera& c_rCamera);
    void UpdateCollisionShadowReceivers(const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Light);
    void RenderArea();
    void RenderBlendArea();
    // Objects of the loaded areas, nearest to the camera first.
    void SortByCameraDistance(std::vector<CGraphicThingInstance*>& rObjects) const;
    IDirect3DTexture8* GetWhiteTexture();
    IDirect3DTexture8* GetPCBlockerAlphaTexture();
    // The mark masks of ShowGuildArea, one per loaded terrain, by slot.
    void MarkGuildArea(const SGuildArea& c_rArea, std::array<std::vector<BYTE>, 9>& rMasks) const;

    TObjectInstanceVector m_ShadowReceiverVector;
    TObjectInstanceVector m_PCBlockerVector;
    bool m_bTransparentTree = true;
    SBlockerStats m_kBlockerStats;

    std::list<SGuildArea> m_GuildAreaList;
    std::map<DWORD, DWORD> m_TargetEffectMap;
    CSpeedTreeWrapper* m_pXMasTree = nullptr;
    DWORD m_dwXMasTreeEffectIndex = DWORD(-1);

    CSkyBox m_SkyBox;
    CLensFlare m_LensFlare;
    // The missing environment is logged once per map load, not on every frame drawn.
    bool m_bMissingEnvironmentLogged = false;
    // The first reason the map being loaded cannot be played; judged only while Load runs.
    std::string m_strLoadDamage;
    bool m_isLoading = false;
    CGraphicImageInstance m_WhiteImageInstance;
    CGraphicImageInstance m_PCBlockerAlphaImageInstance;
    D3DXMATRIX m_matLightView;
    std::vector<CGraphicThingInstance*> m_RenderObjectVector;
    DWORD m_dwRenderedObjectCount = 0;
    DWORD m_dwRenderedCRCCount = 0;
    std::vector<DWORD> m_RenderedCRCVector;
    bool m_bGuildAreaPulseStarted = false;
    DWORD m_dwGuildAreaPulseStart = 0;

    ComPtr<IDirect3DSurface8> m_lpCharacterShadowMapRenderTargetSurface;
    ComPtr<IDirect3DSurface8> m_lpCharacterShadowMapDepthSurface;
    ComPtr<IDirect3DSurface8> m_lpBackupRenderTargetSurface;
    ComPtr<IDirect3DSurface8> m_lpBackupDepthSurface;
    D3DVIEWPORT8 m_ShadowMapViewport{};
    D3DVIEWPORT8 m_BackupViewport{};
    WORD m_wShadowMapSize = 512;
    bool m_bShadowTargetBegun = false;
    // Process-wide: the size changed since the target was made; the lighting state around the shadow pass.
    static inline bool ms_bRecreateShadowTexture = false;
    static inline DWORD ms_dwLightingBackup = TRUE;
    // ---- End of picking, receivers and blockers, guild areas, marks, render passes. ----
};

// The outdoor map seen by the readers of its spawn list.
class CMapOutdoorAccessor
{
public:
    explicit CMapOutdoorAccessor(CMapOutdoor& rMapOutdoor) : m_rMapOutdoor(rMapOutdoor) {}

    // Reads "regen.txt" of the map folder; false only when the file is missing.
    bool LoadMonsterAreaInfo();
    CMonsterAreaInfo* AddMonsterAreaInfo(int iOriginX, int iOriginY, int iSizeX, int iSizeY);

    // A line asking for more spawn points than this is refused.
    static constexpr DWORD c_dwMaxMonsterCount = 10000;

private:
    CMapOutdoor& m_rMapOutdoor;
};
