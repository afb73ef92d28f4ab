// Loading a map and its sectors, the nine slots around the centre terrain and their tear-down.
#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/text/MultipleTextData.h"
#include "foundation/timer/Timer.h"
#include "world/area/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Loads a map's settings and the sectors around a position, and keeps the loaded terrains and
// areas in vectors that own them. AssignTerrainPtrs then points nine slots, three rows of three
// with the centre at 4, at the sectors around the centre; these slots own nothing. Loading carries
// on past damaged files, and the first serious reason is kept in m_strLoadDamage. Releasing the
// vectors also empties the slots, so no slot outlives its sector. The clock pointer here is a
// replaceable time source, and null selects GetRunningMSec.
DWORD (*s_pfnClock)() = nullptr;

// Linear search by sector coordinate, which keeps LoadTerrain and LoadArea from loading a sector
// twice.
template <typename T>
bool HasCoordinate(const std::vector<T*>& c_rVector, WORD wX, WORD wY)
{
    return std::any_of(c_rVector.begin(), c_rVector.end(),
                       [wX, wY](const T* c_p)
                       {
                           WORD x = 0, y = 0;
                           c_p->GetCoordinate(&x, &y);
                           return x == wX && y == wY;
                       });
}
} // namespace

// Passing null goes back to the default clock.
void CMapOutdoor::SetClock(DWORD (*pfnClock)())
{
    s_pfnClock = pfnClock;
}

DWORD CMapOutdoor::Now()
{
    return s_pfnClock ? s_pfnClock() : GetRunningMSec();
}

// Returns true even when something failed, so a caller has to look at m_strLoadDamage to learn
// whether the map is usable.
bool CMapOutdoor::Load(float x, float y, float z)
{
    CMapOutdoor::Destroy();
    m_bMissingEnvironmentLogged = false;
    // The slots were emptied, so the first update must load its block whatever centre came before.
    m_sCenterCoordX = m_sCenterCoordY = m_sOldCenterCoordX = m_sOldCenterCoordY = -1;

    // A map without its settings, or without the ground it is entered on, loads as a world that is black and flat
    // or missing: a person would walk in it with nothing to tell them why. What Load goes on past is noted, and the
    // map manager refuses such a map with the reason.
    m_strLoadDamage.clear();
    // While this is set, LoadTerrain records damage as well as logging it. It goes off right after
    // the first Update, so failures in sectors loaded later are just logged.
    m_isLoading = true;
    const std::string strSettingFileName = GetMapDataDirectory() + "\\Setting.txt";
    if (!LoadSetting(strSettingFileName.c_str()))
    {
        TraceError("CMapOutdoor::Load : LoadSetting(%s) Failed", strSettingFileName.c_str());
        // A reason already stored by LoadSetting is kept, as it may be more exact than this one.
        if (m_strLoadDamage.empty())
            m_strLoadDamage = strSettingFileName + " cannot be read as its settings";
    }
    if (!CMapOutdoorAccessor(*this).LoadMonsterAreaInfo())
        TraceError("CMapOutdoor::Load - LoadMonsterAreaInfo ERROR");

    CreatePatchIndexBuffers();
    BuildQuadTree();
    LoadWaterTexture();
    CreateCharacterShadowTexture();

    m_iLastViewerPatchX = m_iLastViewerPatchY = -1;
    // The forest is optional; without it the map loads with no lights set for trees.
    if (CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr())
        pForest->SetLights(GetD3DDevice());
    Update(x, y, z);
    m_isLoading = false;
    CTerrain* pCentre = nullptr;
    // Slot 4 is the centre. This general reason is used just when no earlier step has named a
    // particular file.
    if (m_strLoadDamage.empty() && !GetTerrainPointer(4, &pCentre))
        m_strLoadDamage = "no terrain lies at the position entered";
    // This also switches the cache off, so heights are computed afresh until the cache is enabled
    // again.
    ClearHeightCache();
    ResolveEnvironmentFileName();
    return true;
}

