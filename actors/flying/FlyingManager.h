#pragma once
// The projectiles: flying data loaded once and kept by the key of its script name and by script index, and the
// live flying instances, launched for fly events and create-fly packets, updated and drawn every frame.
#include "actors/flying/FlyingData.h"
#include "actors/flying/FlyingInstance.h"
#include "foundation/base/Singleton.h"

#include <list>
#include <map>
#include <memory>

class CActorInstance;
class CMapManager;

class CFlyingManager : public CSingleton<CFlyingManager>
{
public:
    enum EIndexFlyType : BYTE
    {
        INDEX_FLY_TYPE_NORMAL,
        INDEX_FLY_TYPE_FIRE_CRACKER,
        INDEX_FLY_TYPE_AUTO_FIRE,
    };

    CFlyingManager();
    ~CFlyingManager() override;

    // The key a script is filed under: that of its normalised name, so "fly\\a.msf" and "Fly/A.msf" share it.
    static DWORD GetFlyingDataKey(const char* c_szFileName);
    // Loads the script once under the key of its normalised name (written to the out key first).
    bool RegisterFlyingData(const char* c_szFileName, DWORD* pdwRetKey);
    bool RegisterFlyingData(const char* c_szFileName);
    // The script under the index with its fly type; a script already loaded fails.
    bool RegisterIndexFlyData(DWORD dwIndex, BYTE byType, const char* c_szFileName);

    // Null for a key without data.
    CFlyingInstance* CreateFly(DWORD dwKey, const D3DXVECTOR3& c_rv3StartPosition, const CFlyTarget& c_rTarget,
                               bool isNeedNotify);
    void CreateIndexedFly(DWORD dwIndex, CActorInstance* pStartActor, CActorInstance* pEndActor);

    void Update();
    void Render();
    // The trails of the flights for the picture checks (CFlyingInstance::ListSceneThings).
    void ListSceneThings(TSceneThings& rThings) const;
    // Every flight ends without events or bombs.
    void DeleteAllInstances();
    void Destroy();

    // Terrain heights for background hits; the application gives its background.
    void SetMapManagerPtr(CMapManager* pWorldMap) { m_pMapManager = pWorldMap; }
    CMapManager* GetMapManagerPtr() const { return m_pMapManager; }

    size_t GetInstanceCount() const { return m_kLst_pkFlyInst.size(); }
    size_t GetDataCount() const { return m_kMap_pkFlyData.size(); }
    // Null for a key without data.
    const CFlyingData* GetFlyingData(DWORD dwKey) const;

    struct SInstanceDeleter
    {
        void operator()(CFlyingInstance* pInstance) const { CFlyingInstance::Delete(pInstance); }
    };
    using TFlyingInstanceList = std::list<std::unique_ptr<CFlyingInstance, SInstanceDeleter>>;
    // In creation order.
    const TFlyingInstanceList& GetInstanceList() const { return m_kLst_pkFlyInst; }

private:
    struct SDataDeleter
    {
        void operator()(CFlyingData* pData) const { CFlyingData::Delete(pData); }
    };
    struct SIndexFlyData
    {
        BYTE byFlyType;
        DWORD dwDataKey;
    };
    // False (and the data back to its pool) when the script does not load.
    bool __LoadFlyingData(const char* c_szFileName, DWORD dwKey, bool isErrorLog);

    std::map<DWORD, std::unique_ptr<CFlyingData, SDataDeleter>> m_kMap_pkFlyData;
    TFlyingInstanceList m_kLst_pkFlyInst;
    std::map<DWORD, SIndexFlyData> m_kMap_dwIndexFlyData;
    CMapManager* m_pMapManager = nullptr;
    DWORD m_dwNextInstanceID = 0;
};
