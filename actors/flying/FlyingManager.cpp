/*
 * Keeps parsed flying scripts under a CRC key of their normalised name and the projectiles in
 * flight in one list. Motion scripts register their files through a hook, while indexed
 * registration also ties a number and a fly type to the key. A launch looks the data up, starts a
 * pooled instance on it and appends that to the list, which owns it until its update reports the
 * end of the flight. Flights are handed a plain pointer to the script data, so the data has to
 * outlive them.
 */
#include "actors/flying/FlyingManager.h"

#include "actors/actor/ActorInstance.h"
#include "actors/motion/MotionEventData.h"
#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/base/Random.h"
#include "foundation/log/Debug.h"

#include <cmath>
#include <string>

namespace
{
// Fly events of motion scripts load their flying scripts here.
void RegisterFlyingDataOfMotionEvent(const char* c_szFileName)
{
    // The hook is a plain function, so it reaches the manager through the singleton and skips the
    // script when there is none. The result is dropped because several motions may name the same
    // script, and the repeats simply return false.
    if (CFlyingManager* pManager = CFlyingManager::InstancePtr())
        pManager->RegisterFlyingData(c_szFileName);
}
} // namespace

CFlyingManager::CFlyingManager()
{
    NMotionEvent::SetRegisterFlyingDataHook(RegisterFlyingDataOfMotionEvent);
}

CFlyingManager::~CFlyingManager()
{
    // Unhooked before the data goes, so that a motion script loaded later cannot call into a
    // manager being torn down.
    NMotionEvent::SetRegisterFlyingDataHook(nullptr);
    Destroy();
}

bool CFlyingManager::__LoadFlyingData(const char* c_szFileName, DWORD dwKey, bool isErrorLog)
{
    std::unique_ptr<CFlyingData, SDataDeleter> pData(CFlyingData::New());
    if (!pData->LoadScriptFile(c_szFileName))
    {
        if (isErrorLog)
            TraceError("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", c_szFileName);
        else
            Tracenf("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", c_szFileName);
        return false;
    }
    // The map's emplace would keep an existing entry and drop the new data; both callers have
    // already checked that the key is free.
    m_kMap_pkFlyData.emplace(dwKey, std::move(pData));
    return true;
}

DWORD CFlyingManager::GetFlyingDataKey(const char* c_szFileName)
{
    std::string strName;
    NormalizePath(c_szFileName ? c_szFileName : "", &strName);
    return GetCaseCRC32(strName);
}

bool CFlyingManager::RegisterFlyingData(const char* c_szFileName, DWORD* pdwRetKey)
{
    if (!c_szFileName)
        c_szFileName = "";
    // The key goes out before the duplicate check, so a caller that gets false for a script
    // already loaded still learns where it is filed.
    const DWORD dwKey = GetFlyingDataKey(c_szFileName);
    if (pdwRetKey)
        *pdwRetKey = dwKey;
    if (m_kMap_pkFlyData.count(dwKey))
    {
        TraceError("CFlyingManager::RegisterFlyingData - Already exists flying data named [%s]", c_szFileName);
        return false;
    }
    return __LoadFlyingData(c_szFileName, dwKey, true);
}

// The quiet form for motion events: a duplicate returns false without a log line, and a failed
// load goes to the trace instead of the error log.
bool CFlyingManager::RegisterFlyingData(const char* c_szFileName)
{
    if (!c_szFileName)
        c_szFileName = "";
    const DWORD dwKey = GetFlyingDataKey(c_szFileName);
    if (m_kMap_pkFlyData.count(dwKey))
        return false;
    return __LoadFlyingData(c_szFileName, dwKey, false);
}

bool CFlyingManager::RegisterIndexFlyData(DWORD dwIndex, BYTE byType, const char* c_szFileName)
{
    if (!c_szFileName)
        c_szFileName = "";
    DWORD dwKey = 0;
    // On failure nothing is filed under the index, so a later CreateIndexedFly with it logs an
    // unregistered index and launches nothing.
    if (!RegisterFlyingData(c_szFileName, &dwKey))
    {
        TraceError("CFlyingManager::RegisterIndexFlyData(dwIndex=%d, c_szFileName=%s) - Failed to load flying data "
                   "file",
                   int(dwIndex), c_szFileName);
        return false;
    }
    m_kMap_dwIndexFlyData.emplace(dwIndex, SIndexFlyData{byType, dwKey});
    return true;
}

const CFlyingData* CFlyingManager::GetFlyingData(DWORD dwKey) const
{
    const auto it = m_kMap_pkFlyData.find(dwKey);
    return it == m_kMap_pkFlyData.end() ? nullptr : it->second.get();
}

