#pragma once
// The raster store of one terrain (25,600 world units square): height, tile, attribute, water and shadow maps read
// from the sector's layer files, and the texture set every terrain shares.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"

#include <array>

class CTextureSet;

// The splat of one texture-set entry on a terrain: whether its alpha texture exists and must be rebuilt.
struct STerrainSplat
{
    DWORD Active = 0;
    DWORD NeedsUpdate = 0;
    IDirect3DTexture8* pd3dTexture = nullptr; // the alpha slot's texture, not owned here
};

class CTerrainImpl
{
public:
    enum
    {
        XSIZE = 128, // height cells of 200 units each way
        YSIZE = 128,
        HEIGHTMAP_RAW_XSIZE = XSIZE + 3,
        HEIGHTMAP_RAW_YSIZE = YSIZE + 3,
        NORMALMAP_XSIZE = XSIZE + 1,
        NORMALMAP_YSIZE = YSIZE + 1,
        TILEMAP_XSIZE = XSIZE * 2,
        TILEMAP_YSIZE = YSIZE * 2,
        TILEMAP_RAW_XSIZE = TILEMAP_XSIZE + 2,
        TILEMAP_RAW_YSIZE = TILEMAP_YSIZE + 2,
        ATTRMAP_XSIZE = XSIZE * 2,
        ATTRMAP_YSIZE = YSIZE * 2,
        WATERMAP_XSIZE = XSIZE,
        WATERMAP_YSIZE = YSIZE,
        SHADOWMAP_XSIZE = XSIZE * 2,
        SHADOWMAP_YSIZE = YSIZE * 2,
        PATCH_XCOUNT = 8,
        PATCH_YCOUNT = 8,
        MAX_TEXTURE_COUNT = 256,
        MAX_WATER_NUM = 256,
        TERRAIN_XSIZE = 25600,
        TERRAIN_YSIZE = 25600,
    };

    static constexpr WORD c_wAttrMapMagic = 2634;
    static constexpr WORD c_wWaterMapMagic = 5426;
    static constexpr size_t c_uHeightMapFileSize = HEIGHTMAP_RAW_XSIZE * HEIGHTMAP_RAW_YSIZE * sizeof(WORD);
    static constexpr size_t c_uTileMapFileSize = TILEMAP_RAW_XSIZE * TILEMAP_RAW_YSIZE;
    static constexpr size_t c_uAttrMapHeaderSize = 6;
    static constexpr size_t c_uWaterMapHeaderSize = 7;
    static constexpr size_t c_uShadowMapFileSize = SHADOWMAP_XSIZE * SHADOWMAP_YSIZE * sizeof(WORD);
    static_assert(c_uHeightMapFileSize == 34322 && c_uTileMapFileSize == 66564 && c_uShadowMapFileSize == 131072);

    CTerrainImpl();
    virtual ~CTerrainImpl();
    CTerrainImpl(const CTerrainImpl&) = delete;
    CTerrainImpl& operator=(const CTerrainImpl&) = delete;

    // Releases the splat textures, then Initialize.
    virtual void Clear();

    // Each true on success; a failure is logged and leaves the raster as it was unless said otherwise.
    bool LoadHeightMap(const char* c_szFileName);
    bool RAW_LoadTileMap(const char* c_szFileName);
    bool LoadAttrMap(const char* c_szFileName);
    // On a size mismatch the level count is already changed.
    bool LoadWaterMap(const char* c_szFileName);
    // The terrain's water load: a failure leaves no water at all (ids 255, no levels, every level -1).
    bool LoadWaterMapWithReset(const char* c_szFileName);
    bool LoadShadowMap(const char* c_szFileName);

    // ARGB of the shadow map at terrain-local world units; 0xFFFFFFFF outside the terrain.
    DWORD GetShadowMapColor(float fx, float fy) const;

    // Null selects the default set, made on first use.
    static void SetTextureSet(CTextureSet* pTextureSet);
    static CTextureSet* GetTextureSet();

    WORD GetHeightMapValue(int x, int y) const { return m_awRawHeightMap[(y + 1) * HEIGHTMAP_RAW_XSIZE + x + 1]; }
    const WORD* GetHeightMap() const { return m_awRawHeightMap.data(); }
    const BYTE* GetTileMap() const { return m_abyTileMap.data(); }
    const BYTE* GetAttrMap() const { return m_abyAttrMap.data(); }
    const BYTE* GetWaterMap() const { return m_abyWaterMap.data(); }
    const WORD* GetShadowMap() const { return m_awShadowMap.data(); }
    const char* GetNormalMap() const { return m_acNormalMap.data(); }
    const STerrainSplat& GetSplat(size_t uIndex) const { return m_TerrainSplatPatch[uIndex]; }
    IDirect3DTexture8* GetSplatTexture(size_t uIndex) const { return m_apAlphaTexture[uIndex].Get(); }
    DWORD GetTileCount(size_t uIndex) const { return m_adwTileCount[uIndex]; }
    DWORD GetPatchTileCount(size_t uPatch, size_t uIndex) const { return m_aadwPatchTileCount[uPatch][uIndex]; }
    IDirect3DTexture8* GetShadowTexture() const { return m_lpShadowTexture.Get(); }
    BYTE GetNumWater() const { return m_byNumWater; }
    long GetWaterHeightLevel(BYTE byIndex) const { return m_lWaterHeight[byIndex]; }
    float GetHeightScale() const { return m_fHeightScale; }
    void SetHeightScale(float fHeightScale) { m_fHeightScale = fHeightScale; }

protected:
    void Initialize();

    std::array<ComPtr<IDirect3DTexture8>, MAX_TEXTURE_COUNT> m_apAlphaTexture;

    std::array<WORD, HEIGHTMAP_RAW_XSIZE * HEIGHTMAP_RAW_YSIZE> m_awRawHeightMap{};
    std::array<BYTE, TILEMAP_RAW_XSIZE * TILEMAP_RAW_YSIZE> m_abyTileMap{};
    std::array<BYTE, ATTRMAP_XSIZE * ATTRMAP_YSIZE> m_abyAttrMap{};
    std::array<BYTE, WATERMAP_XSIZE * WATERMAP_YSIZE> m_abyWaterMap{};
    std::array<char, NORMALMAP_XSIZE * NORMALMAP_YSIZE * 3> m_acNormalMap{};

    float m_fHeightScale = 0.0f;

    // Splat book-keeping: tiles per texture, over the terrain and per patch.
    std::array<DWORD, MAX_TEXTURE_COUNT> m_adwTileCount{};
    std::array<std::array<DWORD, MAX_TEXTURE_COUNT>, PATCH_XCOUNT * PATCH_YCOUNT> m_aadwPatchTileCount{};
    std::array<STerrainSplat, MAX_TEXTURE_COUNT> m_TerrainSplatPatch{};
    bool m_isSplatGenerationPending = false;

    BYTE m_byNumWater = 0;
    std::array<int32_t, MAX_WATER_NUM> m_lWaterHeight{};

    ComPtr<IDirect3DTexture8> m_lpShadowTexture;
    std::array<WORD, SHADOWMAP_XSIZE * SHADOWMAP_YSIZE> m_awShadowMap{};

private:
    static CTextureSet* ms_pTextureSet;
};
