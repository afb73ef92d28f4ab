// The splat alpha textures of a terrain: which texture-set entries each patch uses, and one alpha texture per entry
// built from the tile map.
#include "foundation/log/Debug.h"
#include "platform/Clock.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int c_iTileRaw = CTerrainImpl::TILEMAP_RAW_XSIZE;
constexpr int c_iPatchTiles = 32;

// The patch a tile position belongs to along one axis, and the patch across a boundary it also counts for (-1: none).
int PrimaryPatch(int t)
{
    // Integer division puts t = 0 in patch 0 as well, since -1 / 32 is 0. Positions 1 to 32 give
    // 0, 33 to 64 give 1, and those past the last patch are clamped into it.
    return std::clamp((t - 1) / c_iPatchTiles, 0, CTerrainImpl::PATCH_XCOUNT - 1);
}

// The two tiles at a boundary count for both sides: at 32 the primary patch is 0 and this gives 1,
// at 33 the primary is 1 and this gives 0. A patch so also sees the tiles just across its edge.
int SecondPatch(int t)
{
    const int k = t / c_iPatchTiles;
    // The outer edges of the terrain have no patch on their far side.
    if (k < 1 || k > CTerrainImpl::PATCH_XCOUNT - 1)
        return -1;
    if (t == k * c_iPatchTiles)
        return k;
    if (t == k * c_iPatchTiles + 1)
        return k - 1;
    return -1;
}

// Number of entries the splat loops may index, entry 0 included; the cap keeps them within the
// per-entry tables. A texture set must be in place before the call.
size_t TextureSetSize()
{
    return std::min<size_t>(CTerrainImpl::GetTextureSet()->GetTextureCount(), CTerrainImpl::MAX_TEXTURE_COUNT);
}
} // namespace

// Adds to the counters without clearing them, so DeallocateSplats has to zero them first. A tile
// inside a patch raises one patch counter, one at an edge two, one at a corner four: j = 32, k =
// 33 counts for patches (0,1), (0,0), (1,1) and (1,0), row first.
void CTerrain::CalculatePatchTextureUse()
{
    for (int j = 0; j < c_iTileRaw; ++j)
    {
        const int py = PrimaryPatch(j), py2 = SecondPatch(j);
        for (int k = 0; k < c_iTileRaw; ++k)
        {
            const int px = PrimaryPatch(k), px2 = SecondPatch(k);
            const BYTE t = m_abyTileMap[size_t(j) * c_iTileRaw + k];
            ++m_aadwPatchTileCount[size_t(py) * PATCH_XCOUNT + px][t];
            if (px2 >= 0)
                ++m_aadwPatchTileCount[size_t(py) * PATCH_XCOUNT + px2][t];
            if (py2 >= 0)
                ++m_aadwPatchTileCount[size_t(py2) * PATCH_XCOUNT + px][t];
            if (px2 >= 0 && py2 >= 0)
                ++m_aadwPatchTileCount[size_t(py2) * PATCH_XCOUNT + px2][t];
            // Raised once per tile, so shared borders do not inflate the total. RAW_GenerateSplat
            // decides by it whether an entry gets a texture.
            ++m_adwTileCount[t];
        }
    }
}

bool CTerrain::RAW_AllocateSplats(const char* c_szFileName, bool bBGLoading)
{
    const DWORD dwStart = timeGetTime();
    RAW_LoadTileMap(c_szFileName);

    // Wipes the counters and the splat records, so marking and counting must come after it; a
    // NeedsUpdate mark set earlier would be overwritten.
    DeallocateSplats(bBGLoading);
    const size_t uCount = TextureSetSize();
    for (size_t i = 0; i < uCount; ++i)
        m_TerrainSplatPatch[i].NeedsUpdate = 1;
    // RAW_GenerateSplat returns at once unless this is set.
    m_isSplatGenerationPending = true;
    CalculatePatchTextureUse();
    RAW_GenerateSplat(bBGLoading);
    m_isSplatGenerationPending = false;
    Tracef("CTerrain::RAW_AllocateSplats %d\n", int(timeGetTime() - dwStart));
    return true;
}

void CTerrain::DeallocateSplats(bool)
{
    const size_t uCount = TextureSetSize();
    for (size_t i = 1; i < uCount; ++i)
    {
        ReleaseTexture(m_apAlphaTexture[i]);
        m_TerrainSplatPatch[i].pd3dTexture = nullptr;
    }
    m_adwTileCount.fill(0);
    for (auto& rCounts : m_aadwPatchTileCount)
        rCounts.fill(0);
    m_TerrainSplatPatch.fill({});
}

