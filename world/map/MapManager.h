#pragma once
// The client's one map object, the environment records by index, the atlas of every map, and the physics world
// actors test the ground against. Every world query goes through here and answers a fixed default while there is
// no map (or no ready map).
#include "graphics/screen/Screen.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/PhysicsWorld.h"
#include "world/property/PropertyManager.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CMapBase;
class CMapOutdoor;

// One atlas line; the ends are base + size x 25,600.
struct TMapInfo
{
    std::string m_strName;
    int m_dwBaseX = 0;
    int m_dwBaseY = 0;
    int m_dwSizeX = 0;
    int m_dwSizeY = 0;
    int m_dwEndX = 0;
    int m_dwEndY = 0;
};
using TMapInfoVector = std::vector<TMapInfo>;

class CMapManager : public CScreen, public IPhysicsWorld
{
public:
    CMapManager();
    ~CMapManager() override;

    virtual void ClearMap();
    virtual std::unique_ptr<CMapBase> CreateMap();
    virtual bool LoadMap(const std::string& c_rstrMapName, float x, float y, float z);
    // Why the last LoadMap failed, in words for the person; empty after one that succeeded.
    const std::string& GetLoadFailure() const { return m_strLoadFailure; }

    // Clears the map when there is one, else makes it.
    void Create();
    void Destroy();
    bool IsMapCreated() const { return m_pkMap != nullptr; }
    bool IsMapReady() const;
    // Null when there is no map.
    CMapOutdoor* GetMapOutdoor() const { return m_pkMapOutdoor; }

    // The atlas: the named file, else "AtlasInfo.txt"; lines are added to those already read.
    void SetAtlasInfoFileName(const std::string& c_rstrFileName) { m_strAtlasInfoFileName = c_rstrFileName; }
    const std::string& GetAtlasInfoFileName() const { return m_strAtlasInfoFileName; }
    bool LoadAtlasInfo();
    const TMapInfoVector& GetMapInfoVector() const { return m_kVct_kMapInfo; }
    // Adds the records of an atlas text; answers how many lines were taken.
    static size_t ParseAtlasInfo(std::string_view text, TMapInfoVector* pkVct_kMapInfo);

    // The environment registry. A failed load leaves the registry as it was.
    bool RegisterEnvironmentData(DWORD dwIndex, const char* c_szFileName);
    bool GetEnvironmentData(DWORD dwIndex, const SEnvironmentData** c_ppEnvironmentData) const;
    void SetEnvironmentData(const SEnvironmentData* c_pEnvironmentData);
    void ResetEnvironmentData(const SEnvironmentData* c_pEnvironmentData);
    void ResetEnvironmentDataByIndex(DWORD dwIndex);
    const SEnvironmentData* GetCurrentEnvironmentData() const { return mc_pcurEnvironmentData; }
    size_t GetEnvironmentDataCount() const { return m_EnvironmentDataMap.size(); }

    // The render states around the world pass.
    void BeginEnvironment();
    void EndEnvironment();

    float GetHeight(float fx, float fy);
    float GetTerrainHeight(float fx, float fy);
    bool GetWaterHeight(long lx, long ly, long* plWaterHeight);
    bool GetNormal(long ix, long iy, D3DXVECTOR3* pv3Normal);
    DWORD GetShadowMapColor(float fx, float fy);
    bool isAttrOn(long iX, long iY, BYTE byAttr);
    bool isAttrOnAtPosition(float fX, float fY, BYTE byAttr);
    // The blocked cell (attribute bit 1) under a scene position: y is negated.
    bool isPhysicalCollision(const D3DXVECTOR3& c_rv3Position) override;
    // The terrain entries drawn in the last frame; without a map the counts are 0 and the mean square is untouched.
    const std::vector<int>& GetRenderedSplatNum(int* piPatch, int* piSplat, float* pfSplatRatio);

    // The objects drawn in the last frame and how many kinds (by CRC) they were; 0, 0 and none without a map.
    std::vector<DWORD> GetRenderedGraphicThingInstanceNum(DWORD* pdwGraphicThingInstanceNum, DWORD* pdwCRCNum);

    // Once a frame, with a map position (y is negated for the map).
    bool UpdateMap(float fx, float fy, float fz);
    void UpdateAroundAmbience(float fx, float fy, float fz);

    // Reach the areas of the nine slots; only while the map is ready.
    void AddVisiblePortalID(int iID);
    void ClearPortal();
    void RefreshPortal();

    void SetTerrainRenderSort(int iSort);
    void SetTransparentTree(bool bTransparentTree);

    // The terrain drawing path the next map object takes.
    void ReserveSoftwareTilingEnable(bool bEnable) { m_isSoftwareTilingEnableReserved = bEnable; }
    static bool IsSoftwareTilingEnable();

    CPropertyManager& GetPropertyManager() { return m_kPropertyManager; }
    CSpeedTreeForestDirectX8& GetForest() { return m_kForest; }

protected:
    void DestroyEnvironmentDataMap();
    // The record becomes current; false (nothing changed) without a map or record.
    bool TakeEnvironmentData(const SEnvironmentData* c_pEnvironmentData);

    // Declared first so the map goes after them: its tear-down clears the forest.
    CPropertyManager m_kPropertyManager;
    CSpeedTreeForestDirectX8 m_kForest;

    std::unique_ptr<CMapBase> m_pkMap;
    CMapOutdoor* m_pkMapOutdoor = nullptr;
    const SEnvironmentData* mc_pcurEnvironmentData = nullptr;
    std::map<DWORD, std::unique_ptr<SEnvironmentData>> m_EnvironmentDataMap;
    TMapInfoVector m_kVct_kMapInfo;
    std::string m_strAtlasInfoFileName;
    bool m_isSoftwareTilingEnableReserved = false;
    std::string m_strLoadFailure;
    // Set by BeginEnvironment when it saved states, so EndEnvironment restores only what was saved.
    bool m_bEnvironmentBegun = false;
};
