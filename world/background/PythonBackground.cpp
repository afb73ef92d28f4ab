/*
 * Runs the game's outdoor background: it finds the map under a global position, loads it, updates
 * it per frame and passes shadow, view distance and visibility settings on to the current map
 * object. The constructor reads the atlas that Warp searches, and Initialize sets up the property
 * data, the map manager and the snow before a map is entered. Warp then sets the base that
 * converts between global and local positions and empties the portal and target records of the
 * previous map. Update works from those records: it moves marks that follow characters, places
 * marks that waited for terrain and switches portals when the set around the viewer changes.
 */
#include "world/background/PythonBackground.h"

#include "foundation/base/Path.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/state/StateManager.h"
#include "platform/window/Window.h"
#include "world/background/BackgroundMiniMap.h"
#include "world/map/MapOutdoor.h"
#include "world/property/PropertyLoader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

CPythonBackground::CPythonBackground()
{
    // Every set starts from the same far clip, so selecting a number that was not configured yet
    // still gives usable fog and sky box values.
    for (SViewDistanceSet& rkSet : m_ViewDistanceSet)
        rkSet = SViewDistanceSet::FromFarClip(c_fDefaultFarClip);

    // The file name has to be set before LoadAtlasInfo, which takes no path of its own.
    SetAtlasInfoFileName(std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt");
    LoadAtlasInfo();
}

CPythonBackground::~CPythonBackground()
{
    Tracen("CPythonBackground Clear");
    m_kSet_iShowingPortalID.clear();
    m_kSet_strDungeonMapName.clear();
    m_kMap_dwTargetID_dwChrID.clear();
    m_kMap_dwID_kReserveTarget.clear();
    m_SnowEnvironment.Destroy();
}

// Fills the property manager from one of two sources. A loose folder is used when a pack manager
// exists, its search mode is zero and the folder is found; in every other case, including a
// missing pack manager, the property pack is opened.
void CPythonBackground::CreateProperty()
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    const bool isDiskFirst = pPackManager && !pPackManager->GetSearchMode();
    // The folder's name differs in case between data sets, which this file system tells apart.
    const char* c_szFolder = nullptr;
    // With an error_code, is_directory reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code ec;
    if (isDiskFirst)
    {
        if (std::filesystem::is_directory("property", ec))
            c_szFolder = "property";
        else if (std::filesystem::is_directory("Property", ec))
            c_szFolder = "Property";
    }

    CPropertyManager& rkPropertyManager = GetPropertyManager();
    if (c_szFolder)
    {
        // Called without a pack name here, since the loader supplies the properties from the
        // folder; the manager must be initialized before the loader fills it.
        rkPropertyManager.Initialize();
        CPropertyLoader kLoader;
        kLoader.SetPropertyManager(&rkPropertyManager);
        kLoader.Create("*.*", c_szFolder);
    }
    else
    {
        rkPropertyManager.Initialize("pack/property");
    }
}

bool CPythonBackground::Initialize()
{
    // Properties outlive the map manager: Destroy leaves this flag set, so a later Initialize does
    // not load them a second time.
    if (!ms_bPropertyCreated)
    {
        CreateProperty();
        ms_bPropertyCreated = true;
    }
    CMapManager::Create();
    // A fresh map object starts without shadows: the level handed on next applies to it, even the one stored. Applied
    // only on a change, it would leave every map after the first (a warp, a return from the character select)
    // without shadows until the level itself changed.
    m_isShadowLevelApplied = false;
    // The result reflects the snow alone; the earlier steps do not report through it.
    return m_SnowEnvironment.Create();
}

void CPythonBackground::Destroy()
{
    CMapManager::Destroy();
    m_SnowEnvironment.Destroy();
    m_bVisibleGuildArea = false;
}

// Per frame.

