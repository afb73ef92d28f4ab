// The atlas's data: its picture and marks per map, the waypoints (scripts', signal points, server targets), the
// guild areas and the script window that shows it.
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/AtlasMarkFile.h"
#include "features/minimap/MiniMapImages.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/base/Saturate.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonUtils.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr BYTE c_byServerNPC = 1;
constexpr BYTE c_byServerWarp = 3;

// Null without a background, or before its map is created, so callers have a single pointer to
// test.
CMapOutdoor* CurrentMap()
{
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    return pBackground && pBackground->IsMapCreated() ? pBackground->GetMapOutdoor() : nullptr;
}
} // namespace

// Scales a map-local position to a pixel of the atlas picture, each axis by itself. On a map
// 51,200 wide with a picture 256 wide, x 12,800 lands at 12,800 / 51,200 * 256 = 64. Nothing is
// clamped: a position off the map gives a pixel off the picture.
void CPythonMiniMap::__PositionToAtlasPosition(float fX, float fY, float* pfAtlasX, float* pfAtlasY) const
{
    // Without a map size or a picture there is nowhere to put it.
    const auto Scale = [](float fPosition, float fMapSize, float fPictureSize)
    {
        // Written as "not greater than zero" so that a NaN size is turned away too.
        if (!(fMapSize > 0.0f) || !(fPictureSize > 0.0f))
            return 0.0f;
        const float fAtlas = fPosition / fMapSize * fPictureSize;
        return std::isfinite(fAtlas) ? fAtlas : 0.0f;
    };
    *pfAtlasX = Scale(fX, m_fAtlasMaxX, m_fAtlasImageSizeX);
    *pfAtlasY = Scale(fY, m_fAtlasMaxY, m_fAtlasImageSizeY);
}

// Loads the picture, sizes and marks for the current map. True means that there was a map, not
// that a picture was found: m_bAtlas tells that.
bool CPythonMiniMap::LoadAtlas()
{
    CMapOutdoor* pMap = CurrentMap();
    if (!pMap)
        return false;

    const std::string& c_rstrMapName = pMap->GetName();
    std::string strAtlasFileName = c_rstrMapName + "/atlas.sub";
    CVeskPackManager* pPacks = CVeskPackManager::InstancePtr();
    // A picture beside the map's own data wins over the one in the interface folder. For a map
    // named "a" the first try is "a/atlas.sub".
    if (!pPacks || !pPacks->IsExist(strAtlasFileName.c_str()))
        strAtlasFileName = "d:/quor work/ui/atlas/" + c_rstrMapName + "/atlas.sub";

    m_AtlasImageInstance.Destroy();
    m_AtlasPlayerMark.Destroy();
    minimapimages::Load(m_AtlasImageInstance, strAtlasFileName);
    m_bAtlas = !m_AtlasImageInstance.IsEmpty();
    minimapimages::Load(m_AtlasPlayerMark, "d:/quor work/ui/minimap/playermark.sub");

    pMap->GetBaseXY(&m_dwAtlasBaseX, &m_dwAtlasBaseY);
    WORD wTerrainCountX = 0, wTerrainCountY = 0;
    pMap->GetTerrainCount(&wTerrainCountX, &wTerrainCountY);
    // Map and picture sizes must both be set before the marks are loaded, since
    // __PositionToAtlasPosition divides by the one and multiplies by the other.
    m_fAtlasMaxX = float(wTerrainCountX) * float(c_iBlockSize);
    m_fAtlasMaxY = float(wTerrainCountY) * float(c_iBlockSize);
    m_fAtlasImageSizeX = float(m_AtlasImageInstance.GetWidth());
    m_fAtlasImageSizeY = float(m_AtlasImageInstance.GetHeight());

    __LoadAtlasMarkInfo();

    if (m_bAtlasShow)
        ShowAtlasWindow();
    return true;
}

