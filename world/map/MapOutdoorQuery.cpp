// Where the ground is: terrain and object heights, the height cache, normals, water, attributes and shadow colour.
#include "foundation/base/Saturate.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "world/map/MapOutdoor.h"
#include "world/map/MapPosition.h"
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cmath>

namespace
{
// Truncated toward 0 and saturated; NaN is no position and stays out of the height cache.
int CacheCoordinate(float f)
{
    // GetCacheHeight accepts 0 and up, so the -1 keeps NaN out; an infinite value saturates and
    // fails its range test too.
    return std::isnan(f) ? -1 : SaturateCast<int>(f);
}

// Visitor for the culling manager that asks objects for their height at one map position.
// m_bHeightFound tells a real height of 0 from no answer.
struct FGetObjectHeight
{
    bool m_bHeightFound = false;
    float m_fReturnHeight = 0.0f;
    float m_fRequestX;
    float m_fRequestY;

    FGetObjectHeight(float fx, float fy) : m_fRequestX(fx), m_fRequestY(fy) {}
    void operator()(CGraphicObjectInstance* pObject)
    {
        if (pObject && pObject->GetObjectHeight(m_fRequestX, m_fRequestY, &m_fReturnHeight))
            m_bHeightFound = true;
    }
};
} // namespace

bool CMapOutdoor::GetTerrainNumFromPosition(float fx, float fy, BYTE* pbyTerrainNum) const
{
    // The sign of y is dropped, so scene and map positions give the same terrain row.
    const int ix = MapFloorToInt(fx), iy = MapFloorToInt(std::fabs(fy));
    // Division truncates toward 0: positions just west of 0 fall in column 0, whose terrain answers 0 there.
    const int tx = ix / c_iTerrainSize, ty = iy / c_iTerrainSize;
    // Checked before the casts to WORD, where 65,536 would wrap to column 0.
    if (tx < 0 || ty < 0 || tx > 0xFFFF || ty > 0xFFFF)
        return false;
    return GetTerrainNumFromCoord(WORD(tx), WORD(ty), pbyTerrainNum);
}

// Answers 0 where no terrain is loaded, which a caller cannot tell from ground at height 0.
float CMapOutdoor::GetTerrainHeight(float fx, float fy) const
{
    BYTE bySlot = 0;
    if (!GetTerrainNumFromPosition(fx, fy, &bySlot))
        return 0.0f;
    CTerrain* pTerrain = nullptr;
    if (!GetTerrainPointer(bySlot, &pTerrain))
        return 0.0f;
    return pTerrain->GetHeight(MapFloorToInt(fx), MapFloorToInt(std::fabs(fy)));
}

// Returns the higher of ground and object, so an object surface below the terrain does not lower
// the result. c_fNoObjectHeight has to stay below any ground height for this to work.
float CMapOutdoor::GetTerrainOrObjectHeight(float fx, float fy, float fTerrainHeight) const
{
    FGetObjectHeight kGetObjectHeight(fx, fy);
    // The search takes a scene position, hence -fy, while the visitor keeps fy for asking the
    // objects.
    if (CCullingManager::InstancePtr())
        CCullingManager::Instance().ForInRange2d(D3DXVECTOR3(fx, -fy, fTerrainHeight), &kGetObjectHeight);
    const float fObjectHeight = kGetObjectHeight.m_bHeightFound ? kGetObjectHeight.m_fReturnHeight : c_fNoObjectHeight;
    return std::max(fObjectHeight, fTerrainHeight);
}

float CMapOutdoor::GetHeight(float fx, float fy)
{
    const float fTerrainHeight = GetTerrainHeight(fx, fy);
    if (m_bDungeon)
        return fTerrainHeight;
    return GetTerrainOrObjectHeight(fx, fy, fTerrainHeight);
}

// Caches one height per 16 x 16 unit square: the first position asked for in a square decides the
// height returned for all of it.
float CMapOutdoor::GetCacheHeight(float fx, float fy)
{
    std::vector<SHeightCacheEntry>* pBucket = nullptr;
    DWORD dwKey = 0;
    // Truncated first, then tested, and y keeps its sign: a scene position bypasses the cache, while a position
    // less than a unit below 0 truncates to 0 and shares the first square.
    const int ix = CacheCoordinate(fx), iy = CacheCoordinate(fy);
    if (m_bHeightCacheEnabled && ix >= 0 && iy >= 0 && ix < 480000 && iy < 480000)
    {
        // Coordinates below 480,000 give square indices below 30,000, so the two halves of the key
        // cannot collide. Position (100, 40) is square (6, 2) with key 6 + 2 * 65536 = 131,078.
        dwKey = DWORD(ix / 16) + DWORD(iy / 16) * 65536;
        pBucket = &m_HeightCache[dwKey % c_uHeightCacheBuckets];
        for (const SHeightCacheEntry& c_rEntry : *pBucket)
            if (c_rEntry.dwKey == dwKey)
                return c_rEntry.fHeight;
    }
    const float fHeight = GetTerrainOrObjectHeight(fx, fy, GetTerrainHeight(fx, fy));
    if (pBucket)
    {
        // A full bucket is emptied as a whole, which bounds memory and costs just a recomputation.
        if (pBucket->size() >= c_uHeightCacheBucketLimit)
            pBucket->clear();
        pBucket->push_back({dwKey, fHeight});
    }
    return fHeight;
}

