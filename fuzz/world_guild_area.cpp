// Guild areas from the server: any rectangles over any nine loaded terrains mark exactly the cells they cover, and a
// rectangle spanning the world is walked only over the loaded cells.
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <array>
#include <cstring>
#include <memory>

namespace
{
// Opens up members of the map that the harness needs: it fills the terrain slots itself and calls
// the marking directly.
struct CGuildAreaProbe : CMapOutdoor
{
    using CMapOutdoor::m_pTerrain;
    using CMapOutdoor::MarkGuildArea;
};

template <typename T>
T Take(const uint8_t*& rp, size_t& rSize)
{
    // Zeroed first, so input that ends early gives zero for the missing bytes instead of reading
    // past the end; with nothing left, the value is 0.
    T value{};
    const size_t n = std::min(sizeof(T), rSize);
    std::memcpy(&value, rp, n);
    rp += n;
    rSize -= n;
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto s_pMap = std::make_unique<CGuildAreaProbe>();
    // The nine terrains are made once and reused; each input only gives them new coordinates and
    // decides which slots point to them.
    static std::array<CTerrain*, 9> s_apTerrains = []
    {
        std::array<CTerrain*, 9> terrains{};
        for (CTerrain*& rp : terrains)
            rp = CTerrain::New();
        return terrains;
    }();

    // The centre terrain and which of the nine slots hold a terrain.
    CGuildAreaProbe& rMap = *s_pMap;
    const WORD wCenterX = Take<WORD>(data, size), wCenterY = Take<WORD>(data, size);
    const WORD wFilled = Take<WORD>(data, size);
    for (int i = 0; i < 9; ++i)
    {
        // Slots run row by row around the centre: slot 4 is the centre itself, and slot 5 gives x
        // + 1, y + 0.
        const int x = int(wCenterX) + i % 3 - 1, y = int(wCenterY) + i / 3 - 1;
        // A neighbour outside the WORD range stays empty, since the cast below would wrap -1 to
        // 65535.
        const bool bFilled = (wFilled >> i) & 1 && x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF;
        rMap.m_pTerrain[size_t(i)] = bFilled ? s_apTerrains[size_t(i)] : nullptr;
        if (bFilled)
            s_apTerrains[size_t(i)]->SetCoordinate(WORD(x), WORD(y));
    }

    // Up to 16 rectangles, then cells to check: a cell is marked exactly when a rectangle covers it.
    rMap.ClearGuildArea();
    const int iCount = Take<uint8_t>(data, size) % 17;
    for (int i = 0; i < iCount; ++i)
    {
        // The edges are not sorted, so left may exceed right; such a rectangle covers no cell in
        // the check below.
        const long l = Take<int32_t>(data, size), t = Take<int32_t>(data, size);
        const long r = Take<int32_t>(data, size), b = Take<int32_t>(data, size);
        rMap.RegisterGuildArea(l, t, r, b);
    }
    std::array<std::vector<BYTE>, 9> masks;
    for (const CMapOutdoor::SGuildArea& c_rArea : rMap.GetGuildAreaList())
        rMap.MarkGuildArea(c_rArea, masks);
    rMap.ShowGuildArea();

    while (size >= 3)
    {
        const size_t uSlot = Take<uint8_t>(data, size) % 9;
        const int cx = Take<uint8_t>(data, size), cy = Take<uint8_t>(data, size);
        const CTerrain* c_pTerrain = rMap.m_pTerrain[uSlot];
        // Masks are 256 cells wide, row by row: cx 3, cy 2 is entry 515. An empty mask means
        // nothing was marked in that slot.
        const bool bMarked = !masks[uSlot].empty() && masks[uSlot][size_t(cy * 256 + cx)] == 255;
        bool bCovered = false;
        if (c_pTerrain)
        {
            WORD wX = 0, wY = 0;
            c_pTerrain->GetCoordinate(&wX, &wY);
            // Cell position in the whole world: terrain 2 with cx 5 gives 517.
            const long gx = long(wX) * 256 + cx, gy = long(wY) * 256 + cy;
            for (const CMapOutdoor::SGuildArea& c_rArea : rMap.GetGuildAreaList())
            {
                long x0, y0, x1, y1, tx, ty;
                BYTE sx, sy;
                CMapOutdoor::ConvertToMapCoords(float(c_rArea.lLeft), float(c_rArea.lTop), &x0, &y0, &sx, &sy, &tx,
                                                &ty);
                CMapOutdoor::ConvertToMapCoords(float(c_rArea.lRight), float(c_rArea.lBottom), &x1, &y1, &sx, &sy, &tx,
                                                &ty);
                bCovered = bCovered || (x0 <= gx && gx <= x1 && y0 <= gy && gy <= y1);
            }
        }
        // Fails both ways, on a covered cell left unmarked and on a marked cell outside every
        // rectangle. A slot without terrain must have no marks.
        if (bMarked != bCovered)
            __builtin_trap();
    }
    return 0;
}