void CPythonBackground::Update(float fx, float fy, float fz)
{
    if (!IsMapReady())
        return;

    UpdateMap(fx, fy, fz);
    UpdateAroundAmbience(fx, fy, fz);
    // The scene's y axis runs opposite to the map's, so y is negated: a viewer at map y 300 is at
    // scene y -300. The portal ray and the character marks below make the same change.
    m_SnowEnvironment.SetCenterPosition(D3DXVECTOR3(fx, -fy, fz));

    if (m_pkMapOutdoor->IsEnablePortal())
        UpdatePortals(fx, fy, fz);

    if (IBackgroundCharacterManager* pCharacters = IBackgroundCharacterManager::InstancePtr())
    {
        // The mark is placed again each frame at the character's current position. A character
        // that is absent is skipped but its entry stays, so the mark resumes following if the
        // character comes back.
        for (const auto& [dwID, dwVID] : m_kMap_dwTargetID_dwChrID)
        {
            CInstanceBase* pInstance = pCharacters->GetInstancePtr(dwVID);
            if (!pInstance)
                continue;
            TPixelPosition kPosition(0.0f, 0.0f, 0.0f);
            pCharacters->GetPixelPosition(pInstance, &kPosition);
            PlaceTargetEffect(dwID, kPosition.x, -kPosition.y, kPosition.z);
        }
    }

    // The iterator advances by hand because erase already returns the next element; an entry
    // leaves the map as soon as its mark has been placed.
    for (auto it = m_kMap_dwID_kReserveTarget.begin(); it != m_kMap_dwID_kReserveTarget.end();)
    {
        const auto [lx, ly] = it->second;
        const float fHeight = m_pkMapOutdoor->GetHeight(float(lx), float(ly));
        // Zero: the terrain there is not loaded yet.
        if (fHeight == 0.0f)
        {
            ++it;
            continue;
        }
        PlaceTargetEffect(it->first, float(lx), float(ly), fHeight);
        it = m_kMap_dwID_kReserveTarget.erase(it);
    }
}

namespace
{
// Gathers the portal ids of the objects a ray passes, up to the first unused slot of each.
struct FGetPortalID
{
    CPythonBackground::TPortalIDSet m_kSet_iPortalID;

    void operator()(CGraphicObjectInstance* pObject)
    {
        if (!pObject)
            return;
        for (UINT i = 0; i < CGraphicObjectInstance::PORTAL_ID_MAX_NUM; ++i)
        {
            const BYTE byID = pObject->GetPortal(i);
            if (byID == 0)
                break;
            m_kSet_iPortalID.insert(byID);
        }
    }
};
} // namespace

// Casts a ray from the viewer 25000 units along z and collects the portal ids of the objects it
// meets. The map is changed when that set differs from the one showing; an empty result after a
// non-empty one therefore clears the portals.
void CPythonBackground::UpdatePortals(float fx, float fy, float fz)
{
    CCullingManager* pCulling = CCullingManager::InstancePtr();
    if (!pCulling)
        return;

    FGetPortalID kGetPortalID;
    pCulling->ForInRay(D3DXVECTOR3(fx, -fy, fz), D3DXVECTOR3(0.0f, 0.0f, 25000.0f), &kGetPortalID);
    if (kGetPortalID.m_kSet_iPortalID == m_kSet_iShowingPortalID)
        return;

    // The old ids go first, then the new ones are added, and RefreshPortal comes last so that it
    // sees the complete set.
    ClearPortal();
    for (int iID : kGetPortalID.m_kSet_iPortalID)
        AddVisiblePortalID(iID);
    RefreshPortal();
    // Moved from only after the loop above has read it, as the move leaves the source set
    // unspecified.
    m_kSet_iShowingPortalID = std::move(kGetPortalID.m_kSet_iPortalID);
}

void CPythonBackground::RenderSnow()
{
    m_SnowEnvironment.Render();
}

void CPythonBackground::RenderWater()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderWater();
}

// Shares light slot 0 with SetBackgroundDirLight, so whichever ran last lights what is drawn next.
// Call it right before drawing characters. Without a ready map or an environment the slot keeps
// its previous light.
void CPythonBackground::SetCharacterDirLight()
{
    if (!IsMapReady() || !mc_pcurEnvironmentData)
        return;
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->SetLight(0, &mc_pcurEnvironmentData->DirLights[ENV_DIRLIGHT_CHARACTER]);
}