// Picks the environment file in three steps: the named file inside the map's folder if a pack
// holds it, the same name in the shared folder, or, with no name set, the last two characters of
// the map name. A map called "field_a1" gets "a1.tsenv"; a name shorter than two characters leaves
// just the folder.
void CMapOutdoor::ResolveEnvironmentFileName()
{
    const std::string strInMap = GetMapDataDirectory() + "\\" + m_envDataName;
    if (!m_envDataName.empty() && CVeskPackManager::InstancePtr() &&
        CVeskPackManager::Instance().IsExist(strInMap.c_str()))
    {
        m_strEnvironmentFileName = strInMap;
        return;
    }
    m_strEnvironmentFileName = "d:/quor work/environment/";
    if (!m_envDataName.empty())
        m_strEnvironmentFileName += m_envDataName;
    else if (GetName().size() >= 2)
        m_strEnvironmentFileName += GetName().substr(GetName().size() - 2) + ".tsenv";
}

// Never cut at 64 characters: a cut path names another file or none, so a map in a deep folder would load nothing.
std::string CMapOutdoor::SectorPath(WORD wX, WORD wY, const char* c_szFile) const
{
    char szSector[16];
    // Sector (4, 7) becomes "004007". The two parts stay distinct while y is below 1000, and even
    // the largest WORD pair needs eight digits, which fits the buffer. An empty file name yields
    // the folder with a trailing backslash, as LoadArea uses it.
    std::snprintf(szSector, sizeof(szSector), "%06u", unsigned(wX) * 1000u + unsigned(wY));
    return GetMapDataDirectory() + "\\" + szSector + "\\" + c_szFile;
}