// Empties the cache and also switches it off; GetCacheHeight neither reads nor fills it until the
// flag is set again.
void CMapOutdoor::ClearHeightCache()
{
    for (auto& rBucket : m_HeightCache)
        rBucket.clear();
    m_bHeightCacheEnabled = false;
}

bool CMapOutdoor::GetNormal(long x, long y, D3DXVECTOR3* pNormal) const
{
    const long lWidth = long(m_wTerrainCountX) * c_iTerrainSize, lHeight = long(m_wTerrainCountY) * c_iTerrainSize;
    // Without this test the terrain index would become -1 and turn into 65,535 as a WORD.
    if (m_wTerrainCountX == 0 || m_wTerrainCountY == 0)
        return false;
    // Positions outside the map are pulled to its edge instead of failing. The result is still
    // false when the terrain there is not in a slot.
    x = std::clamp(x, 0L, lWidth);
    y = std::clamp(y, 0L, lHeight);
    const long tx = std::min(x / c_iTerrainSize, long(m_wTerrainCountX) - 1);
    const long ty = std::min(y / c_iTerrainSize, long(m_wTerrainCountY) - 1);
    BYTE bySlot = 0;
    CTerrain* pTerrain = nullptr;
    if (!GetTerrainNumFromCoord(WORD(tx), WORD(ty), &bySlot) || !GetTerrainPointer(bySlot, &pTerrain))
        return false;
    const long lLocalX = x < c_iTerrainSize ? x : x % c_iTerrainSize;
    const long lLocalY = y < c_iTerrainSize ? y : y % c_iTerrainSize;
    return pTerrain->GetNormal(int(lLocalX), int(lLocalY), pNormal);
}

// Finds the terrain at a map position and the cell within it, for a cell size chosen by the
// caller. x = 25,900 is 300 units into terrain 1: cell 1 at size 200, cell 3 at size 100. Returns
// null, with the outputs untouched, for negative positions, which includes scene y, and where no
// terrain is loaded.
CTerrain* CMapOutdoor::TerrainCell(long x, long y, long lCellSize, WORD* pwCellX, WORD* pwCellY) const
{
    if (x < 0 || y < 0 || x > long(m_wTerrainCountX) * c_iTerrainSize || y > long(m_wTerrainCountY) * c_iTerrainSize)
        return nullptr;
    const long tx = x / c_iTerrainSize, ty = y / c_iTerrainSize;
    BYTE bySlot = 0;
    CTerrain* pTerrain = nullptr;
    if (!GetTerrainNumFromCoord(WORD(tx), WORD(ty), &bySlot) || !GetTerrainPointer(bySlot, &pTerrain))
        return nullptr;
    *pwCellX = WORD((x - tx * c_iTerrainSize) / lCellSize);
    *pwCellY = WORD((y - ty * c_iTerrainSize) / lCellSize);
    return pTerrain;
}

bool CMapOutdoor::GetWaterHeight(long x, long y, long* plWaterHeight) const
{
    // The water map has 128 x 128 cells of 200 units, a terrain's 25,600. Taken as 128 units, a cell index would run
    // up to 200: the wrong cell, or none, almost everywhere.
    WORD wCellX = 0, wCellY = 0;
    const CTerrain* c_pTerrain = TerrainCell(x, y, 200, &wCellX, &wCellY);
    return c_pTerrain && c_pTerrain->GetWaterHeight(wCellX, wCellY, plWaterHeight);
}

// Attribute cells are 100 units wide. False means either that the flag is off or that no terrain
// is loaded there.
bool CMapOutdoor::isAttrOn(long x, long y, BYTE byAttrFlag) const
{
    WORD wCellX = 0, wCellY = 0;
    const CTerrain* c_pTerrain = TerrainCell(x, y, 100, &wCellX, &wCellY);
    return c_pTerrain && c_pTerrain->isAttrOn(wCellX, wCellY, byAttrFlag);
}

// y keeps its sign here, unlike in the height queries, so callers have to pass the positive map y.
bool CMapOutdoor::isAttrOnAtPosition(float fx, float fy, BYTE byAttrFlag) const
{
    return isAttrOn(MapFloorToInt(fx), MapFloorToInt(fy), byAttrFlag);
}

// Answers white, meaning no shadow, outside the nine slots or where the slot is empty.
DWORD CMapOutdoor::GetShadowMapColor(float fx, float fy) const
{
    float dx = fx - float(m_iCenterOriginX);
    float dy = std::fabs(fy) - float(m_iCenterOriginY);
    // Sorts an offset from the centre terrain's origin into one of three bands and shifts it to a
    // position within that terrain. An offset of -600 is band 0 at 25,000; with the centre row
    // this makes slot 1 * 3 + 0 = 3. NaN fits no band and gives -1.
    const auto Band = [](float* pf) -> int
    {
        const float f = float(c_iTerrainSize);
        if (*pf >= -f && *pf < 0.0f)
        {
            *pf += f;
            return 0;
        }
        if (*pf >= 0.0f && *pf < f)
            return 1;
        if (*pf >= f && *pf < 2.0f * f)
        {
            *pf -= f;
            return 2;
        }
        return -1;
    };
    const int iRow = Band(&dy), iColumn = Band(&dx);
    CTerrain* pTerrain = nullptr;
    if (iRow < 0 || iColumn < 0 || !GetTerrainPointer(BYTE(iRow * 3 + iColumn), &pTerrain))
        return 0xFFFFFFFF;
    return pTerrain->GetShadowMapColor(dx, dy);
}