void CPythonBackground::SetBackgroundDirLight()
{
    if (!IsMapReady() || !mc_pcurEnvironmentData)
        return;
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->SetLight(0, &mc_pcurEnvironmentData->DirLights[ENV_DIRLIGHT_BACKGROUND]);
}

// Settings.

bool CPythonBackground::SetShadowLevel(int eLevel)
{
    // False means there is no map object to apply a level to; the stored level is then left as it
    // was.
    if (!m_pkMapOutdoor)
        return false;
    // The same level applies once to one map object.
    if (m_eShadowLevel == eLevel && m_isShadowLevelApplied)
        return true;

    m_eShadowLevel = eLevel;
    m_isShadowLevelApplied = true;
    // Guards the table index below: a level outside SHADOW_NONE to SHADOW_LEVEL_NUM - 1 changes
    // nothing on the map.
    if (eLevel < SHADOW_NONE || eLevel >= SHADOW_LEVEL_NUM)
        return true;

    const SShadowLevelRow& c_rkRow = c_akShadowLevelRows[size_t(eLevel)];
    m_pkMapOutdoor->SetDrawShadow(c_rkRow.bTerrainShadow);
    // Some rows leave character shadows alone, so the map keeps whatever the previous level set.
    if (c_rkRow.eCharacterShadow != SShadowLevelRow::CHARACTER_SHADOW_UNCHANGED)
        m_pkMapOutdoor->SetDrawCharacterShadow(c_rkRow.eCharacterShadow == SShadowLevelRow::CHARACTER_SHADOW_ON);
    ApplyShadowTextureSize(c_rkRow.wTextureSize);
    return true;
}

bool CPythonBackground::RefreshShadowLevel()
{
    // Without a configuration object the current level is handed on again, which matters when
    // Initialize has just reset the applied flag.
    CPythonSystem* pSystem = CPythonSystem::InstancePtr();
    return SetShadowLevel(pSystem ? pSystem->GetShadowLevel() : m_eShadowLevel);
}

void CPythonBackground::SetViewDistanceSet(int eNum, float fFarClip)
{
    // A number outside the sets would write past them.
    if (eNum < DISTANCE0 || eNum >= NUM_DISTANCE_SET)
        return;
    m_ViewDistanceSet[size_t(eNum)] = SViewDistanceSet::FromFarClip(fFarClip);
    // The application sets set 0 every frame, map or not: without an environment the reselection would only log.
    if (eNum == m_eViewDistanceNum && mc_pcurEnvironmentData)
        SelectViewDistanceNum(eNum);
}

void CPythonBackground::SelectViewDistanceNum(int eNum)
{
    if (eNum < DISTANCE0 || eNum >= NUM_DISTANCE_SET)
        return;
    if (!mc_pcurEnvironmentData)
    {
        TraceError("CPythonBackground::SelectViewDistanceNum(int eNum=%d) mc_pcurEnvironmentData is NULL", eNum);
        return;
    }

    // The number is kept even if the environment does not take its distances from the sets,
    // because GetFarClip and GetDistanceSetInfo read the set through it.
    m_eViewDistanceNum = eNum;
    if (!mc_pcurEnvironmentData->bReserve)
        return;

    // The registry owns the record; the sets overwrite its distances by design.
    SEnvironmentData* pEnvironmentData = const_cast<SEnvironmentData*>(mc_pcurEnvironmentData);
    const SViewDistanceSet& c_rkSet = m_ViewDistanceSet[size_t(eNum)];
    pEnvironmentData->m_fFogNearDistance = c_rkSet.m_fFogStart;
    pEnvironmentData->m_fFogFarDistance = c_rkSet.m_fFogEnd;
    pEnvironmentData->v3SkyBoxScale = c_rkSet.m_v3SkyBoxScale;
    // Comes after the new scale is written, so the sky box is set up with the selected set's
    // values.
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->SetEnvironmentSkyBox();
}

