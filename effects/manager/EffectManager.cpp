/*
 * Registers effect scripts and runs the effects made from them. Effect data is loaded once per
 * key, the checksum of the normalised file name, and shared by the instances bound to it. Created
 * effects live in a map by index: Update advances them and deletes the dead, Render draws them
 * grouped by data, and UpdateSound steps their sounds. The position, matrix and visibility setters
 * act on one selected instance, so selecting has to come first. Instances hold pointers into the
 * data and must be deleted before it.
 */
#include "effects/manager/EffectManager.h"

#include "effects/data/EffectData.h"
#include "effects/instance/EffectInstance.h"
#include "effects/light/LightData.h"
#include "effects/light/LightInstance.h"
#include "effects/mesh/EffectMeshInstance.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/particle/ParticleSystemData.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "graphics/state/StateManager.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
constexpr float c_fDegreeToRadian = 0.017453292f;
} // namespace

CEffectManager::~CEffectManager()
{
    Destroy();
}

DWORD CEffectManager::GetEffectKey(const char* c_szFileName)
{
    std::string strName;
    // Spellings that normalise to the same path share one key, so lookups by name have to go
    // through here. A null name counts as an empty one.
    NormalizePath(c_szFileName ? c_szFileName : "", &strName);
    return GetCaseCRC32(strName);
}

bool CEffectManager::RegisterEffect(const char* c_szFileName, bool isNeedCache)
{
    // An effect already registered returns at once, so asking for a cached instance then has no
    // effect.
    const DWORD dwKey = GetEffectKey(c_szFileName);
    if (m_kEftDataMap.count(dwKey))
        return true;

    CEffectData* pData = CEffectData::New();
    if (!pData->LoadScript(c_szFileName ? c_szFileName : ""))
    {
        TraceError("CEffectManager::RegisterEffect - LoadScript(%s) Error", c_szFileName ? c_szFileName : "");
        CEffectData::Delete(pData);
        return false;
    }
    // Stored only after a successful load, so a failed script can be registered again later.
    m_kEftDataMap[dwKey] = pData;

    // The cached instance stays outside the instance map, so Update, Render and UpdateSound pass
    // it by; it is kept until Destroy.
    if (isNeedCache && !m_kEftCacheMap.count(dwKey))
    {
        CEffectInstance* pInstance = CEffectInstance::New();
        pInstance->SetEffectDataPointer(pData);
        m_kEftCacheMap[dwKey] = pInstance;
    }
    return true;
}

bool CEffectManager::RegisterEffectWithCRC(const char* c_szFileName, DWORD* pdwRetCRC, bool isNeedCache)
{
    // The key is written before loading and so is set even when registration fails.
    if (pdwRetCRC)
        *pdwRetCRC = GetEffectKey(c_szFileName);
    return RegisterEffect(c_szFileName, isNeedCache);
}

bool CEffectManager::GetEffectData(DWORD dwID, CEffectData** ppEffect) const
{
    const auto it = m_kEftDataMap.find(dwID);
    if (it == m_kEftDataMap.end())
        return false;
    *ppEffect = it->second;
    return true;
}

void CEffectManager::ChangeEffectTextures(DWORD dwID, const std::vector<std::string>& c_rTextureNames)
{
    CEffectData* pData = nullptr;
    if (!GetEffectData(dwID, &pData))
    {
        Tracef("CEffectManager::CreateEffectInstance - NO DATA :%d\n", int(dwID));
        return;
    }
    // Names pair with particle elements by position and the shorter list decides: three names on
    // two elements change the first two. The change is made in the shared data, not in a single
    // instance.
    for (DWORD i = 0; i < c_rTextureNames.size() && i < pData->GetParticleCount(); ++i)
        pData->GetParticlePointer(i)->ChangeTexture(c_rTextureNames[i].c_str());
}

DWORD CEffectManager::GetEmptyIndex()
{
    // Starts from a running counter, going back to 1 past the limit, and steps over indices in
    // use. With the counter at 7 and effects 7 and 8 live, it returns 9 and leaves the counter at
    // 8.
    DWORD dwIndex = ms_dwIndexCounter > MAX_INDEX ? 1 : ms_dwIndexCounter;
    ms_dwIndexCounter = dwIndex + 1;
    while (m_kEftInstMap.count(dwIndex))
        ++dwIndex;
    return dwIndex;
}

