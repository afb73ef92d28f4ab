/*
 * Loads a terrain's rasters from packed layer files and answers shadow colour lookups from them.
 * Each loader opens its file through OpenLayerFile, checks the size and, for attribute and water
 * maps, a little-endian header, and only then copies the payload into a fixed-size member array.
 * Initialize puts textures, height scale, water levels and shadow map back to their empty state
 * but leaves the height, tile, attribute and water id rasters as they are, so a reused terrain has
 * to load those anew. The texture set is one static pointer that all terrains share, and Clear
 * consults it too.
 */
#include "world/terrain/TerrainImpl.h"

#include "foundation/file/MappedFile.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "platform/Clock.h"
#include "world/terrain/TextureSet.h"

#include <bit>
#include <cmath>
#include <cstring>

CTextureSet* CTerrainImpl::ms_pTextureSet = nullptr;

namespace
{
// Fails on a null name or before the pack manager exists, and then leaves *ppbData alone. Use the
// returned pointer only while rFile lives: each loader keeps its CMappedFile on the stack until
// the copy is done.
bool OpenLayerFile(CMappedFile& rFile, const char* c_szFileName, const BYTE** ppbData)
{
    const void* c_pvData = nullptr;
    if (!c_szFileName || !CVeskPackManager::InstancePtr() ||
        !CVeskPackManager::Instance().Get(rFile, c_szFileName, &c_pvData))
        return false;
    *ppbData = static_cast<const BYTE*>(c_pvData);
    return true;
}

// Joining single bytes works at any address and on any host: bytes 4A 0A give 0x0A4A, or 2634. The
// water levels need this, as they start at the odd offset 7 + 16384.
WORD ReadWord(const BYTE* c_pb)
{
    return WORD(c_pb[0] | (c_pb[1] << 8));
}

// Little-endian words; on a little-endian host a plain copy.
void ReadWords(WORD* pwDest, const BYTE* c_pbSource, size_t uCount)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(pwDest, c_pbSource, uCount * sizeof(WORD));
    else
        for (size_t i = 0; i < uCount; ++i)
            pwDest[i] = ReadWord(c_pbSource + i * 2);
}

// Lets the log calls print a null file name with %s.
const char* NameOf(const char* c_szFileName)
{
    return c_szFileName ? c_szFileName : "";
}

// Built on the first call, so no terrain depends on the order in which static objects are
// constructed.
CTextureSet& DefaultTextureSet()
{
    static CTextureSet s_textureSet;
    return s_textureSet;
}
} // namespace

CTerrainImpl::CTerrainImpl()
{
    Initialize();
}

CTerrainImpl::~CTerrainImpl() = default;

void CTerrainImpl::Initialize()
{
    for (auto& rpTexture : m_apAlphaTexture)
        rpTexture = nullptr;
    m_byNumWater = 0;
    // BuildTerrainPatch takes level -1 as no water, so ids left in the water raster by an earlier
    // load draw nothing.
    m_lWaterHeight.fill(-1);
    // 0xFFFF reads back through GetShadowMapColor as 0xFFF8F8F8, nearly white, because a channel
    // holds only five bits.
    m_awShadowMap.fill(0xFFFF);
    m_fHeightScale = 0.0f;
    m_lpShadowTexture = nullptr;
}

void CTerrainImpl::Clear()
{
    // The bound keeps a larger texture set from running past the 256 slots. Initialize then
    // empties the whole array, including slots above the current set's count.
    const size_t uCount = std::min<size_t>(GetTextureSet()->GetTextureCount(), MAX_TEXTURE_COUNT);
    for (size_t i = 0; i < uCount; ++i)
        m_apAlphaTexture[i] = nullptr;
    Initialize();
}

bool CTerrainImpl::LoadHeightMap(const char* c_szFileName)
{
    Tracef("LoadRawHeightMapFile %s ", NameOf(c_szFileName));
    CMappedFile file;
    const BYTE* c_pbData = nullptr;
    if (!OpenLayerFile(file, c_szFileName, &c_pbData))
    {
        Tracen("Error");
        TraceError("CTerrainImpl::LoadHeightMap - %s OPEN ERROR", NameOf(c_szFileName));
        return false;
    }
    // Only a minimum: the tail of a longer file is ignored, while a shorter one would make the
    // copy read past its end. 131 x 131 words make 34322 bytes.
    if (file.Size() < c_uHeightMapFileSize)
    {
        TraceError("CTerrainImpl::LoadHeightMap - %s FILE SIZE ERROR", NameOf(c_szFileName));
        return false;
    }
    // The first word is sample (-1, -1); GetHeightMapValue adds 1 to both coordinates to step over
    // that border.
    ReadWords(m_awRawHeightMap.data(), c_pbData, m_awRawHeightMap.size());
    return true;
}

