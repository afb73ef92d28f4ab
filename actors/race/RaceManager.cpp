/*
 * Finds and owns race data, loading a race's scripts the first time its number is asked for.
 * GetRaceDataPointer looks in the map; on a miss RegisterRacePath turns the registered name into a
 * folder, loads the shape script and motion list there, and the result is filed for later calls. A
 * race's name must therefore be registered before its first lookup. A race filed by CreateRace is
 * found in the map like a loaded one, so its folder is not read. The selection points into the
 * same map.
 */
#include "actors/race/RaceManager.h"

#include "actors/race/RaceMotionList.h"
#include "foundation/log/Debug.h"

namespace
{
const char* const c_szMonster = "d:/quor work/monster/";
const char* const c_szMonster2 = "d:/quor work/monster2/";
const char* const c_szNpc = "d:/quor work/npc/";
const char* const c_szNpc2 = "d:/quor work/npc2/";
const char* const c_szGuild = "d:/quor work/guild/";

using TRaceFolders = CRaceManager::TRaceFolders;
// The lists hold the same five roots in different orders, so a race kept under an unexpected root
// is still found, after a logged error for each root tried before it.
const TRaceFolders c_kGuildFirst{c_szGuild, c_szNpc, c_szNpc2, c_szMonster, c_szMonster2};
const TRaceFolders c_kNpcFirst{c_szNpc, c_szNpc2, c_szMonster, c_szMonster2, c_szGuild};
const TRaceFolders c_kNpc2First{c_szNpc2, c_szNpc, c_szMonster, c_szMonster2, c_szGuild};
const TRaceFolders c_kMonster2First{c_szMonster2, c_szMonster, c_szNpc, c_szNpc2, c_szGuild};
const TRaceFolders c_kMonsterFirst{c_szMonster, c_szMonster2, c_szNpc, c_szNpc2, c_szGuild};

// Pairs a test on the race number with the search order it selects. The tests overlap, so row
// order matters: 14500 also passes the test for 9001 to 29999, and 8507 the one for 8001 to 9000,
// yet both must meet their narrower row first.
struct SFolderRule
{
    bool (*pfnMatches)(DWORD dwRace);
    const TRaceFolders* pFolders;
};

// Tried top to bottom; the last row takes every number the others leave.
const SFolderRule c_akFolderRules[] = {
    {[](DWORD r) { return (r >= 14000 && r <= 14999) || r == 20043; }, &c_kGuildFirst},
    {[](DWORD r) { return r > 9000 && r < 30000; }, &c_kNpcFirst},
    {[](DWORD r) { return r >= 30000; }, &c_kNpc2First},
    {[](DWORD r) { return r == 8507 || r == 8510; }, &c_kMonster2First},
    {[](DWORD r) { return r >= 8001 && r <= 9000; }, &c_kMonsterFirst},
    {[](DWORD r) { return r >= 2001 && r <= 8000; }, &c_kMonster2First},
    {[](DWORD r) { return r >= 1400 && r <= 1700; }, &c_kMonster2First},
    {[](DWORD r) { return r <= 1399 || (r >= 1701 && r <= 2000); }, &c_kMonsterFirst},
};
} // namespace

const CRaceManager::TRaceFolders& CRaceManager::GetRaceFolders(DWORD dwRaceIndex)
{
    for (const SFolderRule& c_rRule : c_akFolderRules)
    {
        if (c_rRule.pfnMatches(dwRaceIndex))
            return *c_rRule.pFolders;
    }
    return c_kMonsterFirst;
}

CRaceManager::CRaceManager() = default;

CRaceManager::~CRaceManager()
{
    Destroy();
}

// Files a new race with only its number set here; no script is read. A number already filed keeps
// its record, so pointers to it stay valid.
void CRaceManager::CreateRace(DWORD dwRaceIndex)
{
    if (m_RaceDataMap.count(dwRaceIndex))
    {
        TraceError("RaceManager::CreateRace : Race %u already created", dwRaceIndex);
        return;
    }
    TRaceDataPtr pRaceData(CRaceData::New());
    pRaceData->SetRace(dwRaceIndex);
    m_RaceDataMap.emplace(dwRaceIndex, std::move(pRaceData));
    Tracenf("CRaceManager::CreateRace(dwRaceIndex=%d)", int(dwRaceIndex));
}

void CRaceManager::SelectRace(DWORD dwRaceIndex)
{
    const auto it = m_RaceDataMap.find(dwRaceIndex);
    if (it != m_RaceDataMap.end())
        m_pSelectedRaceData = it->second.get();
}

// The first name registered for a number stays, because emplace ignores a key already present. A
// null name is stored as empty, which RegisterRacePath treats like no name.
void CRaceManager::RegisterRaceName(DWORD dwRaceIndex, const char* c_szName)
{
    m_kMap_dwRaceKey_stRaceName.emplace(dwRaceIndex, c_szName ? c_szName : "");
}

void CRaceManager::RegisterRaceSrcName(const char* c_szName, const char* c_szSrcName)
{
    m_kMap_stRaceName_stSrcName.emplace(c_szName ? c_szName : "", c_szSrcName ? c_szSrcName : "");
}