void CEffectManager::CreateEffectInstance(DWORD dwInstanceIndex, DWORD dwID)
{
    if (!dwID)
        return;
    CEffectData* pData = nullptr;
    if (!GetEffectData(dwID, &pData))
    {
        Tracef("CEffectManager::CreateEffectInstance - NO DATA :%d\n", int(dwID));
        return;
    }
    // A caller that reuses a live index replaces that instance rather than losing it.
    DestroyEffectInstance(dwInstanceIndex);
    CEffectInstance* pInstance = CEffectInstance::New();
    pInstance->SetEffectDataPointer(pData);
    m_kEftInstMap[dwInstanceIndex] = pInstance;
}

DWORD CEffectManager::CreateEffect(DWORD dwID, const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Rotation)
{
    const DWORD dwIndex = GetEmptyIndex();
    CreateEffectInstance(dwIndex, dwID);
    // Without data for the key nothing was created, so this clears the selection and the matrix
    // below goes nowhere. The index is still returned, and IsAliveEffect is false for it. On
    // success the new effect stays selected.
    SelectEffectInstance(dwIndex);

    D3DXMATRIX mat;
    // The angles are in degrees and go in as yaw, pitch and roll: x turns about the Y axis, y
    // about the X axis and z about the Z axis. An angle of 90 becomes about 1.5708.
    D3DXMatrixRotationYawPitchRoll(&mat, c_rv3Rotation.x * c_fDegreeToRadian, c_rv3Rotation.y * c_fDegreeToRadian,
                                   c_rv3Rotation.z * c_fDegreeToRadian);
    // The position goes in the fourth row, where Direct3D matrices keep their translation.
    mat._41 = c_rv3Position.x;
    mat._42 = c_rv3Position.y;
    mat._43 = c_rv3Position.z;
    SetEffectInstanceGlobalMatrix(mat);
    return dwIndex;
}

DWORD CEffectManager::CreateEffectByName(const char* c_szFileName, const D3DXVECTOR3& c_rv3Position,
                                         const D3DXVECTOR3& c_rv3Rotation)
{
    return CreateEffect(GetEffectKey(c_szFileName), c_rv3Position, c_rv3Rotation);
}

void CEffectManager::Forget(const CEffectInstance* pInstance)
{
    // Called before an instance from the map is deleted, so the selection is not left pointing at
    // an object returned to the pool.
    if (m_pSelectedEffectInstance == pInstance)
        m_pSelectedEffectInstance = nullptr;
}

bool CEffectManager::DestroyEffectInstance(DWORD dwInstanceIndex)
{
    const auto it = m_kEftInstMap.find(dwInstanceIndex);
    if (it == m_kEftInstMap.end())
        return false;
    CEffectInstance* pInstance = it->second;
    m_kEftInstMap.erase(it);
    Forget(pInstance);
    CEffectInstance::Delete(pInstance);
    return true;
}

void CEffectManager::DeleteAllInstances()
{
    for (auto& [dwIndex, pInstance] : m_kEftInstMap)
    {
        Forget(pInstance);
        CEffectInstance::Delete(pInstance);
    }
    // The map holds stale pointers during the loop above, so it is emptied before anything can
    // look them up.
    m_kEftInstMap.clear();
}

CEffectInstance* CEffectManager::GetInstance(DWORD dwInstanceIndex) const
{
    const auto it = m_kEftInstMap.find(dwInstanceIndex);
    return it == m_kEftInstMap.end() ? nullptr : it->second;
}

bool CEffectManager::IsAliveEffect(DWORD dwInstanceIndex) const
{
    const CEffectInstance* pInstance = GetInstance(dwInstanceIndex);
    return pInstance && pInstance->IsAlive();
}

void CEffectManager::DeactivateEffectInstance(DWORD dwInstanceIndex)
{
    // The effect stays in the map and its elements wind down; Update removes it once none is
    // alive.
    if (CEffectInstance* pInstance = GetInstance(dwInstanceIndex))
        pInstance->DeactivateElements();
}

bool CEffectManager::SelectEffectInstance(DWORD dwInstanceIndex)
{
    // An unknown index clears the earlier selection, after which the setters below do nothing.
    m_pSelectedEffectInstance = GetInstance(dwInstanceIndex);
    return m_pSelectedEffectInstance != nullptr;
}

void CEffectManager::SetEffectInstanceGlobalMatrix(const D3DXMATRIX& c_rmatGlobal)
{
    if (m_pSelectedEffectInstance)
        m_pSelectedEffectInstance->SetGlobalMatrix(c_rmatGlobal);
}

void CEffectManager::SetEffectInstancePosition(const D3DXVECTOR3& c_rv3Position)
{
    if (m_pSelectedEffectInstance)
        m_pSelectedEffectInstance->SetPositionVector(c_rv3Position);
}

void CEffectManager::ShowEffect()
{
    if (m_pSelectedEffectInstance)
        m_pSelectedEffectInstance->Show();
}

