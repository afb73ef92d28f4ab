/*
 * Holds one square of the outdoor map: it loads the square's files, derives normals from its
 * heights and answers questions about height, normal, water and attributes at a point. Terrains
 * come from a shared pool through New and go back through Delete, which clears them first. The
 * height scale has to be copied from the map before the height map is loaded, because the normals
 * are worked out from it during that load. The coordinate has to be set before GetHeight is asked,
 * since that takes positions on the whole map and subtracts the square's origin.
 */
#include "world/terrain/Terrain.h"

#include "foundation/log/Debug.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Clock.h"
#include "world/map/MapOutdoor.h"

#include <cmath>
#include <cstring>

CDynamicPool<CTerrain> CTerrain::ms_TerrainPool;

CTerrain* CTerrain::New()
{
    return ms_TerrainPool.Alloc();
}

// Null is accepted. Clearing before the free lets go of the images, mini map and guild marks
// instead of holding them while the object waits in the pool.
void CTerrain::Delete(CTerrain* pTerrain)
{
    if (!pTerrain)
        return;
    pTerrain->Clear();
    ms_TerrainPool.Free(pTerrain);
}

void CTerrain::DestroySystem()
{
    ms_TerrainPool.Destroy();
}

CTerrain::CTerrain()
{
    ClearPatches();
}

CTerrain::~CTerrain()
{
    ClearGuildAreaMarks();
    DeallocateSplats(false);
    CTerrain::Clear();
}

void CTerrain::ClearPatches()
{
    for (CTerrainPatch& rPatch : m_TerrainPatchList)
        rPatch.Clear();
}

void CTerrain::Clear()
{
    ClearGuildAreaMarks();
    CTerrainImpl::Clear();
    m_TerrainSplatPatch.fill({});
    m_bReady = false;
    m_strName.clear();
    // 0xFFFF stands for no place on the map. GetHeight then subtracts 65,535 * 25,600, so ordinary
    // positions fall outside the square and give 0.
    m_wX = m_wY = 0xFFFF;
    m_dwMarked = 0;
    m_ShadowGraphicImageInstance.Destroy();
    m_MiniMapGraphicImageInstance.Destroy();
    m_lpMiniMapTexture = nullptr;
    m_strMiniMapFileName.clear();
    ClearPatches();
}

void CTerrain::SetCoordinate(WORD wCoordX, WORD wCoordY)
{
    m_wX = wCoordX;
    m_wY = wCoordY;
}

void CTerrain::GetCoordinate(WORD* pwCoordX, WORD* pwCoordY) const
{
    *pwCoordX = m_wX;
    *pwCoordY = m_wY;
}

// Without an owner map the scale stays as it was. A later change of scale does not reach normals
// already made: CalculateNormal has to run again.
void CTerrain::CopySettingFromMap()
{
    if (m_pOwnerOutdoorMap)
        m_fHeightScale = m_pOwnerOutdoorMap->GetHeightScale();
}

bool CTerrain::LoadWaterMap(const char* c_szFileName)
{
    return LoadWaterMapWithReset(c_szFileName);
}

bool CTerrain::LoadHeightMap(const char* c_szFileName)
{
    // The normals are made whatever the file gave, but the map hears of a file it could not read: a terrain
    // without its heights is flat ground where the map has hills, and the map refuses it when entered.
    const bool isRead = CTerrainImpl::LoadHeightMap(c_szFileName);
    const DWORD dwStart = timeGetTime();
    CalculateNormal();
    Tracef("LoadHeightMap::CalculateNormal %d ms\n", int(timeGetTime() - dwStart));
    return isRead;
}

bool CTerrain::LoadAttrMap(const char* c_szFileName)
{
    return CTerrainImpl::LoadAttrMap(c_szFileName);
}

namespace
{
// The device texture of the image of that name, or null when the resource is no image or has no texture.
IDirect3DTexture8* PointImage(CGraphicImageInstance& rInstance, const char* c_szFileName)
{
    // The old image goes first, so a name that cannot be loaded leaves the instance empty instead
    // of showing the previous picture.
    rInstance.Destroy();
    if (!c_szFileName || !CResourceManager::InstancePtr())
        return nullptr;
    CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_szFileName);
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return nullptr;
    rInstance.SetImagePointer(static_cast<CGraphicImage*>(pResource));
    if (rInstance.IsEmpty() || rInstance.GetTextureReference().IsEmpty())
        return nullptr;
    return rInstance.GetTextureReference().GetD3DTexture();
}
} // namespace

void CTerrain::LoadShadowTexture(const char* c_szFileName)
{
    const DWORD dwStart = timeGetTime();
    IDirect3DTexture8* pTexture = PointImage(m_ShadowGraphicImageInstance, c_szFileName);
    if (!pTexture)
        TraceError(" CTerrain::LoadShadowTexture - ShadowTexture is Empty");
    m_lpShadowTexture = ComPtr<IDirect3DTexture8>(pTexture);
    Tracef("CTerrain::LoadShadowTexture %d ms\n", int(timeGetTime() - dwStart));
}