float CPythonBackground::GetFarClip()
{
    if (!m_pkMapOutdoor)
        return 50000.0f;

    SViewDistanceSet& rkSet = m_ViewDistanceSet[size_t(m_eViewDistanceNum)];
    // A zero far clip is replaced in the set itself, so the error is logged once and not on every
    // call. The fog distances of the set are not touched.
    if (rkSet.m_fFarClip == 0.0f)
    {
        TraceError("CPythonBackground::GetFarClip m_eViewDistanceNum=%d", m_eViewDistanceNum);
        rkSet.m_fFarClip = c_fDefaultFarClip;
    }
    return rkSet.m_fFarClip;
}

void CPythonBackground::GetDistanceSetInfo(int* peNum, float* pfStart, float* pfEnd, float* pfFarClip)
{
    // Without a map, fixed values are reported in place of the selected set. All four pointers are
    // written unchecked and must be valid.
    if (!m_pkMapOutdoor)
    {
        *peNum = DISTANCE4;
        *pfStart = 10000.0f;
        *pfEnd = 15000.0f;
        *pfFarClip = 50000.0f;
        return;
    }
    const SViewDistanceSet& c_rkSet = m_ViewDistanceSet[size_t(m_eViewDistanceNum)];
    *peNum = m_eViewDistanceNum;
    *pfStart = c_rkSet.m_fFogStart;
    *pfEnd = c_rkSet.m_fFogEnd;
    *pfFarClip = c_rkSet.m_fFarClip;
}

bool CPythonBackground::SetVisiblePart(int ePart, bool isVisible)
{
    if (!m_pkMapOutdoor)
        return false;
    m_pkMapOutdoor->SetVisiblePart(ePart, isVisible);
    return true;
}

bool CPythonBackground::SetSplatLimit(int iSplatNum)
{
    if (!m_pkMapOutdoor)
        return false;
    m_pkMapOutdoor->SetSplatLimit(iSplatNum);
    return true;
}

// World and positions.

const TMapInfo* CPythonBackground::GetMapInfoByGlobalPosition(DWORD dwGlobalX, DWORD dwGlobalY) const
{
    // The start of a map is inside and its end outside, so neighbours do not overlap: with a base
    // of 0 and an end of 25600, x 25599 matches and 25600 belongs to the next map. The first match
    // wins. The result points into the atlas and is good only while the atlas is unchanged.
    for (const TMapInfo& c_rkInfo : GetMapInfoVector())
    {
        if (DWORD(c_rkInfo.m_dwBaseX) <= dwGlobalX && dwGlobalX < DWORD(c_rkInfo.m_dwEndX) &&
            DWORD(c_rkInfo.m_dwBaseY) <= dwGlobalY && dwGlobalY < DWORD(c_rkInfo.m_dwEndY))
            return &c_rkInfo;
    }
    return nullptr;
}

void CPythonBackground::GlobalPositionToLocalPosition(LONG& rGlobalX, LONG& rGlobalY) const
{
    // Unsigned arithmetic wraps instead of overflowing, and the cast back restores the sign:
    // global 1000 with base 5000 gives -4000. LocalPositionToGlobalPosition undoes this exactly,
    // as long as no Warp changes the base in between.
    rGlobalX = LONG(DWORD(rGlobalX) - m_dwBaseX);
    rGlobalY = LONG(DWORD(rGlobalY) - m_dwBaseY);
}

void CPythonBackground::LocalPositionToGlobalPosition(LONG& rLocalX, LONG& rLocalY) const
{
    rLocalX = LONG(DWORD(rLocalX) + m_dwBaseX);
    rLocalY = LONG(DWORD(rLocalY) + m_dwBaseY);
}

namespace
{
// The pack the map's files come from, for the line that tells a map cannot be loaded; empty when they are on disk.
std::string FindMapPack(const std::string& c_rstrMapName)
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    return pPackManager ? pPackManager->FindPackDataFileName((c_rstrMapName + "\\MapProperty.txt").c_str())
                        : std::string();
}
} // namespace