void CPythonMiniMap::__LoadAtlasMarkInfo()
{
    // Cleared before anything can fail, so a map without a mark file does not show the marks or
    // guild areas of the map before it. Waypoints are left alone.
    ClearAtlasMarkInfo();
    ClearGuildArea();

    const CMapOutdoor* c_pMap = CurrentMap();
    if (!c_pMap)
        return;
    const std::string strFileName =
        std::string(LocaleService_GetLocalePath()) + "/map/" + c_pMap->GetName() + "_point.txt";
    std::vector<atlasmark::SRow> rows;
    if (!atlasmark::LoadFile(strFileName.c_str(), &rows))
    {
        Tracef(" CPythonMiniMap::__LoadAtlasMarkInfo File Load %s ERROR\n", strFileName.c_str());
        return;
    }

    for (const atlasmark::SRow& c_rRow : rows)
    {
        // The type is the word's index from the mark file, so TYPE_NPC and TYPE_WARP must agree
        // with the order of the words there. Rows of the other types are dropped.
        if (c_rRow.byType != TYPE_NPC && c_rRow.byType != TYPE_WARP)
            continue;
        SAtlasMarkInfo kInfo;
        kInfo.m_byType = c_rRow.byType;
        kInfo.m_fX = c_rRow.fX;
        kInfo.m_fY = c_rRow.fY;
        kInfo.m_strText = c_rRow.strText;
        __PositionToAtlasPosition(kInfo.m_fX, kInfo.m_fY, &kInfo.m_fScreenX, &kInfo.m_fScreenY);
        // Moves from the mark's centre to its top left corner: a mark 16 wide at atlas x 100 is
        // drawn from 92. m_WhiteMark has to be loaded by then, or the shift is not that of the
        // real image.
        kInfo.m_fScreenX -= float(m_WhiteMark.GetWidth()) * 0.5f;
        kInfo.m_fScreenY -= float(m_WhiteMark.GetHeight()) * 0.5f;
        (kInfo.m_byType == TYPE_NPC ? m_AtlasNPCInfoVector : m_AtlasWarpInfoVector).push_back(std::move(kInfo));
    }
}

// Both outputs stay untouched when there is no map.
bool CPythonMiniMap::GetAtlasSize(float* pfWidth, float* pfHeight) const
{
    if (!CurrentMap())
        return false;
    *pfWidth = m_fAtlasImageSizeX;
    *pfHeight = m_fAtlasImageSizeY;
    return true;
}

void CPythonMiniMap::ClearAtlasMarkInfo()
{
    m_AtlasNPCInfoVector.clear();
    m_AtlasWarpInfoVector.clear();
}

// Adds one mark from the server's type number, which is not the TYPE_ number and is translated
// below. A number other than the two known ones adds nothing. The position is taken as map-local,
// as in the mark file.
void CPythonMiniMap::RegisterAtlasMarkInfo(BYTE byType, const std::string& c_rstrName, int32_t lx, int32_t ly)
{
    SAtlasMarkInfo kInfo;
    kInfo.m_fX = float(lx);
    kInfo.m_fY = float(ly);
    kInfo.m_strText = c_rstrName;
    __PositionToAtlasPosition(kInfo.m_fX, kInfo.m_fY, &kInfo.m_fScreenX, &kInfo.m_fScreenY);
    kInfo.m_fScreenX -= float(m_WhiteMark.GetWidth()) * 0.5f;
    kInfo.m_fScreenY -= float(m_WhiteMark.GetHeight()) * 0.5f;
    if (byType == c_byServerNPC)
    {
        kInfo.m_byType = TYPE_NPC;
        m_AtlasNPCInfoVector.push_back(std::move(kInfo));
    }
    else if (byType == c_byServerWarp)
    {
        // A warp is named by its first word.
        kInfo.m_byType = TYPE_WARP;
        // "North Gate" becomes "North". Without a space, find gives npos and the whole name is
        // kept.
        kInfo.m_strText = kInfo.m_strText.substr(0, kInfo.m_strText.find(' '));
        m_AtlasWarpInfoVector.push_back(std::move(kInfo));
    }
}