bool CTerrainImpl::RAW_LoadTileMap(const char* c_szFileName)
{
    Tracef("LoadSplatFile %s ", NameOf(c_szFileName));
    CMappedFile file;
    const BYTE* c_pbData = nullptr;
    if (!OpenLayerFile(file, c_szFileName, &c_pbData))
    {
        Tracen("Error");
        TraceError("CTerrainImpl::RAW_LoadTileMap - %s OPEN ERROR", NameOf(c_szFileName));
        return false;
    }
    // A minimum again, here 258 x 258 single bytes, or 66564.
    if (file.Size() < c_uTileMapFileSize)
    {
        TraceError("CTerrainImpl::RAW_LoadTileMap - %s FILE SIZE ERROR", NameOf(c_szFileName));
        return false;
    }
    std::memcpy(m_abyTileMap.data(), c_pbData, c_uTileMapFileSize);
    return true;
}

bool CTerrainImpl::LoadAttrMap(const char* c_szFileName)
{
    const DWORD dwStart = timeGetTime();
    Tracef("LoadAttrMapFile %s ", NameOf(c_szFileName));
    CMappedFile file;
    const BYTE* c_pbData = nullptr;
    if (!OpenLayerFile(file, c_szFileName, &c_pbData))
    {
        TraceError("CTerrainImpl::LoadAttrMap - %s OPEN ERROR", NameOf(c_szFileName));
        return false;
    }
    const size_t uSize = file.Size();
    // Has to come before the header words are read, and keeps the later subtraction of the header
    // size from wrapping around.
    if (uSize < c_uAttrMapHeaderSize)
    {
        TraceError(" CTerrainImpl::LoadAttrMap - %s FILE SIZE ERROR", NameOf(c_szFileName));
        return false;
    }
    const WORD wMagic = ReadWord(c_pbData);
    const WORD wWidth = ReadWord(c_pbData + 2);
    const WORD wHeight = ReadWord(c_pbData + 4);
    if (wMagic != c_wAttrMapMagic)
    {
        TraceError("CTerrainImpl::LoadAttrMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", NameOf(c_szFileName), wMagic,
                   c_wAttrMapMagic);
        return false;
    }
    if (wWidth != ATTRMAP_XSIZE)
    {
        TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_width(%d)!=ATTRMAP_XSIZE(%d)",
                   NameOf(c_szFileName), wWidth, ATTRMAP_XSIZE);
        return false;
    }
    if (wHeight != ATTRMAP_YSIZE)
    {
        TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_height(%d)!=ATTRMAP_YSIZE(%d)",
                   NameOf(c_szFileName), wHeight, ATTRMAP_YSIZE);
        return false;
    }
    // Unlike the height and tile maps, the size must match exactly: 6 header bytes plus 256 x 256
    // cells, 65542 in all.
    const size_t uRest = uSize - c_uAttrMapHeaderSize;
    if (uRest != m_abyAttrMap.size())
    {
        TraceError("CTerrainImpl::LoadAttrMap - %s FILE DATA SIZE(rest %d != need %d) ERROR", NameOf(c_szFileName),
                   int(uRest), int(m_abyAttrMap.size()));
        return false;
    }
    std::memcpy(m_abyAttrMap.data(), c_pbData + c_uAttrMapHeaderSize, m_abyAttrMap.size());
    Tracef("%d\n", int(timeGetTime() - dwStart));
    return true;
}

bool CTerrainImpl::LoadWaterMap(const char* c_szFileName)
{
    CMappedFile file;
    const BYTE* c_pbData = nullptr;
    if (!OpenLayerFile(file, c_szFileName, &c_pbData))
    {
        Tracen("Error");
        TraceError("CTerrainImpl::LoadWaterMap - %s OPEN ERROR", NameOf(c_szFileName));
        return false;
    }
    const size_t uSize = file.Size();
    if (uSize < c_uWaterMapHeaderSize)
    {
        TraceError("CTerrainImpl::LoadWaterMap - %s FILE SIZE ERROR", NameOf(c_szFileName));
        return false;
    }
    const WORD wMagic = ReadWord(c_pbData);
    const WORD wWidth = ReadWord(c_pbData + 2);
    const WORD wHeight = ReadWord(c_pbData + 4);
    if (wMagic != c_wWaterMapMagic)
    {
        TraceError("CTerrainImpl::LoadWaterMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", NameOf(c_szFileName), wMagic,
                   c_wWaterMapMagic);
        return false;
    }
    if (wWidth != WATERMAP_XSIZE)
    {
        TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_width(%d)!=WATERMAP_XSIZE(%d)",
                   NameOf(c_szFileName), wWidth, WATERMAP_XSIZE);
        return false;
    }
    if (wHeight != WATERMAP_YSIZE)
    {
        TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_height(%d)!=WATERMAP_YSIZE(%d)",
                   NameOf(c_szFileName), wHeight, WATERMAP_YSIZE);
        return false;
    }

    // Read before the size check because the count decides which sizes are valid. A byte holds at
    // most 255, so the loops below stay inside the 256 levels.
    m_byNumWater = c_pbData[6];
    const size_t uRest = uSize - c_uWaterMapHeaderSize;
    const size_t uIds = m_abyWaterMap.size();
    const BYTE* c_pbLevels = c_pbData + c_uWaterMapHeaderSize + uIds;
    // The width of a level is told from the file size alone: three levels leave 16384 + 6 = 16390
    // bytes as words and 16396 as 32-bit values. With no levels both sums agree and this branch
    // copies just the ids.
    if (uRest == uIds + 2 * size_t(m_byNumWater))
    {
        std::memcpy(m_abyWaterMap.data(), c_pbData + c_uWaterMapHeaderSize, uIds);
        // Words are widened unsigned, so 0xFFFF becomes 65535 and not the -1 that stands for no
        // water; only the 32-bit form can carry -1.
        for (size_t i = 0; i < m_byNumWater; ++i)
            m_lWaterHeight[i] = ReadWord(c_pbLevels + i * 2);
    }
    else if (uRest == uIds + 4 * size_t(m_byNumWater))
    {
        std::memcpy(m_abyWaterMap.data(), c_pbData + c_uWaterMapHeaderSize, uIds);
        for (size_t i = 0; i < m_byNumWater; ++i)
        {
            const BYTE* c_pb = c_pbLevels + i * 4;
            // Assembled unsigned so that the top byte can be shifted into the sign bit; the cast
            // then restores the sign, and FF FF FF FF gives -1.
            m_lWaterHeight[i] =
                int32_t(uint32_t(c_pb[0]) | uint32_t(c_pb[1]) << 8 | uint32_t(c_pb[2]) << 16 | uint32_t(c_pb[3]) << 24);
        }
    }
    else
    {
        TraceError("CTerrainImpl::LoadWaterMap - %s FILE DATA SIZE(rest %d != need %d) ERROR", NameOf(c_szFileName),
                   int(std::min<size_t>(uRest, 0x7fffffff)), int(uIds + 4 * size_t(m_byNumWater)));
        return false;
    }
    return true;
}

