#pragma once
// A texture made from a picture file (block-compressed DDS copied as it is, everything else through D3DX), or a
// blank one of a given size. Machines low on texture memory get smaller textures.
#include "graphics/texture/GraphicTexture.h"

#include <string>

class CDXTCImage;

class CGraphicImageTexture : public CGraphicTexture
{
public:
    static constexpr D3DCOLOR c_dwColorKey = 0xffff00ff;

    CGraphicImageTexture() = default;
    ~CGraphicImageTexture() override = default;

    void Destroy();
    // A blank texture of one level (font pages).
    bool Create(UINT uWidth, UINT uHeight, D3DFORMAT d3dFmt, DWORD dwFilter = D3DX_FILTER_LINEAR);
    // From the file when there is a name, else blank.
    bool CreateDeviceObjects();
    bool CreateFromMemoryFile(UINT uBufSize, const void* c_pvBuf, D3DFORMAT d3dFmt, DWORD dwFilter);
    bool CreateDDSTexture(const CDXTCImage& c_rImage);

    void SetFileName(const char* c_szFileName) { m_stFileName = c_szFileName ? c_szFileName : ""; }
    const std::string& GetFileNameString() const { return m_stFileName; }
    D3DFORMAT GetFormat() const { return m_d3dFmt; }

    bool Lock(int* pRetPitch, void** ppRetPixels, int iLevel = 0);
    void Unlock(int iLevel = 0);

private:
    // The smaller copy for low texture memory; the texture as it is when no reduction applies or it fails.
    void ReduceForLowMemory(const D3DXIMAGE_INFO& c_rInfo);

    D3DFORMAT m_d3dFmt = D3DFMT_UNKNOWN;
    DWORD m_dwFilter = 0;
    std::string m_stFileName;
};