// The pointer goes into the vector, so it is good only until a waypoint is added or removed.
CPythonMiniMap::SAtlasMarkInfo* CPythonMiniMap::__FindWayPoint(DWORD dwID)
{
    auto it = std::find_if(m_AtlasWayPointInfoVector.begin(), m_AtlasWayPointInfoVector.end(),
                           [dwID](const SAtlasMarkInfo& c_rInfo) { return c_rInfo.m_dwID == dwID; });
    return it == m_AtlasWayPointInfoVector.end() ? nullptr : &*it;
}

void CPythonMiniMap::AddWayPoint(BYTE byType, DWORD dwID, float fX, float fY, const std::string& c_rstrText,
                                 DWORD dwChrVID)
{
    // Ids are unique across scripts' waypoints, signal points and targets, which share one list.
    // The first holder of an id stays, and a second add with it changes nothing, neither text nor
    // position.
    if (__FindWayPoint(dwID))
        return;
    SAtlasMarkInfo kInfo;
    kInfo.m_byType = byType;
    kInfo.m_dwID = dwID;
    kInfo.m_dwChrVID = dwChrVID;
    kInfo.m_strText = c_rstrText;
    // Positions are kept as whole numbers within the int32 range, so a huge float from a script
    // cannot overflow the conversion.
    __UpdateWayPoint(kInfo, float(SaturateCast<int32_t>(fX)), float(SaturateCast<int32_t>(fY)));
    m_AtlasWayPointInfoVector.push_back(std::move(kInfo));
}

void CPythonMiniMap::RemoveWayPoint(DWORD dwID)
{
    auto it = std::find_if(m_AtlasWayPointInfoVector.begin(), m_AtlasWayPointInfoVector.end(),
                           [dwID](const SAtlasMarkInfo& c_rInfo) { return c_rInfo.m_dwID == dwID; });
    if (it != m_AtlasWayPointInfoVector.end())
        m_AtlasWayPointInfoVector.erase(it);
}

// Stores the position and its atlas pixel together so that the two never drift apart. Unlike the
// NPC and warp marks, the pixel is the point itself, with no half image taken off.
void CPythonMiniMap::__UpdateWayPoint(SAtlasMarkInfo& rInfo, float fX, float fY)
{
    rInfo.m_fX = fX;
    rInfo.m_fY = fY;
    __PositionToAtlasPosition(fX, fY, &rInfo.m_fScreenX, &rInfo.m_fScreenY);
}

// The target waits at (0, 0) until UpdateTarget brings its first position.
void CPythonMiniMap::CreateTarget(DWORD dwID, const std::string& c_rstrName)
{
    AddWayPoint(TYPE_TARGET, dwID, 0.0f, 0.0f, c_rstrName);
}

void CPythonMiniMap::CreateCharacterTarget(DWORD dwID, const std::string& c_rstrName, DWORD dwVID)
{
    AddWayPoint(TYPE_TARGET, dwID, 0.0f, 0.0f, c_rstrName, dwVID);
}

// Takes a world position and makes it map-local by taking off the map's base. An unknown id is
// ignored.
void CPythonMiniMap::UpdateTarget(DWORD dwID, int32_t lx, int32_t ly)
{
    SAtlasMarkInfo* pInfo = __FindWayPoint(dwID);
    if (!pInfo)
        return;
    // A target on a character moves with it in the minimap's update.
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    // Only while the character is present is the server's position skipped. With a VID of 0, or
    // once the character is gone, the target follows the positions given here.
    if (pInfo->m_dwChrVID && pManager && pManager->GetInstancePtr(pInfo->m_dwChrVID))
        return;
    // Widened to 64 bits because the base is unsigned: 100 less a base of 200 must give -100 and
    // be turned away below, not wrap round to about 4.29 billion.
    const int64_t llLocalX = int64_t(lx) - int64_t(m_dwAtlasBaseX);
    const int64_t llLocalY = int64_t(ly) - int64_t(m_dwAtlasBaseY);
    // A position off this map leaves the target where it last was.
    if (llLocalX < 0 || llLocalY < 0 || float(llLocalX) > m_fAtlasMaxX || float(llLocalY) > m_fAtlasMaxY)
        return;
    __UpdateWayPoint(*pInfo, float(llLocalX), float(llLocalY));
}

