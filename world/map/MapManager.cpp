/*
 * Owns the single map object and the environment records, and drives loading: Create makes the
 * map, then LoadMap names it, reads its type, loads its data, and files and applies its
 * environment before marking it ready. The map is held twice, by an owning base pointer and by an
 * unowned outdoor pointer to the same object, so both must change together. The current
 * environment may point into the registry, so records are updated in place, and emptying the
 * registry must go with dropping that pointer.
 */
#include "world/map/MapManager.h"

#include "foundation/log/Debug.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/TerrainPatch.h"

CMapManager::CMapManager() = default;

CMapManager::~CMapManager()
{
    Destroy();
    m_kVct_kMapInfo.clear();
    m_strAtlasInfoFileName.clear();
}

bool CMapManager::IsMapReady() const
{
    return m_pkMap && m_pkMap->IsReady();
}

bool CMapManager::IsSoftwareTilingEnable()
{
    return CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE;
}

void CMapManager::Create()
{
    // An existing map is only cleared, so a changed tiling reservation takes effect only after
    // Destroy and a new Create.
    if (m_pkMap)
    {
        ClearMap();
        return;
    }
    // Set before the map is made, so that its constructor can already see the chosen drawing path.
    CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = m_isSoftwareTilingEnableReserved;
    m_pkMap = CreateMap();
    // Null when an overriding CreateMap returns another kind of map, which is why users of this
    // pointer check it.
    m_pkMapOutdoor = dynamic_cast<CMapOutdoor*>(m_pkMap.get());
}

std::unique_ptr<CMapBase> CMapManager::CreateMap()
{
    return std::make_unique<CMapOutdoor>();
}

void CMapManager::ClearMap()
{
    if (m_pkMap)
        m_pkMap->Clear();
}

void CMapManager::Destroy()
{
    DestroyEnvironmentDataMap();
    // The records just went; a later map must not reach them through the current pointer.
    mc_pcurEnvironmentData = nullptr;
    if (m_pkMap)
    {
        m_pkMap->Clear();
        m_pkMap.reset();
    }
    m_pkMapOutdoor = nullptr;
}

bool CMapManager::LoadMap(const std::string& c_rstrMapName, float x, float y, float z)
{
    m_strLoadFailure.clear();
    if (!m_pkMap)
    {
        TraceError("CMapManager::LoadMap(%s) - map not created", c_rstrMapName.c_str());
        m_strLoadFailure = "no map object was made";
        return false;
    }

    // Queries that ask IsMapReady answer their defaults from here on, and a failed load leaves the
    // map unready.
    m_pkMap->SetReady(false);
    m_pkMap->SetName(c_rstrMapName);
    // The type decides; a property file that cannot be read leaves the type of the last map.
    const bool isPropertyRead = m_pkMap->LoadProperty();
    const auto Fail = [&](const std::string& c_rstrReason)
    {
        // When the property file could not be read, it is named as the cause in place of the later
        // symptom.
        m_strLoadFailure =
            isPropertyRead ? c_rstrReason : c_rstrMapName + "\\MapProperty.txt cannot be read as its property file";
        return false;
    };

    switch (m_pkMap->GetType())
    {
    case CMapBase::MAPTYPE_INDOOR:
        TraceError("CMapManager::LoadMap() Indoor Map Load Failed");
        return Fail("indoor maps are not loaded");
    case CMapBase::MAPTYPE_OUTDOOR:
        if (!m_pkMap->Load(x, y, z))
        {
            TraceError("CMapManager::LoadMap() Outdoor Map Load Failed");
            return Fail("its outdoor data cannot be loaded");
        }
        // Load can return true and still report damage; a non-empty text counts as failure and
        // becomes the reason.
        if (m_pkMapOutdoor && !m_pkMapOutdoor->GetLoadDamage().empty())
        {
            TraceError("CMapManager::LoadMap() Outdoor Map Load Failed");
            return Fail(m_pkMapOutdoor->GetLoadDamage());
        }
        if (m_pkMapOutdoor)
            RegisterEnvironmentData(0, m_pkMapOutdoor->GetEnvironmentFileName().c_str());
        ResetEnvironmentDataByIndex(0);
        m_pkMap->SetReady(true);
        return true;
    default:
        TraceError("CMapManager::LoadMap() Invalid Map Type");
        return Fail("its map type is not Outdoor");
    }
}

bool CMapManager::RegisterEnvironmentData(DWORD dwIndex, const char* c_szFileName)
{
    // Loaded into a fresh record, so a file that fails halfway cannot spoil one already filed
    // under the index.
    auto pEnvironmentData = std::make_unique<SEnvironmentData>();
    Environment_Init(*pEnvironmentData);
    if (!Environment_Load(*pEnvironmentData, c_szFileName))
        return false;

    auto it = m_EnvironmentDataMap.find(dwIndex);
    if (it == m_EnvironmentDataMap.end())
    {
        m_EnvironmentDataMap.emplace(dwIndex, std::move(pEnvironmentData));
        return true;
    }
    // The filed record may be the current one (here and in the map): it takes the new values in place so no
    // pointer to it is left dangling.
    *it->second = std::move(*pEnvironmentData);
    return true;
}

bool CMapManager::GetEnvironmentData(DWORD dwIndex, const SEnvironmentData** c_ppEnvironmentData) const
{
    const auto it = m_EnvironmentDataMap.find(dwIndex);
    *c_ppEnvironmentData = it == m_EnvironmentDataMap.end() ? nullptr : it->second.get();
    return *c_ppEnvironmentData != nullptr;
}

bool CMapManager::TakeEnvironmentData(const SEnvironmentData* c_pEnvironmentData)
{
    if (!m_pkMap)
        return false;
    if (!c_pEnvironmentData)
    {
        TraceError("null environment data");
        return false;
    }
    mc_pcurEnvironmentData = c_pEnvironmentData;
    return true;
}

void CMapManager::SetEnvironmentData(const SEnvironmentData* c_pEnvironmentData)
{
    // The map is dereferenced only after the helper has confirmed that it exists.
    if (TakeEnvironmentData(c_pEnvironmentData))
        m_pkMap->SetEnvironmentData(c_pEnvironmentData);
}

void CMapManager::ResetEnvironmentData(const SEnvironmentData* c_pEnvironmentData)
{
    if (TakeEnvironmentData(c_pEnvironmentData))
        m_pkMap->ResetEnvironmentData(c_pEnvironmentData);
}

void CMapManager::ResetEnvironmentDataByIndex(DWORD dwIndex)
{
    // An unknown index changes nothing: the manager and the map keep the environment they have.
    const SEnvironmentData* c_pEnvironmentData = nullptr;
    if (GetEnvironmentData(dwIndex, &c_pEnvironmentData))
        ResetEnvironmentData(c_pEnvironmentData);
}

void CMapManager::DestroyEnvironmentDataMap()
{
    m_EnvironmentDataMap.clear();
}