void CEffectManager::HideEffect()
{
    if (m_pSelectedEffectInstance)
        m_pSelectedEffectInstance->Hide();
}

void CEffectManager::CreateEffectInstanceByCRC(DWORD dwID, CEffectInstance** ppEffectInstance)
{
    CEffectData* pData = nullptr;
    if (!GetEffectData(dwID, &pData))
    {
        Tracef("CEffectManager::CreateEffectInstance - NO DATA :%d\n", int(dwID));
        return;
    }
    // This instance never enters the map, so the caller has to update and draw it and give it back
    // through DeleteEffectInstance. When the key is unknown, the output pointer is left untouched.
    CEffectInstance* pInstance = CEffectInstance::New();
    pInstance->SetEffectDataPointer(pData);
    *ppEffectInstance = pInstance;
}

bool CEffectManager::DeleteEffectInstance(CEffectInstance* pInstance)
{
    if (!pInstance)
        return false;
    // Leaves the map and the selection alone, so it suits instances from
    // CreateEffectInstanceByCRC; those with an index go through DestroyEffectInstance.
    CEffectInstance::Delete(pInstance);
    return true;
}

void CEffectManager::Update()
{
    for (auto it = m_kEftInstMap.begin(); it != m_kEftInstMap.end();)
    {
        CEffectInstance* pInstance = it->second;
        pInstance->Update();
        if (pInstance->IsAlive())
        {
            ++it;
            continue;
        }
        // Erasing returns the next entry, which keeps the loop valid. An effect is removed in the
        // same pass in which its update reports it dead.
        it = m_kEftInstMap.erase(it);
        Forget(pInstance);
        CEffectInstance::Delete(pInstance);
    }
}

void CEffectManager::Render()
{
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
    {
        // Clears the first two texture stages so that textures from earlier drawing do not carry
        // over into the effects.
        pStateManager->SetTexture(0, nullptr);
        pStateManager->SetTexture(1, nullptr);
    }
    m_kVct_pkEftInstSort.clear();
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
        m_kVct_pkEftInstSort.push_back(pInstance);
    // Sorting by data address draws instances of the same effect one after another; it is not a
    // depth order. The stable sort keeps map order within a group, and std::less gives a defined
    // order for unrelated pointers, which a plain < does not promise.
    std::stable_sort(m_kVct_pkEftInstSort.begin(), m_kVct_pkEftInstSort.end(),
                     [](const CEffectInstance* a, const CEffectInstance* b)
                     { return std::less<const CEffectData*>()(a->GetEffectDataPointer(), b->GetEffectDataPointer()); });
    for (CEffectInstance* pInstance : m_kVct_pkEftInstSort)
        pInstance->Render();
}

void CEffectManager::UpdateSound()
{
    // Each call moves every indexed effect on by one sound frame, so it has to run at the sound
    // clock's rate, whatever the drawing rate is.
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
        pInstance->UpdateSound();
}

void CEffectManager::GetInfo(std::string* pstInfo) const
{
    if (!pstInfo)
        return;
    char szInfo[256];
    std::snprintf(szInfo, sizeof(szInfo),
                  "Effect: Inst - ED %d, EI %d Pool - PSI %d, MI %d, LI %d, PI %d, EI %d, ED %d, PSD %d, EM %d, LD %d",
                  int(m_kEftDataMap.size()), int(m_kEftInstMap.size()), int(CParticleSystemInstance::GetPoolCapacity()),
                  int(CEffectMeshInstance::GetPoolCapacity()), int(CLightInstance::GetPoolCapacity()),
                  int(CParticleInstance::GetPoolCapacity()), int(CEffectInstance::GetPoolCapacity()),
                  int(CEffectData::GetPoolCapacity()), int(CEffectData::GetParticlePoolCapacity()),
                  int(CEffectData::GetMeshPoolCapacity()), int(CEffectData::GetLightPoolCapacity()));
    // The text is added to what the string already holds; snprintf cuts it at 255 characters.
    pstInfo->append(szInfo);
}

void CEffectManager::Destroy()
{
    // Running and cached instances go before the data because they still point into it. The maps
    // end up empty, so the destructor can call this again after an explicit Destroy.
    DeleteAllInstances();
    for (auto& [dwKey, pInstance] : m_kEftCacheMap)
        CEffectInstance::Delete(pInstance);
    m_kEftCacheMap.clear();
    for (auto& [dwKey, pData] : m_kEftDataMap)
        CEffectData::Delete(pData);
    m_kEftDataMap.clear();
    m_pSelectedEffectInstance = nullptr;
}