void CPythonMiniMap::DeleteTarget(DWORD dwID)
{
    RemoveWayPoint(dwID);
}

// The id is stored with the point so that ClearAllSignalPoint can take out just these waypoints
// and leave the scripts' and the targets in place.
void CPythonMiniMap::AddSignalPoint(float fX, float fY)
{
    const DWORD dwID = m_dwNextSignalID++;
    m_SignalPointVector.push_back({fX, fY, dwID});
    AddWayPoint(TYPE_WAYPOINT, dwID, fX, fY, "");
}

void CPythonMiniMap::ClearAllSignalPoint()
{
    for (const SSignalPoint& c_rPoint : m_SignalPointVector)
        RemoveWayPoint(c_rPoint.dwID);
    m_SignalPointVector.clear();
}

void CPythonMiniMap::ClearGuildArea()
{
    m_GuildAreaInfoVector.clear();
}

// The corners are placed at once with the present map and picture sizes, and LoadAtlas empties the
// list, so areas have to be registered after the atlas of their map is loaded.
void CPythonMiniMap::RegisterGuildArea(DWORD dwGuildID, int32_t lx, int32_t ly, int32_t lwidth, int32_t lheight)
{
    SGuildAreaInfo kArea;
    kArea.dwGuildID = dwGuildID;
    kArea.lx = lx;
    kArea.ly = ly;
    kArea.lwidth = lwidth;
    kArea.lheight = lheight;
    __PlaceGuildArea(kArea);
    m_GuildAreaInfoVector.push_back(kArea);
}

void CPythonMiniMap::__PlaceGuildArea(SGuildAreaInfo& rArea) const
{
    __PositionToAtlasPosition(float(rArea.lx), float(rArea.ly), &rArea.fsxRender, &rArea.fsyRender);
    // The far corner is summed in 64 bits, since position plus size may pass the int32 range.
    __PositionToAtlasPosition(float(int64_t(rArea.lx) + rArea.lwidth), float(int64_t(rArea.ly) + rArea.lheight),
                              &rArea.fexRender, &rArea.feyRender);
}

// Both edges belong to the area: x 100 with width 50 covers 100 to 150. Where areas touch or
// overlap, the one registered first answers.
DWORD CPythonMiniMap::GetGuildAreaID(ULONG ulx, ULONG uly)
{
    const int64_t llx = ulx, lly = uly;
    for (const SGuildAreaInfo& c_rArea : m_GuildAreaInfoVector)
        if (c_rArea.lx <= llx && llx <= int64_t(c_rArea.lx) + c_rArea.lwidth && c_rArea.ly <= lly &&
            lly <= int64_t(c_rArea.ly) + c_rArea.lheight)
            return c_rArea.dwGuildID;
    return c_dwNoGuildArea;
}

// Held weakly, so registering does not keep the window alive; the script must hold it.
void CPythonMiniMap::RegisterAtlasWindow(PyObject* poHandler)
{
    if (!m_poAtlasWindow.Set(poHandler))
        TraceError("CPythonMiniMap::RegisterAtlasWindow - the window cannot be weakly referenced");
}

void CPythonMiniMap::UnregisterAtlasWindow()
{
    m_poAtlasWindow.Clear();
}

void CPythonMiniMap::ShowAtlasWindow()
{
    // Null when no window is registered or the registered one has been destroyed; the call is then
    // skipped.
    python::PyObjectPtr window(m_poAtlasWindow.GetObject());
    if (window)
        PyCallMethod(window.get(), "Show", Py_BuildValue("()"));
}

// Passes the numbers on to the window as they are; nothing of them is kept here, so a window
// registered later does not get them.
void CPythonMiniMap::SetAtlasCenterPosition(int x, int y)
{
    python::PyObjectPtr window(m_poAtlasWindow.GetObject());
    if (window)
        PyCallMethod(window.get(), "SetCenterPositionAdjust", Py_BuildValue("(ii)", x, y));
}