// Returns false, with no terrain added, when the area property file is missing or malformed.
// Failures in the height, water, attribute, tile and shadow files are logged, and the terrain is
// added all the same. A sector already loaded counts as success.
bool CMapOutdoor::LoadTerrain(WORD wTerrainCoordX, WORD wTerrainCoordY, WORD, WORD)
{
    if (HasCoordinate(m_TerrainVector, wTerrainCoordX, wTerrainCoordY))
        return true;
    const DWORD dwStart = Now();

    const std::string strAreaProperty = SectorPath(wTerrainCoordX, wTerrainCoordY, "AreaProperty.txt");
    // While the map is entered: a sector the map leaves out has no terrain, but one whose file is there and cannot
    // be used is damage, and so is any failure of the sector the position lies in.
    const auto Fail = [&](const char* c_szLine, const char* c_szReason)
    {
        TraceError("%s", c_szLine);
        // The centre is compared as WORD because the sector coordinates are unsigned.
        const bool isCentre = wTerrainCoordX == WORD(m_sCenterCoordX) && wTerrainCoordY == WORD(m_sCenterCoordY);
        CVeskPackManager* pPacks = CVeskPackManager::InstancePtr();
        // Looks in the packs when their manager exists, otherwise on disk.
        const bool isThere = pPacks ? pPacks->IsExist(strAreaProperty.c_str()) : FileExists(strAreaProperty.c_str());
        if (m_isLoading && m_strLoadDamage.empty() && (isCentre || isThere))
            m_strLoadDamage = strAreaProperty + c_szReason;
        return false;
    };
    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(strAreaProperty.c_str(), stTokenVectorMap))
        return Fail("CMapOutdoor::LoadTerrain AreaProperty Read Error\n", " cannot be read");
    const auto itScriptType = stTokenVectorMap.find("scripttype");
    if (itScriptType == stTokenVectorMap.end())
        return Fail("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 1\n", " has no ScriptType");
    const auto itAreaName = stTokenVectorMap.find("areaname");
    if (itAreaName == stTokenVectorMap.end())
        return Fail("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 2\n", " has no AreaName");
    // A key with no value is as wrong as a wrong value.
    if (itScriptType->second.empty() || itScriptType->second[0] != "AreaProperty")
        return Fail("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 3\n", " is not an area property file");

    CTerrain* pTerrain = CTerrain::New();
    pTerrain->Clear();
    // The map has to be set before CopySettingFromMap, which takes no argument naming the map to
    // copy from.
    pTerrain->SetMapOutdoor(this);
    pTerrain->CopySettingFromMap();
    pTerrain->SetCoordinate(wTerrainCoordX, wTerrainCoordY);

    const int x = wTerrainCoordX, y = wTerrainCoordY;
    if (!pTerrain->LoadWaterMap(SectorPath(wTerrainCoordX, wTerrainCoordY, "water.wtr").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadWaterMap ERROR", x, y);
    const std::string strHeights = SectorPath(wTerrainCoordX, wTerrainCoordY, "height.raw");
    if (!pTerrain->LoadHeightMap(strHeights.c_str()))
    {
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadHeightMap ERROR", x, y);
        // Unreadable heights count as damage for any sector loaded on entry, not just the centre,
        // because the ground would be wrong there.
        if (m_isLoading && m_strLoadDamage.empty())
            m_strLoadDamage = strHeights + " cannot be read as the terrain's heights";
    }
    if (!pTerrain->LoadAttrMap(SectorPath(wTerrainCoordX, wTerrainCoordY, "attr.atr").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadAttrMap ERROR", x, y);
    if (!pTerrain->RAW_AllocateSplats(SectorPath(wTerrainCoordX, wTerrainCoordY, "tile.raw").c_str(), false))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) RAW_LoadTileMap ERROR", x, y);
    pTerrain->LoadShadowTexture(SectorPath(wTerrainCoordX, wTerrainCoordY, "shadowmap.dds").c_str());
    if (!pTerrain->LoadShadowMap(SectorPath(wTerrainCoordX, wTerrainCoordY, "shadowmap.raw").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadShadowMap ERROR", x, y);
    pTerrain->LoadMiniMapTexture(SectorPath(wTerrainCoordX, wTerrainCoordY, "minimap.dds").c_str());

    // A missing area name value is accepted and gives an empty name, unlike a missing ScriptType
    // value.
    pTerrain->SetName(itAreaName->second.empty() ? std::string() : itAreaName->second[0]);
    // Patches are built after the sector's data files are read, and the terrain is marked ready
    // last.
    pTerrain->BuildAllPatches();
    pTerrain->SetReady(true);

    Tracenf("CMapOutdoor::LoadTerrain %d\n", int(Now() - dwStart));
    // The vector now owns the terrain. It gets no slot until AssignTerrainPtrs runs.
    m_TerrainVector.push_back(pTerrain);
    return true;
}

// Unlike LoadTerrain it reports success even if the files fail: the area is logged, kept and not
// tried again while it stays in the vector.
bool CMapOutdoor::LoadArea(WORD wAreaCoordX, WORD wAreaCoordY, WORD, WORD)
{
    if (HasCoordinate(m_AreaVector, wAreaCoordX, wAreaCoordY))
        return true;
    CArea* pArea = CArea::New();
    pArea->SetMapOutDoor(this);
    pArea->SetCoordinate(wAreaCoordX, wAreaCoordY);
    if (!pArea->Load(SectorPath(wAreaCoordX, wAreaCoordY, "").c_str()))
        TraceError(" CMapOutdoor::LoadArea(%d, %d) LoadShadowMap ERROR", int(wAreaCoordX), int(wAreaCoordY));
    m_AreaVector.push_back(pArea);
    // Gives a newly loaded area the portal setting chosen earlier through EnablePortal.
    pArea->EnablePortal(m_bEnablePortal);
    return true;
}

// Rebuilds the nine slots from the loaded sectors around the centre. Sectors outside that block
// stay loaded but have no slot.
void CMapOutdoor::AssignTerrainPtrs()
{
    // Runs before the slots are emptied, so the hook still sees the previous block.
    OnPreAssignTerrainPtr();
    m_pTerrain.fill(nullptr);
    m_pArea.fill(nullptr);
    // A negative centre means none is set yet, and the slots stay empty.
    if (m_sCenterCoordX < 0 || m_sCenterCoordY < 0)
        return;

    const int cx = m_sCenterCoordX, cy = m_sCenterCoordY;
    // The block is cut at the map's edges, so a centre in a corner fills at most four slots.
    const int xmin = std::max(0, cx - 1), xmax = std::min(cx + 1, int(m_wTerrainCountX) - 1);
    const int ymin = std::max(0, cy - 1), ymax = std::min(cy + 1, int(m_wTerrainCountY) - 1);
    const auto Slot = [&](WORD wX, WORD wY) -> int
    {
        if (wX < xmin || wX > xmax || wY < ymin || wY > ymax)
            return -1;
        // Around centre (5, 5), sector (6, 4) gets (4 - 5) * 3 + (6 - 5) + 4 = 2, and the centre
        // itself gets 4.
        return (wY - cy) * 3 + (wX - cx) + 4;
    };
    for (CTerrain* pTerrain : m_TerrainVector)
    {
        WORD wX = 0, wY = 0;
        pTerrain->GetCoordinate(&wX, &wY);
        if (const int iSlot = Slot(wX, wY); iSlot >= 0)
            m_pTerrain[size_t(iSlot)] = pTerrain;
    }
    for (CArea* pArea : m_AreaVector)
    {
        WORD wX = 0, wY = 0;
        pArea->GetCoordinate(&wX, &wY);
        if (const int iSlot = Slot(wX, wY); iSlot >= 0)
            m_pArea[size_t(iSlot)] = pArea;
    }
}

// Deletes the terrains of both vectors, so a terrain may be in just one of them or it would be
// deleted twice. The slots are cleared because they point at the same objects.
void CMapOutdoor::ReleaseAllTerrains()
{
    for (CTerrain* pTerrain : m_TerrainVector)
        CTerrain::Delete(pTerrain);
    for (CTerrain* pTerrain : m_TerrainDeleteVector)
        CTerrain::Delete(pTerrain);
    m_TerrainVector.clear();
    m_TerrainDeleteVector.clear();
    m_pTerrain.fill(nullptr);
}

// The shadow receiver and blocker lists point into these areas, so DestroyDecorationsAndPasses has
// to clear them before this runs.
void CMapOutdoor::ReleaseAllAreas()
{
    for (CArea* pArea : m_AreaVector)
        CArea::Delete(pArea);
    for (CArea* pArea : m_AreaDeleteVector)
        CArea::Delete(pArea);
    m_AreaVector.clear();
    m_AreaDeleteVector.clear();
    m_pArea.fill(nullptr);
}

// Writes null and returns false for an empty slot as well as for a number past the last slot.
bool CMapOutdoor::GetAreaPointer(BYTE byAreaNum, CArea** ppArea) const
{
    *ppArea = byAreaNum < m_pArea.size() ? m_pArea[byAreaNum] : nullptr;
    return *ppArea != nullptr;
}

// Pure arithmetic on the centre: true means the sector lies within the block, not that it is
// loaded. Callers still have to ask GetTerrainPointer. On false the output is left untouched.
bool CMapOutdoor::GetTerrainNumFromCoord(WORD wCoordX, WORD wCoordY, BYTE* pbyTerrainNum) const
{
    const int dx = int(wCoordX) - m_sCenterCoordX, dy = int(wCoordY) - m_sCenterCoordY;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return false;
    *pbyTerrainNum = BYTE(dy * 3 + dx + 4);
    return true;
}

// Applies the flag at once to areas in the slots and remembers it for areas that LoadArea adds
// later.
void CMapOutdoor::EnablePortal(bool bFlag)
{
    m_bEnablePortal = bFlag;
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->EnablePortal(bFlag);
}
