#pragma once
// The common base of maps: name, type, parent map, ready flag and environment, and the reader of the map's
// "MapProperty.txt".
#include "graphics/screen/Screen.h"

#include <string>

struct SEnvironmentData;

class CMapBase : public CScreen
{
public:
    enum EMAPTYPE
    {
        MAPTYPE_INVALID,
        MAPTYPE_INDOOR,
        MAPTYPE_OUTDOOR,
    };

    CMapBase();
    ~CMapBase() override;

    virtual void Clear();
    virtual bool Initialize() = 0;
    virtual bool Destroy() = 0;
    virtual bool Load(float x, float y, float z) = 0;
    virtual bool Update(float fX, float fY, float fZ) = 0;
    virtual void UpdateAroundAmbience(float fX, float fY, float fZ) = 0;
    virtual float GetHeight(float fx, float fy) = 0;
    virtual void ApplySpeedTreeEnvironment() = 0;
    virtual void ApplyLight(DWORD dwVersion, const D3DLIGHT8& c_rkLight) = 0;
    // Draws the map; reached through Render while the map is ready.
    virtual void OnRender() = 0;
    virtual void ResetEnvironmentDataPtr() = 0;
    virtual void SetEnvironmentDataPtr() = 0;

    bool LoadProperty();

    void Render();
    void SetReady(bool bReady) { m_bReady = bReady; }
    bool IsReady() const { return m_bReady; }

    // Store the record (not owned), then let the map hand it on.
    void SetEnvironmentData(const SEnvironmentData* c_pEnvironmentData);
    void ResetEnvironmentData(const SEnvironmentData* c_pEnvironmentData);
    const SEnvironmentData* GetEnvironmentDataPtr() const { return mc_pEnvironmentData; }

    void SetType(int iType) { m_eType = EMAPTYPE(iType); }
    int GetType() const { return m_eType; }
    void SetName(const std::string& c_rstrName) { m_strName = c_rstrName; }
    const std::string& GetName() const { return m_strName; }
    void SetParentMapName(const std::string& c_rstrName) { m_strParentMapName = c_rstrName; }
    const std::string& GetParentMapName() const { return m_strParentMapName; }
    bool IsCopiedMap() const { return !m_strParentMapName.empty(); }
    // The folder the map's files live in: the parent's when there is one.
    const std::string& GetMapDataDirectory() const { return IsCopiedMap() ? m_strParentMapName : m_strName; }

protected:
    EMAPTYPE m_eType = MAPTYPE_INVALID;
    std::string m_strName;
    std::string m_strParentMapName;
    bool m_bReady = false;
    const SEnvironmentData* mc_pEnvironmentData = nullptr;
};
