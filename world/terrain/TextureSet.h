#pragma once
// The numbered ground textures an outdoor map paints its terrains with. Entry 0 is always empty: tile value 0 means
// no ground texture.
#include "graphics/image/GraphicImageInstance.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>
#include <vector>

class CTextureSet
{
public:
    struct STexture
    {
        STexture() { D3DXMatrixIdentity(&m_matTransform); }
        STexture(const STexture&) = delete;
        STexture& operator=(const STexture&) = delete;
        STexture(STexture&& rOther) noexcept;
        STexture& operator=(STexture&& rOther) noexcept;

        std::string stFilename;
        IDirect3DTexture8* pd3dTexture = nullptr; // the image's, not owned
        // No texel of it lets through what lies under it.
        bool bOpaque = false;
        CGraphicImageInstance ImageInstance;
        float UScale = 4.0f;
        float VScale = 4.0f;
        float UOffset = 0.0f;
        float VOffset = 0.0f;
        BYTE bSplat = 1;
        WORD Begin = 0;
        WORD End = 0;
        D3DXMATRIX m_matTransform; // terrain texture coordinates to this texture's
    };

    // The most entries a set holds, entry 0 included: the splat tables have 256 slots.
    static constexpr long MAX_TEXTURE_COUNT = 256;

    CTextureSet() = default;
    virtual ~CTextureSet();
    CTextureSet(const CTextureSet&) = delete;
    CTextureSet& operator=(const CTextureSet&) = delete;

    bool Load(const char* c_szTextureSetFileName, float fTerrainTexCoordBase);
    bool SetTexture(size_t ulIndex, const char* c_szFileName, float fuScale, float fvScale, float fuOffset,
                    float fvOffset, bool bSplat, WORD usBegin, WORD usEnd, float fTerrainTexCoordBase);
    // The error entry for an index at or past the count.
    STexture& GetTexture(size_t ulIndex);
    size_t GetTextureCount() const { return m_Textures.size(); }
    const char* GetFileName() const { return m_stFileName.c_str(); }
    void Clear();

private:
    std::vector<STexture> m_Textures;
    STexture m_ErrorTexture;
    std::string m_stFileName;
};