// Takes a global position. A position outside the atlas is logged and leaves the current map in
// place; base, name and target records change only once the new map has loaded.
void CPythonBackground::Warp(DWORD dwX, DWORD dwY)
{
    const TMapInfo* c_pkMapInfo = GetMapInfoByGlobalPosition(dwX, dwY);
    if (!c_pkMapInfo)
    {
        TraceError("NOT_FOUND_GLOBAL_POSITION(%d, %d)", int(dwX), int(dwY));
        return;
    }
    // The record lives in the atlas, which loading the map does not touch; copy what is kept all the same.
    const TMapInfo kMapInfo = *c_pkMapInfo;

    RefreshShadowLevel();
    // Uses the record's base, since m_dwBaseX still belongs to the previous map here. With a base
    // of 409600, global x 412000 becomes local 2400.
    const DWORD dwLocalX = dwX - DWORD(kMapInfo.m_dwBaseX);
    const DWORD dwLocalY = dwY - DWORD(kMapInfo.m_dwBaseY);
    if (!LoadMap(kMapInfo.m_strName, float(dwLocalX), float(dwLocalY), 0.0f))
    {
        // The client cannot go on without its map; a damaged installation must not end as a success would.
        const std::string strPack = FindMapPack(kMapInfo.m_strName);
        // The temporary strings live until the end of the full expression, so the c_str pointers
        // stay valid during the call.
        TraceTerminalError("the map %s%s cannot be loaded: %s; the client ends", kMapInfo.m_strName.c_str(),
                           strPack.empty() ? "" : (" of " + strPack).c_str(),
                           WithForwardSlashes(GetLoadFailure()).c_str());
        // Only posts the quit message, with exit code 1; execution goes on, hence the return that
        // keeps the steps for a loaded map from running.
        PostQuitMessage(1);
        return;
    }

    if (IBackgroundMiniMap* pMiniMap = IBackgroundMiniMap::InstancePtr())
        pMiniMap->LoadAtlas();

    m_dwBaseX = DWORD(kMapInfo.m_dwBaseX);
    m_dwBaseY = DWORD(kMapInfo.m_dwBaseY);
    m_strMapName = kMapInfo.m_strName;

    // The grade is kept across maps and has to be applied again to the one just loaded.
    SetXMasTree(m_iXMasTreeGrade);

    // This is where the name is checked, so a dungeon must be registered before the warp into it.
    // Enabling portals here is what makes Update call UpdatePortals.
    if (IsDungeonMapName(m_strMapName) && m_pkMapOutdoor)
    {
        m_pkMapOutdoor->SetDungeon(true);
        m_pkMapOutdoor->EnablePortal(true);
    }

    // The waiting targets hold positions local to the previous map and would land in the wrong
    // place on this one. Marks for the new map must therefore be created after Warp.
    m_kSet_iShowingPortalID.clear();
    m_kMap_dwTargetID_dwChrID.clear();
    m_kMap_dwID_kReserveTarget.clear();
}

void CPythonBackground::RegisterDungeonMapName(const char* c_szMapName)
{
    m_kSet_strDungeonMapName.insert(c_szMapName);
}

bool CPythonBackground::IsDungeonMapName(const std::string& c_rstrMapName) const
{
    // The comparison is exact, including case, so the registered name must match the atlas
    // spelling.
    return m_kSet_strDungeonMapName.count(c_rstrMapName) != 0;
}

namespace
{
// Every background object in range corrects the character's pending movement; remembers whether any touched.
struct CollisionAdjustChecker
{
    IBackgroundCharacterManager* m_pCharacters;
    CInstanceBase* m_pInstance;
    bool m_isCollision = false;

    void operator()(CGraphicObjectInstance* pObject)
    {
        if (pObject && m_pCharacters->AvoidActorCollision(m_pInstance, pObject))
            m_isCollision = true;
    }
};

// Stops at the first background object the character touches.
struct CollisionChecker
{
    IBackgroundCharacterManager* m_pCharacters;
    CInstanceBase* m_pInstance;
    bool m_isCollision = false;

    void operator()(CGraphicObjectInstance* pObject)
    {
        // The range walk cannot be ended from here, so the remaining objects are still visited;
        // the flag spares them the collision test.
        if (m_isCollision || !pObject)
            return;
        if (m_pCharacters->TestActorCollision(m_pInstance, pObject))
            m_isCollision = true;
    }
};
} // namespace