bool CTerrainImpl::LoadWaterMapWithReset(const char* c_szFileName)
{
    const DWORD dwStart = timeGetTime();
    if (LoadWaterMap(c_szFileName))
    {
        Tracef("LoadWaterMapFile %s %d\n", NameOf(c_szFileName), int(timeGetTime() - dwStart));
        return true;
    }
    // A refused file may already have changed m_byNumWater, and ids and levels may still be those
    // of an earlier load, so all three are reset together. 0xFF is the id BuildTerrainPatch skips.
    m_abyWaterMap.fill(0xFF);
    m_byNumWater = 0;
    m_lWaterHeight.fill(-1);
    TraceError("CMapOutdoor::LoadWaterMap LoadWaterMapFile(%s) Failed", NameOf(c_szFileName));
    return false;
}

bool CTerrainImpl::LoadShadowMap(const char* c_szFileName)
{
    const DWORD dwStart = timeGetTime();
    Tracef("LoadShadowMap %s ", NameOf(c_szFileName));
    CMappedFile file;
    const BYTE* c_pbData = nullptr;
    if (!OpenLayerFile(file, c_szFileName, &c_pbData))
    {
        TraceError(" CTerrain::LoadShadowMap - %s OPEN ERROR", NameOf(c_szFileName));
        return false;
    }
    // Exact size, as there is no header to check the file by.
    if (file.Size() != c_uShadowMapFileSize)
    {
        TraceError(" CTerrain::LoadShadowMap - %s SIZE ERROR", NameOf(c_szFileName));
        return false;
    }
    ReadWords(m_awShadowMap.data(), c_pbData, m_awShadowMap.size());
    Tracef("%d ms\n", int(timeGetTime() - dwStart));
    return true;
}

DWORD CTerrainImpl::GetShadowMapColor(float fx, float fy) const
{
    // Written so that NaN falls outside too.
    if (!(fx >= 0.0f && fy >= 0.0f && fx < float(TERRAIN_XSIZE) && fy < float(TERRAIN_YSIZE)))
        return 0xFFFFFFFF;

    // The scale is 255, not 256: column and row 255 are never read.
    const float fInvSize = 1.0f / float(TERRAIN_XSIZE);
    // One sample spans about 100.4 units: fx = 12800 gives 127.5 and so column 127.
    const int iColumn = int(std::floor(fx * fInvSize * 255.0f));
    const int iRow = int(std::floor(fy * fInvSize * 255.0f));
    // Bits 5 to 9 of the word feed red and green alike, bits 10 to 14 feed blue, each times 8. The
    // word 0x7C00 thus gives 0xFF0000F8.
    const DWORD v = DWORD(m_awShadowMap[size_t(iRow) * SHADOWMAP_XSIZE + size_t(iColumn)]) >> 5;
    const DWORD c = (v & 31) * 8;
    const DWORD b = (v >> 2) & 0xF8;
    return 0xFF000000 | (c << 16) | (c << 8) | b;
}

// Switches the set for all terrains at once. The pointer is kept without ownership, so a set
// passed in must outlive its use; null is never stored, which is why GetTextureSet always has a
// set to return.
void CTerrainImpl::SetTextureSet(CTextureSet* pTextureSet)
{
    ms_pTextureSet = pTextureSet ? pTextureSet : &DefaultTextureSet();
}

CTextureSet* CTerrainImpl::GetTextureSet()
{
    if (!ms_pTextureSet)
        SetTextureSet(nullptr);
    return ms_pTextureSet;
}