void CRaceManager::SetPathName(const char* c_szPathName)
{
    m_strPathName = c_szPathName ? c_szPathName : "";
}

const char* CRaceManager::GetFullPathFileName(const char* c_szFileName)
{
    const std::string_view name = c_szFileName ? c_szFileName : "";
    if (!name.empty() && name.front() == '.')
        m_strFullPathFileName = name;
    else
        m_strFullPathFileName = m_strPathName + std::string(name);
    return m_strFullPathFileName.c_str();
}

// On failure *ppRaceData is left untouched and nothing is filed, so the next call for that number
// tries to load again.
bool CRaceManager::GetRaceDataPointer(DWORD dwRaceIndex, CRaceData** ppRaceData)
{
    auto it = m_RaceDataMap.find(dwRaceIndex);
    if (it == m_RaceDataMap.end())
    {
        CRaceData* pRaceData = RegisterRacePath(dwRaceIndex);
        if (!pRaceData)
        {
            TraceError("CRaceManager::GetRaceDataPointer: cannot load data by dwRaceIndex %lu",
                       (unsigned long)dwRaceIndex);
            return false;
        }
        it = m_RaceDataMap.emplace(dwRaceIndex, TRaceDataPtr(pRaceData)).first;
    }
    *ppRaceData = it->second.get();
    return true;
}

CRaceData* CRaceManager::RegisterRacePath(DWORD dwRaceIndex)
{
    const auto itName = m_kMap_dwRaceKey_stRaceName.find(dwRaceIndex);
    if (itName == m_kMap_dwRaceKey_stRaceName.end() || itName->second.empty())
        return nullptr;
    const std::string& c_rstrName = itName->second;
    // After '#' the name is itself the folder: "#npc/smith/" loads from "npc/smith/", bypassing
    // the folder table and the source names.
    if (c_rstrName.front() == '#')
        return RegisterRaceFolder(dwRaceIndex, c_rstrName.substr(1));
    return RegisterRaceFromFolders(dwRaceIndex, c_rstrName);
}

CRaceData* CRaceManager::RegisterRaceFolder(DWORD dwRaceIndex, const std::string& c_rstrFolder)
{
    // The folder carries its own separator; its list is always "motlist.txt", whatever the shape script says.
    const std::string strShapeFileName = c_rstrFolder + "shape.tsm";
    const std::string strMotionListFileName = c_rstrFolder + "motlist.txt";

    TRaceDataPtr pRaceData(CRaceData::New());
    pRaceData->SetRace(dwRaceIndex);
    if (!pRaceData->LoadRaceData(strShapeFileName.c_str()))
    {
        TraceError("CRaceManager::RegisterRacePath(race=%u).LoadRaceData(%s)", dwRaceIndex, strShapeFileName.c_str());
        return nullptr;
    }
    // An unreadable motion list does not fail the race; it is returned without listed motions.
    LoadRaceMotionList(pRaceData.get(), c_rstrFolder, strMotionListFileName);
    return pRaceData.release();
}

CRaceData* CRaceManager::RegisterRaceFromFolders(DWORD dwRaceIndex, const std::string& c_rstrName)
{
    const auto itSrc = m_kMap_stRaceName_stSrcName.find(c_rstrName);
    // The source name replaces the folder only, not the script's name: race 2500 named "wolf" with
    // source "dog" is first tried as "dog/wolf.tsm" under the monster2 root.
    const std::string& c_rstrSrcName = itSrc == m_kMap_stRaceName_stSrcName.end() ? c_rstrName : itSrc->second;
    const TRaceFolders& c_rFolders = GetRaceFolders(dwRaceIndex);

    for (size_t i = 0; i < c_rFolders.size(); ++i)
    {
        // Every folder starts from an empty race: a script that failed half-way leaves nothing behind.
        TRaceDataPtr pRaceData(CRaceData::New());
        pRaceData->SetRace(dwRaceIndex);

        const std::string strPath = std::string(c_rFolders[i]) + c_rstrSrcName + "/";
        const std::string strShapeFileName = strPath + c_rstrName + ".tsm";
        if (pRaceData->LoadRaceData(strShapeFileName.c_str()))
        {
            // The list's name is asked for only after the shape script has loaded, since that
            // script can set it.
            LoadRaceMotionList(pRaceData.get(), strPath, strPath + pRaceData->GetMotionListFileName());
            return pRaceData.release();
        }
        if (i + 1 < c_rFolders.size())
            TraceError("CRaceManager::RegisterRacePath : RACE[%u] LOAD TSMFILE[%s] ERROR. Will Find Another Path.",
                       dwRaceIndex, strShapeFileName.c_str());
        else
            TraceError("CRaceManager::RegisterRacePath : RACE[%u] LOAD TSMFILE[%s] ERROR", dwRaceIndex,
                       strShapeFileName.c_str());
    }
    return nullptr;
}

void CRaceManager::Destroy()
{
    // The selection goes first because it points at a record the map owns. Pointers given out by
    // GetRaceDataPointer end here too.
    m_pSelectedRaceData = nullptr;
    m_RaceDataMap.clear();
}
