// The per-frame update around the viewer: the 3 x 3 block of sectors, the far rule and the slow release.
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "world/area/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/MapPosition.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by every map: one reserved sector is freed per minute across the process.
bool s_bReleaseStampSet = false;
// Valid only while s_bReleaseStampSet is true; 0 is a possible clock value and can't serve as a
// marker for "not set".
DWORD s_dwReleaseStamp = 0;

// Takes the value in the middle: ClampInt(0, 5, 3) gives 3. If the limits cross, iMin wins.
int ClampInt(int iMin, int iValue, int iMax)
{
    return std::max(iMin, std::min(iValue, iMax));
}

} // namespace

// Makes the next FreeOneReservedTerrainOrArea start a fresh waiting period.
void CMapOutdoor::ResetReleaseStamp()
{
    s_bReleaseStampSet = false;
    s_dwReleaseStamp = 0;
}

// Loads the surrounding sectors when the viewer enters another one, then does the work of every
// frame. World y may be negative, so its absolute value is used for sectors and patches, while
// m_v3Player keeps the sign.
bool CMapOutdoor::Update(float fX, float fY, float fZ)
{
    m_v3Player = D3DXVECTOR3(fX, fY, fZ);
    const DWORD dwStart = Now();

    const int ix = MapFloorToInt(fX);
    const int iy = MapFloorToInt(std::fabs(fY));
    const int iTerrainX = ix / c_iTerrainSize, iTerrainY = iy / c_iTerrainSize;
    // Positions off the map are pulled to the nearest edge sector. The inner max keeps the upper
    // limit at 0 when the map has no sectors.
    const short sX = short(ClampInt(0, iTerrainX, std::max(0, int(m_wTerrainCountX) - 1)));
    const short sY = short(ClampInt(0, iTerrainY, std::max(0, int(m_wTerrainCountY) - 1)));

    bool bChanged = true;
    // Both old coordinates at -1 mean that no update has run yet. In that case bChanged stays true
    // and the block is loaded, even if the centre already has the same numbers.
    if (m_sOldCenterCoordX != -1 || m_sOldCenterCoordY != -1)
    {
        if (sX == m_sCenterCoordX && sY == m_sCenterCoordY)
            bChanged = false;
        else
        {
            m_sOldCenterCoordX = m_sCenterCoordX;
            m_sOldCenterCoordY = m_sCenterCoordY;
        }
    }
    else
    {
        m_sOldCenterCoordX = sX;
        m_sOldCenterCoordY = sY;
    }

    if (bChanged && m_wTerrainCountX > 0 && m_wTerrainCountY > 0)
    {
        m_sCenterCoordX = sX;
        m_sCenterCoordY = sY;
        m_iCenterOriginX = sX * c_iTerrainSize;
        m_iCenterOriginY = sY * c_iTerrainSize;

        // Cell within the sector at 200 units per cell: an offset of 4500 gives cell 22.
        const WORD wCellX = WORD((ix - iTerrainX * c_iTerrainSize) / 200);
        const WORD wCellY = WORD((iy - iTerrainY * c_iTerrainSize) / 200);
        // The block is cut off at the map's edges, so a viewer in sector (0, 0) of a larger map
        // loads four sectors instead of nine.
        const int ymin = std::max(0, sY - 1), ymax = std::min(sY + 1, int(m_wTerrainCountY) - 1);
        const int xmin = std::max(0, sX - 1), xmax = std::min(sX + 1, int(m_wTerrainCountX) - 1);
        for (int y = ymin; y <= ymax; ++y)
            for (int x = xmin; x <= xmax; ++x)
            {
                LoadTerrain(WORD(x), WORD(y), wCellX, wCellY);
                LoadArea(WORD(x), WORD(y), wCellX, wCellY);
            }
        AssignTerrainPtrs();
        // The patch is counted from the centre sector's origin, which has just moved, so an equal
        // number could now mean another place. Resetting it makes UpdateViewerPatch run in full
        // below.
        m_iLastViewerPatchX = -1;
        Tracenf("Update::Load spent %d ms\n", int(Now() - dwStart));
    }

    if (CSpeedTreeForestDirectX8::InstancePtr() && CTimer::InstancePtr())
        CSpeedTreeForestDirectX8::Instance().SetTime(CTimer::Instance().GetCurrentSecond());
    // Runs before UpdateViewerPatch, so a sector put in reserve during this call is not freed here
    // until a later one.
    FreeOneReservedTerrainOrArea();
    UpdateViewerPatch(fX, std::fabs(fY));
    UpdateShadowReceiversAndPCBlockers(m_v3Player);
    m_SkyBox.Update();
    EnableHeightCache();
    return true;
}