void CTerrain::LoadMiniMapTexture(const char* c_szFileName)
{
    const DWORD dwStart = timeGetTime();
    IDirect3DTexture8* pTexture = PointImage(m_MiniMapGraphicImageInstance, c_szFileName);
    m_lpMiniMapTexture = ComPtr<IDirect3DTexture8>(pTexture);
    // The name is kept only with a texture. PointImage returns null for a null name, so the string
    // is never assigned from a null pointer.
    m_strMiniMapFileName = pTexture ? c_szFileName : "";
    if (!pTexture)
        Tracen(" CTerrain::LoadMiniMapTexture - MiniMapTexture Error");
    else
        Tracef("CTerrain::LoadMiniMapTexture %d ms\n", int(timeGetTime() - dwStart));
}

// Takes the height difference between the two neighbours on each axis, which lie 400 units apart,
// and scales (nx, ny, 400) to length 127; 160000 is 400 squared. With nx = 300 and ny = 0 the
// length is 500, e is 0.254, and the bytes are 76, 0 and 101. The loops ask for samples one step
// outside the normal map on each side, so GetHeightMapValue must accept -1.
void CTerrain::CalculateNormal()
{
    const float s = m_fHeightScale;
    for (int y = 0; y < NORMALMAP_YSIZE; ++y)
        for (int x = 0; x < NORMALMAP_XSIZE; ++x)
        {
            const float nx = (float(GetHeightMapValue(x + 1, y)) - float(GetHeightMapValue(x - 1, y))) * s;
            const float ny = (float(GetHeightMapValue(x, y + 1)) - float(GetHeightMapValue(x, y - 1))) * s;
            const float e = 127.0f / std::sqrt(nx * nx + ny * ny + 160000.0f);
            // Each product lies within -127..127 (NaN only from a NaN scale, which gives 0).
            const auto ToByte = [](float f) { return std::isnan(f) ? char(0) : char(std::floor(f)); };
            char* pc = &m_acNormalMap[size_t(y * NORMALMAP_XSIZE + x) * 3];
            pc[0] = ToByte(e * nx);
            pc[1] = ToByte(e * ny);
            pc[2] = ToByte(e * 400.0f);
        }
}

// Positions outside the square give 0, which a caller cannot tell from ground at height 0. The far
// edge, 25,600, still counts as inside; there the samples one cell further on are read but get a
// weight of 0.
float CTerrain::GetHeight(int x, int y) const
{
    x -= int(m_wX) * TERRAIN_XSIZE;
    y -= int(m_wY) * TERRAIN_YSIZE;
    if (x < 0 || y < 0 || x > TERRAIN_XSIZE || y > TERRAIN_YSIZE)
        return 0.0f;

    const int cx = x / 200, fx = x % 200, cy = y / 200, fy = y % 200;
    const float h00 = ScaledHeight(cx, cy);
    const float h11 = ScaledHeight(cx + 1, cy + 1);
    // Each cell is two triangles split along the diagonal from (cx, cy) to (cx + 1, cy + 1), and
    // 0.005 is 1 / 200. With h00 = 0, h01 = 100, h11 = 200, fx = 50 and fy = 150 the result is 25
    // + 75 = 100. On the diagonal both formulas agree.
    if (fx <= fy)
    {
        const float h01 = ScaledHeight(cx, cy + 1);
        return h00 + (h11 - h01) * 0.005f * float(fx) + (h01 - h00) * 0.005f * float(fy);
    }
    const float h10 = ScaledHeight(cx + 1, cy);
    return h00 + (h11 - h10) * 0.005f * float(fy) + (h10 - h00) * 0.005f * float(fx);
}

namespace
{
// Negative values wrap into 0..25,599, values above 25,600 into 1..25,600.
int WrapNormalCoordinate(int v)
{
    constexpr int n = CTerrainImpl::TERRAIN_XSIZE;
    if (v < 0)
    {
        // The remainder of a negative number is negative or zero in C++, hence the added n: -1
        // becomes 25,599 and -25,600 becomes 0.
        const int r = int((int64_t(v) % n + n) % n);
        return r;
    }
    // Keeps the far edge as 25,600 instead of folding it to 0: 25,601 becomes 1, 51,200 becomes
    // 25,600 and 51,201 becomes 1.
    if (v > n)
        return int(int64_t(v) - int64_t(n) * (1 + (int64_t(v) - (n + 1)) / n));
    return v;
}
} // namespace

// Uses the sample at the cell's low corner without blending between neighbours. The position is
// wrapped into the square, not checked against its coordinate, so the caller must pick the right
// terrain. CalculateNormal stores x as the rise towards larger x, and the sign is turned here.
bool CTerrain::GetNormal(int x, int y, D3DXVECTOR3* pNormal) const
{
    x = WrapNormalCoordinate(x);
    y = WrapNormalCoordinate(y);
    const char* pc = &m_acNormalMap[size_t((y / 200) * NORMALMAP_XSIZE + x / 200) * 3];
    pNormal->x = -float(pc[0]) * c_fNormalScale;
    pNormal->y = float(pc[1]) * c_fNormalScale;
    pNormal->z = float(pc[2]) * c_fNormalScale;
    return true;
}