CFlyingInstance* CFlyingManager::CreateFly(DWORD dwKey, const D3DXVECTOR3& c_rv3StartPosition,
                                           const CFlyTarget& c_rTarget, bool isNeedNotify)
{
    const CFlyingData* c_pData = GetFlyingData(dwKey);
    if (!c_pData)
        return nullptr;
    std::unique_ptr<CFlyingInstance, SInstanceDeleter> pInstance(CFlyingInstance::New());
    pInstance->Create(c_pData, c_rv3StartPosition, c_rTarget, isNeedNotify);
    pInstance->SetID(m_dwNextInstanceID++);
    // The list takes ownership here. The pointer returned is only borrowed and dies when Update
    // drops the finished flight or the list is cleared.
    m_kLst_pkFlyInst.push_back(std::move(pInstance));
    return m_kLst_pkFlyInst.back().get();
}

void CFlyingManager::CreateIndexedFly(DWORD dwIndex, CActorInstance* pStartActor, CActorInstance* pEndActor)
{
    const auto it = m_kMap_dwIndexFlyData.find(dwIndex);
    if (it == m_kMap_dwIndexFlyData.end())
    {
        TraceError("CFlyingManager::CreateIndexedFly(dwIndex=%d) - Not registered index", int(dwIndex));
        return;
    }
    if (!pStartActor || !pEndActor)
        return;
    const D3DXVECTOR3 v3Start = pStartActor->GetPosition();
    const DWORD dwKey = it->second.dwDataKey;
    switch (it->second.byFlyType)
    {
    case INDEX_FLY_TYPE_NORMAL:
        // An object target, so the aiming point is read afresh from the actor each time it is
        // asked for.
        CreateFly(dwKey, v3Start, CFlyTarget(pEndActor), false);
        break;
    case INDEX_FLY_TYPE_FIRE_CRACKER:
    {
        // Turns the actor's facing by -90 degrees, wraps it, then adds up to 30 degrees either
        // way. A rotation of 30 gives 300 and so a heading between 270 and 330; a rotation of 200
        // gives 110.
        const float fAngle = D3DXToRadian(std::fmod(pStartActor->GetRotation() - 90.0f + 360.0f, 360.0f) +
                                          GetRandomFloat(-30.0f, 30.0f));
        const float fDistance = GetRandomFloat(2000.0f, 5000.0f);
        const float fHeight = GetRandomFloat(1000.0f, 2500.0f);
        // A fixed point in the air, with the end actor playing no part. With angle 0, distance
        // 3000 and height 1500 the target is (x + 3000, y, z + 1500); the launch 200 above the
        // actor leaves 1300 to climb.
        const D3DXVECTOR3 v3Target(v3Start.x + std::cos(fAngle) * fDistance, v3Start.y + std::sin(fAngle) * fDistance,
                                   v3Start.z + fHeight);
        CreateFly(dwKey, v3Start + D3DXVECTOR3(0.0f, 0.0f, 200.0f), CFlyTarget(v3Target), false);
        break;
    }
    case INDEX_FLY_TYPE_AUTO_FIRE:
        CreateFly(dwKey, v3Start + D3DXVECTOR3(0.0f, 0.0f, 100.0f), CFlyTarget(pEndActor), false);
        break;
    default:
        break;
    }
}

void CFlyingManager::Update()
{
    for (auto it = m_kLst_pkFlyInst.begin(); it != m_kLst_pkFlyInst.end();)
    {
        // Erasing runs the deleter, which gives the instance back to its pool, and yields the next
        // position. A list keeps its other iterators valid, so a flight launched during this walk
        // is appended and updated in the same pass.
        if ((*it)->Update(m_pMapManager))
            ++it;
        else
            it = m_kLst_pkFlyInst.erase(it);
    }
}

void CFlyingManager::Render()
{
    for (const auto& pInstance : m_kLst_pkFlyInst)
        pInstance->Render();
}

void CFlyingManager::DeleteAllInstances()
{
    m_kLst_pkFlyInst.clear();
}

void CFlyingManager::Destroy()
{
    // Flights go first because they were created on pointers into the data map cleared next.
    DeleteAllInstances();
    m_kMap_pkFlyData.clear();
    m_pMapManager = nullptr;
}

void CFlyingManager::ListSceneThings(TSceneThings& rThings) const
{
    for (const auto& c_rpInstance : m_kLst_pkFlyInst)
        c_rpInstance->ListSceneThings(rThings);
}
