// Decorations the world view places on the map: guild areas painted on the terrains, target marks and the seasonal
// tree.
#include "effects/manager/EffectManager.h"
#include "foundation/base/Crc32.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Converts world positions to 100-unit map cells and uses them to paint guild rectangles on the
// terrains in the nine slots; it also places target effects and the seasonal tree. Registering an
// area just stores it; showing the areas builds one byte mask per touched slot and hands each mask
// to the terrain in that slot. The handles of the tree and its effect are kept in members, where
// nullptr and DWORD(-1) mean none, and the old ones are released before new ones are stored.
constexpr int64_t c_iCellsPerTerrain = 256;

struct SMapCell
{
    int64_t lCellX, lCellY;
    BYTE bySubCellX, bySubCellY;
    int64_t lTerrainX, lTerrainY;
};

// Whole units, saturated: rectangles come from the server.
int64_t FloorToUnits(double d)
{
    // NaN is the one value unequal to itself. It becomes 0 here, because casting it to an integer
    // is undefined.
    if (!(d == d))
        return 0;
    return int64_t(std::clamp(std::floor(d), -4.0e18, 4.0e18));
}

// Splits a position into terrain, 100-unit cell and 50-unit sub-cell. With terrains of 25,600
// units, x = 25,780 lies in terrain 1 with 180 left over: cell 1 + 256 = 257, sub-cell (180 / 50)
// % 2 = 1.
SMapCell MapCellOf(double x, double y)
{
    const int64_t c_iSize = CMapOutdoor::c_iTerrainSize;
    // y loses its sign before it is floored, so a scene position (y negative) and a map position
    // (y positive) give the same row.
    const int64_t ix = FloorToUnits(x), iy = FloorToUnits(std::fabs(y));
    SMapCell cell{};
    cell.lTerrainX = ix / c_iSize;
    cell.lTerrainY = iy / c_iSize;
    int64_t lx = ix - cell.lTerrainX * c_iSize, ly = iy - cell.lTerrainY * c_iSize;
    lx += lx < 0 ? c_iSize : 0;
    ly += ly < 0 ? c_iSize : 0;
    cell.lCellX = lx / 100 + cell.lTerrainX * c_iCellsPerTerrain;
    cell.lCellY = ly / 100 + cell.lTerrainY * c_iCellsPerTerrain;
    cell.bySubCellX = BYTE((lx / 50) % 2);
    cell.bySubCellY = BYTE((ly / 50) % 2);
    return cell;
}
} // namespace

// The cell indices count from the origin of the map, not of the terrain: the first cell of terrain
// 2 is 512.
void CMapOutdoor::ConvertToMapCoords(float fx, float fy, long* plCellX, long* plCellY, BYTE* pbySubCellX,
                                     BYTE* pbySubCellY, long* plTerrainX, long* plTerrainY)
{
    const SMapCell c_kCell = MapCellOf(fx, fy);
    *plCellX = long(c_kCell.lCellX);
    *plCellY = long(c_kCell.lCellY);
    *pbySubCellX = c_kCell.bySubCellX;
    *pbySubCellY = c_kCell.bySubCellY;
    *plTerrainX = long(c_kCell.lTerrainX);
    *plTerrainY = long(c_kCell.lTerrainY);
}

// Stores the rectangle without painting it; ShowGuildArea has to run afterwards for it to appear.
void CMapOutdoor::RegisterGuildArea(long lLeft, long lTop, long lRight, long lBottom)
{
    m_GuildAreaList.push_back({lLeft, lTop, lRight, lBottom});
}

// Sets the cells of one rectangle to 255 in the masks, whose index is the terrain's slot. Both
// corners are inclusive, and areas painted into the same masks merge where they overlap.
void CMapOutdoor::MarkGuildArea(const SGuildArea& c_rArea, std::array<std::vector<BYTE>, 9>& rMasks) const
{
    // Through floats, as ConvertToMapCoords takes them.
    const SMapCell c_kFrom = MapCellOf(float(c_rArea.lLeft), float(c_rArea.lTop));
    const SMapCell c_kTo = MapCellOf(float(c_rArea.lRight), float(c_rArea.lBottom));
    // Only the cells of the loaded terrains are walked: a rectangle may span the whole world.
    for (size_t uSlot = 0; uSlot < m_pTerrain.size(); ++uSlot)
    {
        const CTerrain* c_pTerrain = m_pTerrain[uSlot];
        if (!c_pTerrain)
            continue;
        WORD wX = 0, wY = 0;
        c_pTerrain->GetCoordinate(&wX, &wY);
        const int64_t lBaseX = int64_t(wX) * c_iCellsPerTerrain, lBaseY = int64_t(wY) * c_iCellsPerTerrain;
        // Clips the rectangle to this terrain in map-wide cells. Cells 250 to 260 become 250..255
        // on terrain 0 and 256..260 on terrain 1.
        const int64_t x0 = std::max(c_kFrom.lCellX, lBaseX),
                      x1 = std::min(c_kTo.lCellX, lBaseX + c_iCellsPerTerrain - 1);
        const int64_t y0 = std::max(c_kFrom.lCellY, lBaseY),
                      y1 = std::min(c_kTo.lCellY, lBaseY + c_iCellsPerTerrain - 1);
        if (x0 > x1 || y0 > y1)
            continue;
        std::vector<BYTE>& rMask = rMasks[uSlot];
        // Allocated at the first hit, so an empty mask tells ShowGuildArea that no area touches
        // this slot.
        if (rMask.empty())
            rMask.assign(size_t(CTerrain::GUILD_MARK_XSIZE) * CTerrain::GUILD_MARK_YSIZE, 0);
        // Rows are c_iCellsPerTerrain bytes apart, so GUILD_MARK_XSIZE has to be that same width.
        for (int64_t gy = y0; gy <= y1; ++gy)
            std::memset(&rMask[size_t((gy - lBaseY) * c_iCellsPerTerrain + (x0 - lBaseX))], 255, size_t(x1 - x0 + 1));
    }
}