bool CTerrain::GetWaterHeight(WORD wCoordX, WORD wCoordY, long* plWaterHeight) const
{
    // The water map is 128 x 128: a larger index would read past it.
    if (wCoordX >= WATERMAP_XSIZE || wCoordY >= WATERMAP_YSIZE)
    {
        Tracef("CTerrain::GetWaterHeight (X %d, Y %d) ERROR!", wCoordX, wCoordY);
        return false;
    }
    // The cell holds an index into the water heights; one at or above the count has no height, so
    // the call fails and leaves the output untouched. The stored height is halved as an integer:
    // 301 gives 150.
    const BYTE byId = m_abyWaterMap[size_t(wCoordY) * WATERMAP_XSIZE + wCoordX];
    if (byId >= m_byNumWater)
    {
        Tracef("CTerrain::GetWaterHeight (X %d, Y %d) ERROR!", wCoordX, wCoordY);
        return false;
    }
    *plWaterHeight = long(m_lWaterHeight[byId] / 2);
    return true;
}

bool CTerrain::isAttrOn(WORD wCoordX, WORD wCoordY, BYTE byAttrFlag) const
{
    if (wCoordX >= ATTRMAP_XSIZE || wCoordY >= ATTRMAP_YSIZE)
    {
        Tracef("CTerrain::isAttrOn Coordiante Error! Return false... Input Coord - X : %d, Y : %d ( Limit X : %d, Y : "
               "%d)",
               wCoordX, wCoordY, ATTRMAP_XSIZE, ATTRMAP_YSIZE);
        return false;
    }
    const BYTE b = m_abyAttrMap[size_t(wCoordY) * ATTRMAP_XSIZE + wCoordX];
    // Flags below 16 ask whether any of their bits is set, so 0 is never on. Larger flags compare
    // the whole upper half: 0x20 matches a cell of 0x23 but not 0x63, and the flag's own lower
    // bits are ignored.
    if (byAttrFlag < 16)
        return (byAttrFlag & b) != 0;
    return ((byAttrFlag ^ b) & 0xF0) == 0;
}

CTerrainPatch* CTerrain::GetTerrainPatchPtr(BYTE byPatchNumX, BYTE byPatchNumY)
{
    if (byPatchNumX >= PATCH_XCOUNT || byPatchNumY >= PATCH_YCOUNT)
        return nullptr;
    return &m_TerrainPatchList[size_t(byPatchNumY) * PATCH_XCOUNT + byPatchNumX];
}

// Detaching leaves the pointer empty and makes the one Release here the only one, so its result,
// the count of references left, can be returned. An empty pointer gives 0 too.
ULONG CTerrain::ReleaseTexture(ComPtr<IDirect3DTexture8>& rpTexture)
{
    IDirect3DTexture8* pTexture = rpTexture.Detach();
    return pTexture ? pTexture->Release() : 0;
}

// The old marks go before anything can fail, so each early return leaves the terrain unmarked. The
// caller's array must hold GUILD_MARK_XSIZE * GUILD_MARK_YSIZE bytes, row by row.
void CTerrain::CreateGuildAreaMarks(const BYTE* c_pbyMarks)
{
    ReleaseTexture(m_lpMarkedTexture);
    m_dwMarked = 0;
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!c_pbyMarks || !pDevice)
        return;

    ComPtr<IDirect3DTexture8> pTexture;
    if (FAILED(pDevice->CreateTexture(GUILD_MARK_XSIZE, GUILD_MARK_YSIZE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                      pTexture.GetAddressOf())) ||
        !pTexture)
        return;
    D3DLOCKED_RECT locked{};
    if (FAILED(pTexture->LockRect(0, &locked, nullptr, 0)))
        return;
    for (int y = 0; y < GUILD_MARK_YSIZE; ++y)
    {
        // Rows are stepped by the pitch the lock reports, which may be larger than the width times
        // four bytes.
        DWORD* pdwRow = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch);
        // The mark goes into the alpha byte and the colour stays black: 0x80 becomes 0x80000000.
        for (int x = 0; x < GUILD_MARK_XSIZE; ++x)
            pdwRow[x] = DWORD(c_pbyMarks[y * GUILD_MARK_XSIZE + x]) << 24;
    }
    pTexture->UnlockRect(0);
    // The texture is handed over only once it is filled and unlocked; until then the local pointer
    // releases it on a failed lock.
    m_lpMarkedTexture = std::move(pTexture);
    m_dwMarked = 1;
}

void CTerrain::ClearGuildAreaMarks()
{
    ReleaseTexture(m_lpMarkedTexture);
    m_dwMarked = 0;
}