void CTerrain::RAW_GenerateSplat(bool)
{
    if (!m_isSplatGenerationPending)
        return;
    m_isSplatGenerationPending = false;
    const size_t uCount = TextureSetSize();
    // With just the empty entry 0 there is nothing to build.
    if (uCount < 2)
        return;

    // One buffer serves all entries, since each pass writes every cell of it.
    std::vector<BYTE> mask(size_t(c_iTileRaw) * c_iTileRaw);
    for (size_t i = 1; i < uCount; ++i)
    {
        STerrainSplat& rSplat = m_TerrainSplatPatch[i];
        if (!rSplat.NeedsUpdate)
            continue;

        if (m_adwTileCount[i] > 0)
        {
            if (rSplat.Active)
            {
                // A non-zero return is logged and the rebuild goes on regardless.
                if (const ULONG uLeft = ReleaseTexture(m_apAlphaTexture[i]))
                    TraceError(" CTerrain::RAW_GenerateSplat - TileCount > 0 : Alpha Texture Release(%d) ERROR",
                               int(uLeft));
                rSplat.pd3dTexture = nullptr;
            }
            // Active means that the entry has tiles, not that it has a texture: pd3dTexture is
            // null if AddTexture32 fails, and with the mark cleared the entry is not tried again
            // until it is marked anew.
            rSplat.Active = 1;
            rSplat.NeedsUpdate = 0;

            // A layer reaches one tile under the borders of the higher entries around it. Inner tiles are decided
            // without branches (tile maps are noisy), the border ring with its bounds checked.
            const BYTE byEntry = BYTE(i);
            constexpr int N = c_iTileRaw;
            const BYTE* c_pbyTile = m_abyTileMap.data();
            // Own tile on, lower entry off, higher entry on if one of its neighbours is this
            // entry. For a row 3 5 5 2, with like rows around it, entry 3 gives 255 255 0 0 and
            // entry 5 gives 0 255 255 0, so the two overlap by one tile.
            const auto BorderTile = [c_pbyTile, byEntry](int j, int k) -> BYTE
            {
                const BYTE t = c_pbyTile[j * N + k];
                if (t == byEntry)
                    return 255;
                if (t < byEntry)
                    return 0;
                for (int y = std::max(0, j - 1); y <= std::min(N - 1, j + 1); ++y)
                    for (int x = std::max(0, k - 1); x <= std::min(N - 1, k + 1); ++x)
                        if (c_pbyTile[y * N + x] == byEntry)
                            return 255;
                return 0;
            };
            for (int j = 0; j < N; ++j)
            {
                BYTE* pbyOut = mask.data() + size_t(j) * N;
                // The first and last rows lack a row above or below, so the pointers set up for
                // the inner loop would leave the map.
                if (j == 0 || j == N - 1)
                {
                    for (int k = 0; k < N; ++k)
                        pbyOut[k] = BorderTile(j, k);
                    continue;
                }
                const BYTE* c_pbyUp = c_pbyTile + (j - 1) * N;
                const BYTE* c_pbyRow = c_pbyTile + j * N;
                const BYTE* c_pbyDown = c_pbyTile + (j + 1) * N;
                for (int k = 1; k < N - 1; ++k)
                {
                    // Bitwise operators on purpose: && and || would bring back the branches. The
                    // neighbour test is computed even where the tile itself already decides the
                    // result.
                    const int iNear = (c_pbyUp[k - 1] == byEntry) | (c_pbyUp[k] == byEntry) |
                                      (c_pbyUp[k + 1] == byEntry) | (c_pbyRow[k - 1] == byEntry) |
                                      (c_pbyRow[k + 1] == byEntry) | (c_pbyDown[k - 1] == byEntry) |
                                      (c_pbyDown[k] == byEntry) | (c_pbyDown[k + 1] == byEntry);
                    const int iOn = (c_pbyRow[k] == byEntry) | ((c_pbyRow[k] > byEntry) & iNear);
                    // Turns 0 or 1 into a full mask byte: -1 cut to a byte is 255, and 0 stays 0.
                    pbyOut[k] = BYTE(-iOn);
                }
                pbyOut[0] = BorderTile(j, 0);
                pbyOut[N - 1] = BorderTile(j, N - 1);
            }
            // A plain pointer; the reference that keeps the texture alive is in m_apAlphaTexture.
            rSplat.pd3dTexture = AddTexture32(byEntry, mask.data());
        }
        else
        {
            if (rSplat.Active)
            {
                if (const ULONG uLeft = ReleaseTexture(m_apAlphaTexture[i]))
                    TraceError(" CTerrain::RAW_GenerateSplat - TileDount 0 : Alpha Texture Release(%d) ERROR",
                               int(uLeft));
                rSplat.pd3dTexture = nullptr;
            }
            rSplat.Active = 0;
            rSplat.NeedsUpdate = 0;
        }
    }
}