// Collects all areas before handing over the masks, so a terrain shared by several areas gets a
// single call with their union.
void CMapOutdoor::ShowGuildArea()
{
    std::array<std::vector<BYTE>, 9> masks;
    for (const SGuildArea& c_rArea : m_GuildAreaList)
        MarkGuildArea(c_rArea, masks);
    for (size_t uSlot = 0; uSlot < masks.size(); ++uSlot)
        if (!masks[uSlot].empty() && m_pTerrain[uSlot])
            m_pTerrain[uSlot]->CreateGuildAreaMarks(masks[uSlot].data());
}

// Removes the marks but keeps m_GuildAreaList, so ShowGuildArea can paint the same areas again.
void CMapOutdoor::HideGuildArea()
{
    for (CTerrain* pTerrain : m_pTerrain)
        if (pTerrain)
            pTerrain->ClearGuildAreaMarks();
}

// Moves the effect stored under this id if it still exists, otherwise creates one. With a null
// file name it can move an effect but not create one.
void CMapOutdoor::CreateTargetEffect(DWORD dwID, float fx, float fy, float fz, const char* c_szEffectFile)
{
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!pManager)
        return;
    const auto it = m_TargetEffectMap.find(dwID);
    // Selecting comes first because the matrix call below names no instance and works on the
    // selected one.
    if (it != m_TargetEffectMap.end() && pManager->SelectEffectInstance(it->second))
    {
        D3DXMATRIX mat;
        D3DXMatrixTranslation(&mat, fx, fy, fz);
        pManager->SetEffectInstanceGlobalMatrix(mat);
        return;
    }
    if (!c_szEffectFile)
        return;
    pManager->RegisterEffect(c_szEffectFile);
    m_TargetEffectMap[dwID] =
        pManager->CreateEffectByName(c_szEffectFile, D3DXVECTOR3(fx, fy, fz), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

// The entry stays in the map with its old index; CreateTargetEffect overwrites it once that index
// can no longer be selected.
void CMapOutdoor::DeleteTargetEffect(DWORD dwID)
{
    const auto it = m_TargetEffectMap.find(dwID);
    if (it != m_TargetEffectMap.end() && CEffectManager::InstancePtr())
        CEffectManager::Instance().DestroyEffectInstance(it->second);
}

// Replaces any earlier tree and effect. The two are independent: a null name leaves out just that
// one.
void CMapOutdoor::SetXMasTree(float fx, float fy, float fz, const char* c_szTreeFile, const char* c_szEffectFile)
{
    DeleteXMasTree();
    if (c_szTreeFile && CSpeedTreeForestDirectX8::InstancePtr())
        m_pXMasTree = CSpeedTreeForestDirectX8::Instance().CreateInstance(
            fx, fy, fz, GetCaseCRC32(c_szTreeFile, std::strlen(c_szTreeFile)), c_szTreeFile);
    if (c_szEffectFile && CEffectManager::InstancePtr())
    {
        CEffectManager& rManager = CEffectManager::Instance();
        rManager.RegisterEffect(c_szEffectFile);
        m_dwXMasTreeEffectIndex =
            rManager.CreateEffectByName(c_szEffectFile, D3DXVECTOR3(fx, fy, fz), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }
}

// Both handles are reset after release, so a second call does nothing.
void CMapOutdoor::DeleteXMasTree()
{
    if (m_pXMasTree)
    {
        m_pXMasTree->Clear();
        if (CSpeedTreeForestDirectX8::InstancePtr())
            CSpeedTreeForestDirectX8::Instance().DeleteInstance(m_pXMasTree);
        m_pXMasTree = nullptr;
    }
    if (m_dwXMasTreeEffectIndex != DWORD(-1))
    {
        if (CEffectManager::InstancePtr())
            CEffectManager::Instance().DestroyEffectInstance(m_dwXMasTreeEffectIndex);
        m_dwXMasTreeEffectIndex = DWORD(-1);
    }
}

// Drops the shadow and blocker lists, destroys the target effects and sets the tree handles to
// none without touching what they pointed to.
void CMapOutdoor::InitializeDecorationsAndPasses()
{
    m_bTransparentTree = true;
    m_wShadowMapSize = 512;
    m_ShadowReceiverVector.clear();
    m_PCBlockerVector.clear();
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        for (const auto& [dwID, dwIndex] : m_TargetEffectMap)
            pManager->DestroyEffectInstance(dwIndex);
    // Forgotten, not deleted: the forest and effect manager may already have let them go.
    m_pXMasTree = nullptr;
    m_dwXMasTreeEffectIndex = DWORD(-1);
}

void CMapOutdoor::DestroyDecorationsAndPasses()
{
    // The lists point into the areas about to be released.
    m_ShadowReceiverVector.clear();
    m_PCBlockerVector.clear();
    DeleteXMasTree();
    ReleaseCharacterShadowTexture();
    m_GuildAreaList.clear();
}
