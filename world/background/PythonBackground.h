#pragma once
// The application's one map manager: moves between maps by global position, and keeps the current map's base and
// name, the view-distance sets, the shadow level, snow, portals inside dungeon maps, target marks, the seasonal tree
// and the collision of moving characters with background objects. The cameras ask it for the ground.
//
// Positions: a global position is what the server speaks (unsigned, over the whole atlas); a local one is relative
// to the current map's base; the map object works in scene positions (y negated).
#include "foundation/base/Singleton.h"
#include "graphics/camera/BackgroundTerrain.h"
#include "world/background/BackgroundCharacterManager.h"
#include "world/background/BackgroundData.h"
#include "world/map/MapManager.h"
#include "world/snow/SnowEnvironment.h"

#include <array>
#include <map>
#include <set>
#include <string>

class CInstanceBase;

class CPythonBackground : public CMapManager, public CSingleton<CPythonBackground>, public IBackgroundTerrain
{
public:
    using TPortalIDSet = std::set<int>;

    CPythonBackground();
    ~CPythonBackground() override;

    // The background itself, not the terrain interface it also registers as.
    static CPythonBackground* InstancePtr() { return CSingleton<CPythonBackground>::InstancePtr(); }
    static CPythonBackground& Instance() { return CSingleton<CPythonBackground>::Instance(); }

    bool Initialize();
    void Destroy();

    // Per frame; each does nothing while no map is ready.
    void Update(float fx, float fy, float fz);
    void Render();
    void RenderSnow();
    void RenderSky();
    void RenderCloud();
    void RenderWater();
    void RenderEffect();
    void RenderBeforeLensFlare();
    void RenderAfterLensFlare();
    void RenderPCBlocker();
    void RenderCollision();
    void RenderCharacterShadowToTexture();
    void SetCharacterDirLight();
    void SetBackgroundDirLight();
    DWORD GetRenderShadowTime() const { return m_dwRenderShadowTime; }

    // Settings.
    bool SetShadowLevel(int eLevel);
    int GetShadowLevel() const { return m_eShadowLevel; }
    bool RefreshShadowLevel();
    void SetViewDistanceSet(int eNum, float fFarClip);
    void SelectViewDistanceNum(int eNum);
    int GetViewDistanceNum() const { return m_eViewDistanceNum; }
    float GetFarClip();
    void GetDistanceSetInfo(int* peNum, float* pfStart, float* pfEnd, float* pfFarClip);
    bool SetVisiblePart(int ePart, bool isVisible);
    bool SetSplatLimit(int iSplatNum);
    void CreateCharacterShadowTexture();
    void ReleaseCharacterShadowTexture();

    // World and positions.
    void Warp(DWORD dwX, DWORD dwY);
    const TMapInfo* GetMapInfoByGlobalPosition(DWORD dwGlobalX, DWORD dwGlobalY) const;
    void GlobalPositionToLocalPosition(LONG& rGlobalX, LONG& rGlobalY) const;
    void LocalPositionToGlobalPosition(LONG& rLocalX, LONG& rLocalY) const;
    const char* GetWarpMapName() const { return m_strMapName.c_str(); }
    void RegisterDungeonMapName(const char* c_szMapName);
    bool IsDungeonMapName(const std::string& c_rstrMapName) const;
    bool GetPickingPoint(D3DXVECTOR3* v3IntersectionPoint);
    bool CheckAdvancing(CInstanceBase* pInstance);

    // IBackgroundTerrain: the cameras' ground.
    bool GetPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* v3IntersectionPoint) override;
    float GetHeight(float fx, float fy) override { return CMapManager::GetHeight(fx, fy); }

    // Guild areas; each only while the map is ready.
    void ClearGuildArea();
    void RegisterGuildArea(LONG lStartX, LONG lStartY, LONG lEndX, LONG lEndY);
    void VisibleGuildArea();
    void DisableGuildArea();
    bool IsGuildAreaVisible() const { return m_bVisibleGuildArea; }

    void EnableSnowEnvironment();
    void DisableSnowEnvironment();
    CSnowEnvironment& GetSnowEnvironment() { return m_SnowEnvironment; }

    void SetXMasTree(int iLevel);
    int GetXMasTreeLevel() const { return m_iXMasTreeGrade; }

    // Target marks on characters and on the ground.
    void CreateCharacterTargetEffect(DWORD dwID, DWORD dwChrVID);
    void CreateTargetEffect(DWORD dwID, LONG lx, LONG ly);
    void DeleteTargetEffect(DWORD dwID);

    const std::array<SViewDistanceSet, NUM_DISTANCE_SET>& GetViewDistanceSets() const { return m_ViewDistanceSet; }
    const TPortalIDSet& GetShownPortalIDs() const { return m_kSet_iShowingPortalID; }
    const std::map<DWORD, DWORD>& GetCharacterTargets() const { return m_kMap_dwTargetID_dwChrID; }
    const std::map<DWORD, std::pair<LONG, LONG>>& GetPendingGroundTargets() const { return m_kMap_dwID_kReserveTarget; }
    void GetBaseXY(DWORD* pdwBaseX, DWORD* pdwBaseY) const
    {
        *pdwBaseX = m_dwBaseX;
        *pdwBaseY = m_dwBaseY;
    }

    // The object properties are registered once a run; tests start again with this.
    static void ResetPropertyRegistration() { ms_bPropertyCreated = false; }

protected:
    void CreateProperty();
    void UpdatePortals(float fx, float fy, float fz);
    // The map object's marks, passes and shadow target.
    void PlaceTargetEffect(DWORD dwID, float fx, float fy, float fz);
    void DeleteTargetEffectOnMap(DWORD dwID);
    void ApplyShadowTextureSize(WORD wSize);

    std::string m_strMapName;
    CSnowEnvironment m_SnowEnvironment;
    int m_iXMasTreeGrade = 0;
    int m_eShadowLevel = SHADOW_NONE;
    // Whether the stored level was applied to the current map object.
    bool m_isShadowLevelApplied = false;
    int m_eViewDistanceNum = DISTANCE0;
    bool m_bVisibleGuildArea = false;
    DWORD m_dwRenderShadowTime = 0;
    DWORD m_dwBaseX = 0;
    DWORD m_dwBaseY = 0;
    std::array<SViewDistanceSet, NUM_DISTANCE_SET> m_ViewDistanceSet;
    TPortalIDSet m_kSet_iShowingPortalID;
    std::set<std::string> m_kSet_strDungeonMapName;
    std::map<DWORD, DWORD> m_kMap_dwTargetID_dwChrID;
    std::map<DWORD, std::pair<LONG, LONG>> m_kMap_dwID_kReserveTarget;

    static inline bool ms_bPropertyCreated = false;
};