void CMapOutdoor::UpdateAroundAmbience(float fX, float fY, float fZ)
{
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->UpdateAroundAmbience(fX, fY, fZ);
}

// Expects y already made positive. A patch is 3200 units or 16 cells: an offset of 7000 is patch
// 2, which starts at cell 32. Nothing more happens until the viewer crosses into another patch.
void CMapOutdoor::UpdateViewerPatch(float fX, float fY)
{
    m_iViewerPatchX = (MapFloorToInt(fX) - m_iCenterOriginX) / 3200;
    m_iViewerPatchY = (MapFloorToInt(fY) - m_iCenterOriginY) / 3200;
    if (m_iViewerPatchX == m_iLastViewerPatchX && m_iViewerPatchY == m_iLastViewerPatchY)
        return;
    m_iLastViewerPatchX = m_iViewerPatchX;
    m_iLastViewerPatchY = m_iViewerPatchY;
    AssignPatchProxies(m_iViewerPatchX * 16, m_iViewerPatchY * 16);
    ReleaseFarTerrainsAndAreas(m_iViewerPatchX * 16, m_iViewerPatchY * 16);
}

// Moves far sectors from the loaded vectors to the delete vectors, to be freed later one at a
// time. Up to nine of each is just the 3 x 3 block, so there is nothing to do.
void CMapOutdoor::ReleaseFarTerrainsAndAreas(int iCellX, int iCellY)
{
    if (m_TerrainVector.size() <= 9 && m_AreaVector.size() <= 9)
        return;
    // Has to come first: Split overwrites the delete vectors, and pointers still in them would be
    // lost without being freed.
    FreeReservedTerrainsAndAreas();

    const int cx = m_sCenterCoordX, cy = m_sCenterCoordY;
    const auto IsFar = [&](WORD wX, WORD wY)
    {
        // Only one side is tested at a time, depending on where the viewer stands. With centre 5
        // and cell 32, sector 7 is far while 3 is kept; at cell 80 it is the other way round. The
        // centre and its direct neighbours are never far.
        const bool bFarX = iCellX <= 64 ? wX > cx + 1 : wX < cx - 1;
        const bool bFarY = iCellY <= 64 ? wY > cy + 1 : wY < cy - 1;
        return bFarX || bFarY;
    };
    const auto Split = [&](auto& rLoaded, auto& rReserved)
    {
        // A partition keeps the rejected pointers intact behind itKeep, where the assign below
        // picks them up; std::remove_if would leave unspecified values there. The order of the
        // kept sectors doesn't change.
        auto itKeep = std::stable_partition(rLoaded.begin(), rLoaded.end(),
                                            [&](const auto* c_p)
                                            {
                                                WORD wX = 0, wY = 0;
                                                c_p->GetCoordinate(&wX, &wY);
                                                return !IsFar(wX, wY);
                                            });
        rReserved.assign(itKeep, rLoaded.end());
        rLoaded.erase(itKeep, rLoaded.end());
    };
    Split(m_TerrainVector, m_TerrainDeleteVector);
    Split(m_AreaVector, m_AreaDeleteVector);
}

void CMapOutdoor::FreeReservedTerrainsAndAreas()
{
    for (CTerrain* pTerrain : m_TerrainDeleteVector)
        CTerrain::Delete(pTerrain);
    m_TerrainDeleteVector.clear();
    for (CArea* pArea : m_AreaDeleteVector)
        CArea::Delete(pArea);
    m_AreaDeleteVector.clear();
}

// Spreads the cost of deleting over time: at most one terrain or area per call, and areas only
// once no terrain is waiting. The first call after a reset just starts the clock.
void CMapOutdoor::FreeOneReservedTerrainOrArea()
{
    const DWORD dwNow = Now();
    if (!s_bReleaseStampSet)
    {
        s_bReleaseStampSet = true;
        s_dwReleaseStamp = dwNow;
    }
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512. The
    // stamp moves only when something is freed, so after a long idle spell the next reserved
    // sector can go at once.
    if (dwNow - s_dwReleaseStamp <= c_dwReservedFreeDelay)
        return;
    if (!m_TerrainDeleteVector.empty())
    {
        CTerrain::Delete(m_TerrainDeleteVector.front());
        m_TerrainDeleteVector.erase(m_TerrainDeleteVector.begin());
        Trace("Delete Terrain \n");
        s_dwReleaseStamp = dwNow;
    }
    else if (!m_AreaDeleteVector.empty())
    {
        CArea::Delete(m_AreaDeleteVector.front());
        m_AreaDeleteVector.erase(m_AreaDeleteVector.begin());
        Trace("Delete Area \n");
        s_dwReleaseStamp = dwNow;
    }
}
