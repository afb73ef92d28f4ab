#pragma once
// The outdoor map: a rectangle of terrains of 25,600 world units, read from the map folder. This holds what its
// setting file gives, its texture set and its monster areas.
#include "foundation/base/Pool.h"
#include "world/map/MapBase.h"
#include "world/map/MonsterAreaInfo.h"
#include "world/terrain/TextureSet.h"

#include <string>
#include <vector>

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

    // Reads "Setting.txt"; what was read before a failure stays.
    bool LoadSetting(const char* c_szFileName);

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

    // Every record in use goes back to the pool.
    void ClearMonsterAreaInfo();
    const TMonsterAreaInfoPtrVector& GetMonsterAreaInfoList() const { return m_MonsterAreaInfoPtrVector; }

protected:
    friend class CMapOutdoorAccessor;

    void SetTexCoordMatrices();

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