// True means the character must not advance: it is blocked, or the map is not ready. The first
// pass lets the objects in range correct the movement, the second tests whether the corrected
// movement still collides.
bool CPythonBackground::CheckAdvancing(CInstanceBase* pInstance)
{
    if (!IsMapReady())
        return true;

    IBackgroundCharacterManager* pCharacters = IBackgroundCharacterManager::InstancePtr();
    CCullingManager* pCulling = CCullingManager::InstancePtr();
    if (!pCharacters || !pCulling || !pInstance)
        return false;
    CGraphicObjectInstance* pActor = pCharacters->GetActorInstancePtr(pInstance);
    if (!pActor)
        return false;

    D3DXVECTOR3 v3Center(0.0f, 0.0f, 0.0f);
    float fRadius = 0.0f;
    pActor->GetBoundingSphere(v3Center, fRadius);

    CollisionAdjustChecker kAdjustChecker{pCharacters, pInstance};
    // The checker is passed by address, so the flag read afterwards is the one the walk has set.
    pCulling->ForInRange(v3Center, fRadius, &kAdjustChecker);
    if (!kAdjustChecker.m_isCollision)
        return false;

    // Needed because a correction made for one object can push the character into another. If
    // something is still touched the movement is reset; otherwise the move is issued again towards
    // the same destination.
    CollisionChecker kChecker{pCharacters, pInstance};
    pCulling->ForInRange(v3Center, fRadius, &kChecker);
    if (kChecker.m_isCollision)
    {
        pCharacters->ResetMovement(pInstance);
        return true;
    }
    // Copied first: re-issuing the move may replace the destination the reference points at.
    const TPixelPosition kDestination = pCharacters->GetDestinationPixelPositionRef(pInstance);
    pCharacters->MoveToDestPixelPosition(pInstance, kDestination);
    return false;
}

// Snow.

void CPythonBackground::EnableSnowEnvironment()
{
    m_SnowEnvironment.Enable();
}

void CPythonBackground::DisableSnowEnvironment()
{
    m_SnowEnvironment.Disable();
}

// Target marks.

void CPythonBackground::CreateCharacterTargetEffect(DWORD dwID, DWORD dwChrVID)
{
    // emplace keeps an existing entry, so an id already tied to a character stays with it until
    // DeleteTargetEffect or a warp removes it.
    m_kMap_dwTargetID_dwChrID.emplace(dwID, dwChrVID);
}

void CPythonBackground::CreateTargetEffect(DWORD dwID, LONG lx, LONG ly)
{
    // An id that follows a character is not given a fixed position as well, since Update would
    // move the mark back to the character.
    if (m_kMap_dwTargetID_dwChrID.count(dwID))
        return;

    DWORD dwBaseX = 0;
    DWORD dwBaseY = 0;
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->GetBaseXY(&dwBaseX, &dwBaseY);
    const LONG lLocalX = LONG(DWORD(lx) - dwBaseX);
    // Subtracted the other way round from x to get the scene's negated y: with base 5000 and
    // global y 5300 the result is -300.
    const LONG lLocalY = LONG(dwBaseY - DWORD(ly));

    const float fHeight = m_pkMapOutdoor ? m_pkMapOutdoor->GetHeight(float(lLocalX), float(lLocalY)) : 0.0f;
    if (fHeight == 0.0f)
    {
        // Zero height is treated as terrain not loaded yet, so the position waits here until
        // Update finds a height. An id already waiting keeps its first position.
        m_kMap_dwID_kReserveTarget.emplace(dwID, std::make_pair(lLocalX, lLocalY));
        return;
    }
    PlaceTargetEffect(dwID, float(lLocalX), float(lLocalY), fHeight);
}

void CPythonBackground::DeleteTargetEffect(DWORD dwID)
{
    // Both records are cleared even without a map, because an entry left behind would make Update
    // place the mark again. Erasing an id that is absent does nothing.
    m_kMap_dwID_kReserveTarget.erase(dwID);
    m_kMap_dwTargetID_dwChrID.erase(dwID);
    if (m_pkMapOutdoor)
        DeleteTargetEffectOnMap(dwID);
}
