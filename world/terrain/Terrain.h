#pragma once
// One loaded terrain of an outdoor map: the raster store plus what needs the device (normal map, splat alpha
// textures, shadow, minimap and guild-area mark textures) and its 64 patches. Terrains are pooled and reused.
#include "foundation/base/Pool.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/image/GraphicImageInstance.h"
#include "world/terrain/TerrainImpl.h"
#include "world/terrain/TerrainPatch.h"

#include <string>

class CMapOutdoor;

class CTerrain : public CTerrainImpl, public CGraphicBase
{
public:
    enum
    {
        GUILD_MARK_XSIZE = 256,
        GUILD_MARK_YSIZE = 256,
        ALPHA_TEXTURE_SIZE = 256,
        ALPHA_TEXTURE_LEVELS = 5,
    };
    static constexpr float c_fNormalScale = 1.0f / 127.0f;

    static CTerrain* New();
    static void Delete(CTerrain* pTerrain);
    static void DestroySystem();

    CTerrain();
    ~CTerrain() override;

    void Clear() override;
    virtual void CalculatePatchTextureUse();

    void SetMapOutdoor(CMapOutdoor* pOwnerOutdoorMap) { m_pOwnerOutdoorMap = pOwnerOutdoorMap; }
    CMapOutdoor* GetMapOutdoor() const { return m_pOwnerOutdoorMap; }
    void SetCoordinate(WORD wCoordX, WORD wCoordY);
    void GetCoordinate(WORD* pwCoordX, WORD* pwCoordY) const;
    void CopySettingFromMap();
    void SetName(const std::string& c_rstrName) { m_strName = c_rstrName; }
    const std::string& GetName() const { return m_strName; }
    void SetReady(bool bReady) { m_bReady = bReady; }
    bool IsReady() const { return m_bReady; }

    bool LoadWaterMap(const char* c_szFileName);
    bool LoadHeightMap(const char* c_szFileName);
    bool LoadAttrMap(const char* c_szFileName);
    bool RAW_AllocateSplats(const char* c_szFileName, bool bBGLoading);
    void LoadShadowTexture(const char* c_szFileName);
    void LoadMiniMapTexture(const char* c_szFileName);
    IDirect3DTexture8* GetMiniMapTexture() const { return m_lpMiniMapTexture.Get(); }
    // The name the minimap's picture was loaded by; empty without one.
    const std::string& GetMiniMapFileName() const { return m_strMiniMapFileName; }

    void BuildAllPatches();
    void BuildTerrainPatch(BYTE byPatchNumX, BYTE byPatchNumY);
    CTerrainPatch* GetTerrainPatchPtr(BYTE byPatchNumX, BYTE byPatchNumY);

    float GetHeight(int x, int y) const;
    bool GetNormal(int x, int y, D3DXVECTOR3* pNormal) const;
    bool GetWaterHeight(WORD wCoordX, WORD wCoordY, long* plWaterHeight) const;
    bool isAttrOn(WORD wCoordX, WORD wCoordY, BYTE byAttrFlag) const;

    // The marks are 256 x 256 bytes, one per 100-unit cell.
    void CreateGuildAreaMarks(const BYTE* c_pbyMarks);
    void ClearGuildAreaMarks();
    bool IsMarked() const { return m_dwMarked != 0; }
    IDirect3DTexture8* GetMarkedTexture() const { return m_lpMarkedTexture.Get(); }

    void DeallocateSplats(bool bBGLoading);
    void RAW_GenerateSplat(bool bBGLoading);
    // Builds the alpha texture of entry i from its 258 x 258 mask into slot i; null on failure.
    IDirect3DTexture8* AddTexture32(BYTE byImageNum, const BYTE* c_pbyMask);

protected:
    void CalculateTerrainPatch();
    void CalculateNormal();
    // Height sample (x, y) of the 129 x 129 grid (the border samples at -1 and 129 included) times the scale.
    float ScaledHeight(int x, int y) const { return float(GetHeightMapValue(x, y)) * m_fHeightScale; }
    // Drops the one reference we own (a device binding the texture holds its own); answers the references left.
    static ULONG ReleaseTexture(ComPtr<IDirect3DTexture8>& rpTexture);
    void ClearPatches();

    std::string m_strName;
    WORD m_wX = 0xFFFF;
    WORD m_wY = 0xFFFF;
    bool m_bReady = false;
    CGraphicImageInstance m_ShadowGraphicImageInstance;
    CGraphicImageInstance m_MiniMapGraphicImageInstance;
    ComPtr<IDirect3DTexture8> m_lpMiniMapTexture;
    std::string m_strMiniMapFileName;
    CMapOutdoor* m_pOwnerOutdoorMap = nullptr;
    std::array<CTerrainPatch, PATCH_XCOUNT * PATCH_YCOUNT> m_TerrainPatchList;
    DWORD m_dwMarked = 0;
    ComPtr<IDirect3DTexture8> m_lpMarkedTexture;

    static CDynamicPool<CTerrain> ms_TerrainPool;
};