// Builds the alpha texture of one entry from a mask of c_iTileRaw by c_iTileRaw bytes and puts it
// in the entry's slot, releasing what was there first. The result is not an extra reference and
// holds until the slot is released. On failure it returns null and stores nothing.
IDirect3DTexture8* CTerrain::AddTexture32(BYTE byImageNum, const BYTE* c_pbyMask)
{
    ReleaseTexture(m_apAlphaTexture[byImageNum]);
    IDirect3DDevice8* pDevice = GetD3DDevice();
    // Chooses between 32-bit texels with 8 alpha bits and 16-bit texels with 4. The write loop
    // below must use the same choice, or it would write texels of the wrong size.
    const bool isA8 = IsBlockCompressionSupported();
    ComPtr<IDirect3DTexture8> pTexture;
    if (!pDevice ||
        FAILED(pDevice->CreateTexture(ALPHA_TEXTURE_SIZE, ALPHA_TEXTURE_SIZE, ALPHA_TEXTURE_LEVELS, 0,
                                      isA8 ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                      pTexture.GetAddressOf())) ||
        !pTexture)
    {
        TraceError("CTerrain::AddTexture32 - CreateTexture Error");
        return nullptr;
    }

    // Level 0 from the mask (its border ring read only as neighbours), then each level halves the one before.
    std::vector<BYTE> level(size_t(ALPHA_TEXTURE_SIZE) * ALPHA_TEXTURE_SIZE);
    for (int y = 0; y < ALPHA_TEXTURE_SIZE; ++y)
        for (int x = 0; x < ALPHA_TEXTURE_SIZE; ++x)
        {
            // Texel (x, y) comes from mask cell (x + 1, y + 1), which keeps the neighbour reads
            // inside the mask. This needs c_iTileRaw to be at least ALPHA_TEXTURE_SIZE + 2.
            const BYTE* pRow = c_pbyMask + size_t(y + 1) * c_iTileRaw + (x + 1);
            const int S = pRow[-c_iTileRaw - 1] + pRow[-c_iTileRaw] + pRow[-c_iTileRaw + 1] + pRow[-1] + pRow[1] +
                          pRow[c_iTileRaw - 1] + pRow[c_iTileRaw] + pRow[c_iTileRaw + 1];
            // Half the cell's own value, half the mean of its eight neighbours, which softens the
            // edges. At a straight edge an inner cell has S = 5 * 255 = 1275 and gives (255 + 159)
            // / 2 = 207; the outer one has S = 765 and gives 95 / 2 = 47.
            level[size_t(y) * ALPHA_TEXTURE_SIZE + x] = BYTE((pRow[0] + (S >> 3)) >> 1);
        }

    int iSize = ALPHA_TEXTURE_SIZE;
    for (UINT uLevel = 0; uLevel < ALPHA_TEXTURE_LEVELS; ++uLevel)
    {
        if (uLevel > 0)
        {
            const int iHalf = iSize / 2;
            std::vector<BYTE> next(size_t(iHalf) * iHalf);
            for (int y = 0; y < iHalf; ++y)
                for (int x = 0; x < iHalf; ++x)
                {
                    const BYTE* p = &level[size_t(y * 2) * iSize + x * 2];
                    // Mean of a 2 by 2 block, rounded down: 255, 255, 0, 0 gives 127. iSize is
                    // still the width of the finer level here, so it must not be halved before the
                    // loop ends.
                    next[size_t(y) * iHalf + x] = BYTE((p[0] + p[1] + p[iSize] + p[iSize + 1]) >> 2);
                }
            level.swap(next);
            iSize = iHalf;
        }

        D3DLOCKED_RECT locked{};
        // Without level 0 the texture is given up. A smaller level that cannot be locked is left
        // unwritten; as the halving is already done, the levels after it still get the right data.
        if (FAILED(pTexture->LockRect(uLevel, &locked, nullptr, 0)))
        {
            if (uLevel == 0)
                return nullptr; // the texture goes with pTexture
            continue;
        }
        for (int y = 0; y < iSize; ++y)
        {
            // Rows are Pitch bytes apart, which may be more than the texels take up.
            BYTE* pbRow = static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
            for (int x = 0; x < iSize; ++x)
            {
                const BYTE a = level[size_t(y) * iSize + x];
                if (isA8)
                    reinterpret_cast<DWORD*>(pbRow)[x] = DWORD(a) << 24;
                else
                    reinterpret_cast<WORD*>(pbRow)[x] = WORD(a << 8);
            }
        }
        pTexture->UnlockRect(uLevel);
    }

    m_apAlphaTexture[byImageNum] = std::move(pTexture);
    return m_apAlphaTexture[byImageNum].Get();
}
