#pragma once
// The placed objects of one terrain sector: read from "AreaData.txt" and "AreaAmbienceData.txt" of the sector
// folder, turned into objects of their property's kind, shown by portal ids and, for ambient sounds, played around
// the listener.
#include "foundation/base/Pool.h"
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"
#include "world/property/PropertyUtils.h"

#include <map>
#include <set>
#include <vector>

class CAttributeInstance;
class CDungeonBlock;
class CEffectInstance;
class CGraphicThingInstance;
class CMapOutdoor;
class CSpeedTreeWrapper;

// What ambient sounds play through and the clock of the STEP mode; bound to the sound manager and the game timer
// unless a test binds its own.
class IAreaAmbienceBackend
{
public:
    virtual ~IAreaAmbienceBackend() = default;
    // The 3D sound index, or −1.
    virtual int PlayAmbienceSound3D(float x, float y, float z, const char* fileName, int playCount) = 0;
    virtual void SetSound3DVolume(int index, float volume) = 0;
    virtual void StopSound3D(int index) = 0;
    virtual float GetCurrentSecond() = 0;
    virtual float GetRandomFloat(float low, float high) = 0;
};

class CArea
{
public:
    enum
    {
        ROTATION_STEP_COUNT = 24,
        PORTAL_ID_MAX_NUM = 8,
    };

    struct SObjectData
    {
        D3DXVECTOR3 Position{0, 0, 0};
        DWORD dwCRC = 0;
        BYTE abyPortalID[PORTAL_ID_MAX_NUM] = {};
        float m_fYaw = 0, m_fPitch = 0, m_fRoll = 0; // the x, y and z rotation values in degrees
        float m_fHeightBias = 0;
        DWORD dwRange = 0;
        float fMaxVolumeAreaPercentage = 0;
    };

    struct SAmbienceInstance
    {
        SAmbienceInstance();

        float fx = 0, fy = 0, fz = 0;
        DWORD dwRange = 0;
        float fMaxVolumeAreaPercentage = 0;
        int iPlaySoundIndex = -1;
        float fNextPlayTime = 0;
        SAmbienceData AmbienceData;
        void (SAmbienceInstance::*Updater)(float, float, float) = nullptr;

        void Update(float fxCenter, float fyCenter, float fzCenter);
        void UpdateOnce(float fxCenter, float fyCenter, float fzCenter);
        void UpdateStep(float fxCenter, float fyCenter, float fzCenter);
        void UpdateLoop(float fxCenter, float fyCenter, float fzCenter);
        float GetVolumeFromDistance(float fDistance) const;
        // Whole world units from the listener; in range below the range.
        bool IsInRange(float fxCenter, float fyCenter, float fzCenter, float* pfDistance) const;
    };

    struct SObjectInstance
    {
        DWORD dwType = PROPERTY_TYPE_NONE;
        CAttributeInstance* pAttributeInstance = nullptr;
        CSpeedTreeWrapper* pTree = nullptr;
        CGraphicThingInstance* pThingInstance = nullptr;
        DWORD dwEffectInstanceIndex = DWORD(-1); // -1: none
        DWORD dwEffectID = DWORD(-1);
        SAmbienceInstance* pAmbienceInstance = nullptr;
        CDungeonBlock* pDungeonBlock = nullptr;

        void Clear();
    };

    CArea();
    ~CArea();
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;

    static CArea* New();
    static void Delete(CArea* pArea);
    static void DestroySystem();
    static void SetAmbienceBackend(IAreaAmbienceBackend* pBackend); // null: the sound manager and game timer
    static IAreaAmbienceBackend& AmbienceBackend();

    void SetMapOutDoor(CMapOutdoor* pMapOutdoor) { m_pOwnerOutdoorMap = pMapOutdoor; }
    void SetCoordinate(WORD wx, WORD wy);
    void GetCoordinate(WORD* pwx, WORD* pwy) const;

    bool Load(const char* c_szPathName);
    void Clear();

    void EnablePortal(bool bFlag) { m_bPortalEnable = bFlag; }
    void AddVisiblePortalID(int iID) { m_kSet_iShowingPortalID.insert(iID); }
    void ClearPortal() { m_kSet_iShowingPortalID.clear(); }
    void RefreshPortal();

    void Update();
    void UpdateAroundAmbience(float fx, float fy, float fz);
    void CollectRenderingObject(std::vector<CGraphicThingInstance*>& rkVct_pkOpaqueThingInst);
    void CollectBlendRenderingObject(std::vector<CGraphicThingInstance*>& rkVct_pkBlendThingInst);
    // The shown buildings in view, each named by its property's file, for the picture checks beside a screenshot.
    void ListSceneThings(TSceneThings& rThings) const;
    void Render();
    void RenderDungeon();
    void RenderCollision();

    int GetObjectDataCount() const { return int(m_ObjectDataVector.size()); }
    bool GetObjectDataPointer(DWORD dwIndex, const SObjectData** ppObjectData) const;
    UINT GetObjectInstanceCount() const { return UINT(m_ObjectInstanceVector.size()); }
    bool GetObjectInstancePointer(DWORD dwIndex, const SObjectInstance** ppObjectInstance) const;

    size_t GetBuildingCount() const { return m_ThingInstanceVector.size(); }
    size_t GetAnimatedBuildingCount() const { return m_AniThingInstanceVector.size(); }
    size_t GetDungeonBlockCount() const { return m_DungeonBlockVector.size(); }
    size_t GetAmbienceCount() const { return m_AmbienceInstanceVector.size(); }
    size_t GetEffectCount() const { return m_EffectInstanceMap.size(); }

    static CDynamicPool<CArea> ms_AreaPool;
    static CDynamicPool<SObjectInstance> ms_ObjectInstancePool;
    static CDynamicPool<SAmbienceInstance> ms_AmbienceInstancePool;

protected:
    bool __LoadObject(const char* c_szFileName);
    bool __LoadAmbience(const char* c_szFileName);
    void __CreateObjectInstances();
    void __SetObjectInstance(SObjectInstance* pObjectInstance, const SObjectData* c_pData);
    void __BuildObjectLists();
    void __DeleteObjectInstance(SObjectInstance* pObjectInstance);

    void SetTree(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty);
    void SetBuilding(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty);
    void SetEffect(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty);
    void SetAmbience(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty);
    void SetDungeonBlock(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty);
    void __LoadAttribute(SObjectInstance* pObjectInstance, const char* c_szAttributeFileName);
    // An ambient sound placed without a sector file (tools and benchmarks); the area does not own it.
    void AddAmbience(SAmbienceInstance* pInstance) { m_AmbienceInstanceVector.push_back(pInstance); }
    static void __DestroyKindPools();

private:
    CMapOutdoor* m_pOwnerOutdoorMap = nullptr;
    WORD m_wX = 0xFF, m_wY = 0xFF;
    std::vector<SObjectData> m_ObjectDataVector;
    std::vector<SObjectInstance*> m_ObjectInstanceVector;
    std::vector<CGraphicThingInstance*> m_ThingInstanceVector;
    std::vector<CGraphicThingInstance*> m_AniThingInstanceVector;
    std::vector<CDungeonBlock*> m_DungeonBlockVector;
    std::vector<SAmbienceInstance*> m_AmbienceInstanceVector;
    std::map<int, CEffectInstance*> m_EffectInstanceMap;
    bool m_bPortalEnable = false;
    std::set<int> m_kSet_iShowingPortalID;
};
