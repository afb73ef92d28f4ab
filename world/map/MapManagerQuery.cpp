// The world queries, forwarded to the map while there is one, and the per-frame and portal calls.
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "world/area/Area.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"

namespace
{
// "Accessed while the map is not created", as the log has always said it.
constexpr const char* c_szMapNotCreated = "\xB8\xCA\xC0\xCC \xBB\xFD\xBC\xBA\xB5\xC7\xC1\xF6 \xBE\xCA\xC0\xBA "
                                          "\xBB\xF3\xC5\xC2\xBF\xA1\xBC\xAD \xC1\xA2\xB1\xD9";

// GetRenderedSplatNum returns a reference, so the empty answer needs an object that outlives the
// call.
const std::vector<int> s_kEmptyList;
} // namespace

float CMapManager::GetHeight(float fx, float fy)
{
    // Only existence is checked, so a map that is created but not ready is still asked for
    // heights.
    if (!m_pkMap)
    {
        TraceError("CMapManager::GetHeight(%f, %f) - %s", double(fx), double(fy), c_szMapNotCreated);
        return 0.0f;
    }
    return m_pkMap->GetHeight(fx, fy);
}

float CMapManager::GetTerrainHeight(float fx, float fy)
{
    if (!m_pkMap)
    {
        TraceError("CMapManager::GetTerrainHeight(%f, %f) - %s", double(fx), double(fy), c_szMapNotCreated);
        return 0.0f;
    }
    // A map that is not an outdoor one has no terrain to ask and answers 0, without a log line.
    return m_pkMapOutdoor ? m_pkMapOutdoor->GetTerrainHeight(fx, fy) : 0.0f;
}

bool CMapManager::GetWaterHeight(long lx, long ly, long* plWaterHeight)
{
    if (!m_pkMap)
    {
        // The coordinates are narrowed to int to match %d; this affects the log text alone.
        TraceError("CMapManager::GetWaterHeight(%d, %d) - map not created", SaturateInt<int>(lx), SaturateInt<int>(ly));
        return false;
    }
    // When there is no outdoor map the output is not written, so callers must test the result
    // before using it.
    return m_pkMapOutdoor && m_pkMapOutdoor->GetWaterHeight(lx, ly, plWaterHeight);
}

bool CMapManager::GetNormal(long ix, long iy, D3DXVECTOR3* pv3Normal)
{
    return IsMapReady() && m_pkMapOutdoor && m_pkMapOutdoor->GetNormal(ix, iy, pv3Normal);
}

DWORD CMapManager::GetShadowMapColor(float fx, float fy)
{
    // White with full alpha, which leaves a colour unchanged when multiplied by it.
    if (!IsMapReady() || !m_pkMapOutdoor)
        return 0xFFFFFFFF;
    return m_pkMapOutdoor->GetShadowMapColor(fx, fy);
}

bool CMapManager::isAttrOn(long iX, long iY, BYTE byAttr)
{
    return IsMapReady() && m_pkMapOutdoor && m_pkMapOutdoor->isAttrOn(iX, iY, byAttr);
}

bool CMapManager::isAttrOnAtPosition(float fX, float fY, BYTE byAttr)
{
    return IsMapReady() && m_pkMapOutdoor && m_pkMapOutdoor->isAttrOnAtPosition(fX, fY, byAttr);
}

bool CMapManager::isPhysicalCollision(const D3DXVECTOR3& c_rv3Position)
{
    // A scene position of (100, -250) asks the map at (100, 250); the height plays no part.
    return IsMapReady() && m_pkMapOutdoor && m_pkMapOutdoor->isAttrOnAtPosition(c_rv3Position.x, -c_rv3Position.y, 1);
}

const std::vector<int>& CMapManager::GetRenderedSplatNum(int* piPatch, int* piSplat, float* pfSplatRatio)
{
    if (!m_pkMapOutdoor)
    {
        *piPatch = 0;
        *piSplat = 0;
        return s_kEmptyList;
    }
    return m_pkMapOutdoor->GetRenderingStats(piPatch, piSplat, pfSplatRatio);
}

std::vector<DWORD> CMapManager::GetRenderedGraphicThingInstanceNum(DWORD* pdwGraphicThingInstanceNum, DWORD* pdwCRCNum)
{
    // Both counts are zeroed first, so they are defined when there is no outdoor map to fill them.
    std::vector<DWORD> kCRCs;
    *pdwGraphicThingInstanceNum = 0;
    *pdwCRCNum = 0;
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->GetRenderedObjectStats(pdwGraphicThingInstanceNum, pdwCRCNum, &kCRCs);
    return kCRCs;
}

bool CMapManager::UpdateMap(float fx, float fy, float fz)
{
    if (!m_pkMap)
        return false;
    return m_pkMap->Update(fx, -fy, fz);
}

void CMapManager::UpdateAroundAmbience(float fx, float fy, float fz)
{
    if (m_pkMap)
        m_pkMap->UpdateAroundAmbience(fx, -fy, fz);
}

namespace
{
// Calls f with each area present in the nine slots. A slot for which GetAreaPointer answers false
// is skipped, so f can take a reference and needs no null check.
template <typename F>
void ForEachSlotArea(CMapOutdoor& rMap, F f)
{
    for (BYTE i = 0; i < 9; ++i)
    {
        CArea* pArea = nullptr;
        if (rMap.GetAreaPointer(i, &pArea))
            f(*pArea);
    }
}
} // namespace

void CMapManager::AddVisiblePortalID(int iID)
{
    // The ID goes to the areas present now; one that enters a slot later does not get it from this
    // call.
    if (IsMapReady() && m_pkMapOutdoor)
        ForEachSlotArea(*m_pkMapOutdoor, [iID](CArea& rArea) { rArea.AddVisiblePortalID(iID); });
}

void CMapManager::ClearPortal()
{
    if (IsMapReady() && m_pkMapOutdoor)
        ForEachSlotArea(*m_pkMapOutdoor, [](CArea& rArea) { rArea.ClearPortal(); });
}

void CMapManager::RefreshPortal()
{
    if (IsMapReady() && m_pkMapOutdoor)
        ForEachSlotArea(*m_pkMapOutdoor, [](CArea& rArea) { rArea.RefreshPortal(); });
}

void CMapManager::SetTerrainRenderSort(int iSort)
{
    // A sort set while the map is not ready is dropped, not remembered, so it has to be set again
    // once loading is done.
    if (IsMapReady() && m_pkMapOutdoor)
        m_pkMapOutdoor->SetTerrainRenderSort(iSort);
}

void CMapManager::SetTransparentTree(bool bTransparentTree)
{
    // Dropped in the same way while the map is not ready.
    if (IsMapReady() && m_pkMapOutdoor)
        m_pkMapOutdoor->SetTransparentTree(bTransparentTree);
}
