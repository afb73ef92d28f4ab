/*
 * Builds a texture along one of three routes: blank, block-compressed from a DDS, or decoded by
 * D3DX. CreateDeviceObjects chooses blank or file by whether a file name is set, and
 * CreateFromMemoryFile tries the DDS header before it turns to D3DX. On machines low on texture
 * memory both file routes shrink the result, the DDS one by leaving out the largest level and the
 * other by copying into a smaller texture. The empty flag is cleared only after a route has
 * succeeded.
 */
#include "graphics/texture/GraphicImageTexture.h"

#include "foundation/file/MappedFile.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/image/DXTCImage.h"

#include <algorithm>

namespace
{
// Copies every level the two textures share.
bool CopyLevels(IDirect3DTexture8* pSource, IDirect3DTexture8* pDest, UINT uLevels, DWORD dwFilter)
{
    // Taking the smallest of the three counts keeps GetSurfaceLevel within both chains.
    uLevels = std::min({uLevels, UINT(pSource->GetLevelCount()), UINT(pDest->GetLevelCount())});
    for (UINT i = 0; i < uLevels; ++i)
    {
        ComPtr<IDirect3DSurface8> source;
        ComPtr<IDirect3DSurface8> dest;
        if (FAILED(pSource->GetSurfaceLevel(i, source.GetAddressOf())) ||
            FAILED(pDest->GetSurfaceLevel(i, dest.GetAddressOf())) ||
            FAILED(
                D3DXLoadSurfaceFromSurface(dest.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr, dwFilter, 0)))
            return false;
    }
    return true;
}

// Formats of 24 or 32 bits become 16-bit ones: four alpha bits where the source has alpha, one
// where it has none. Other formats come back unchanged, which the caller reads as nothing to gain.
D3DFORMAT ReducedFormat(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
        return D3DFMT_A1R5G5B5;
    case D3DFMT_A8R8G8B8:
        return D3DFMT_A4R4G4B4;
    default:
        return format;
    }
}
} // namespace

void CGraphicImageTexture::Destroy()
{
    CGraphicTexture::Destroy();
    m_stFileName.clear();
    m_d3dFmt = D3DFMT_UNKNOWN;
    m_dwFilter = 0;
}

bool CGraphicImageTexture::Create(UINT uWidth, UINT uHeight, D3DFORMAT d3dFmt, DWORD dwFilter)
{
    // Destroy also clears the file name, and that is what sends CreateDeviceObjects down the blank
    // route. The size and format must therefore be set after it.
    Destroy();
    m_width = int(uWidth);
    m_height = int(uHeight);
    m_d3dFmt = d3dFmt;
    m_dwFilter = dwFilter;
    return CreateDeviceObjects();
}

bool CGraphicImageTexture::CreateDeviceObjects()
{
    if (!m_stFileName.empty())
    {
        // The mapped file owns the bytes, so the texture has to be finished before this object
        // leaves the scope.
        CMappedFile file;
        const void* c_pvData = nullptr;
        CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
        if (!pPackManager || !pPackManager->Get(file, m_stFileName.c_str(), &c_pvData))
            return false;
        return CreateFromMemoryFile(file.Size(), c_pvData, m_d3dFmt, m_dwFilter);
    }
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!pDevice || FAILED(pDevice->CreateTexture(UINT(m_width), UINT(m_height), 1, 0, m_d3dFmt, D3DPOOL_MANAGED,
                                                  m_lpd3dTexture.GetAddressOf())))
        return false;
    m_bEmpty = false;
    return true;
}

bool CGraphicImageTexture::CreateFromMemoryFile(UINT uBufSize, const void* c_pvBuf, D3DFORMAT d3dFmt, DWORD dwFilter)
{
    CDXTCImage image;
    // A buffer whose header is not accepted here is no error; it goes on to D3DX as an ordinary
    // picture.
    if (image.LoadHeaderFromMemory(static_cast<const BYTE*>(c_pvBuf), uBufSize))
        return CreateDDSTexture(image);

    D3DXIMAGE_INFO info{};
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(GetD3DDevice(), c_pvBuf, uBufSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, d3dFmt, D3DPOOL_MANAGED, dwFilter, dwFilter,
                                                   c_dwColorKey, &info, nullptr, m_lpd3dTexture.GetAddressOf())))
    {
        TraceError("CreateFromMemoryFile: Cannot create texture");
        return false;
    }
    // The size comes from the picture's own header, not from the texture, whose sides may be
    // larger.
    m_width = int(info.Width);
    m_height = int(info.Height);
    ReduceForLowMemory(info);
    m_bEmpty = false;
    return true;
}

// Runs after m_width and m_height are set and leaves them alone, so the picture keeps its nominal
// size while its texture shrinks. On a weak adapter a 512 x 256 A8R8G8B8 picture becomes 256 x 128
// in A4R4G4B4, and its top level falls from 524288 to 65536 bytes. On other adapters only the
// format changes.
void CGraphicImageTexture::ReduceForLowMemory(const D3DXIMAGE_INFO& c_rInfo)
{
    const D3DFORMAT reduced = ReducedFormat(c_rInfo.Format);
    const UINT uHalving = IsWeakAdapter() ? 1 : 0;
    if (!IsLowTextureMemory() || (uHalving == 0 && reduced == c_rInfo.Format))
        return;
    ComPtr<IDirect3DTexture8> small;
    const UINT uWidth = std::max(1u, c_rInfo.Width >> uHalving);
    const UINT uHeight = std::max(1u, c_rInfo.Height >> uHalving);
    if (FAILED(D3DXCreateTexture(GetD3DDevice(), uWidth, uHeight, c_rInfo.MipLevels, 0, reduced, D3DPOOL_MANAGED,
                                 small.GetAddressOf())))
        return;
    // A copy that failed leaves the small texture with empty levels: the full-size one stays and draws the picture.
    if (CopyLevels(m_lpd3dTexture.Get(), small.Get(), c_rInfo.MipLevels, D3DX_FILTER_LINEAR))
        m_lpd3dTexture = std::move(small);
}

bool CGraphicImageTexture::CreateDDSTexture(const CDXTCImage& c_rImage)
{
    if (!c_rImage.IsComplete())
    {
        TraceError("CreateDDSTexture: %s is shorter than its levels", m_stFileName.c_str());
        return false;
    }
    int iLevels = c_rImage.GetMipLevelCount();
    const D3DFORMAT format = c_rImage.GetFormat() == CDXTCImage::FORMAT_DXT5   ? D3DFMT_DXT5
                             : c_rImage.GetFormat() == CDXTCImage::FORMAT_DXT3 ? D3DFMT_DXT3
                                                                               : D3DFMT_DXT1;
    // Without block support the blocks still need a texture to be decoded from. The scratch pool
    // allows formats the device cannot use, but such a texture can only be a source for copying,
    // not be drawn.
    const bool bCompressed = IsBlockCompressionSupported();
    UINT uWidth = c_rImage.GetWidth();
    UINT uHeight = c_rImage.GetHeight();
    int iSkip = 0;
    // Only a chain with more than one level can lose its largest. A 256 x 256 picture with 9
    // levels becomes 128 x 128 with 8, and level 1 of the file fills level 0 of the texture. The
    // lower bound of 1 keeps a side that is already 1 from turning into 0.
    if (IsLowTextureMemory() && iLevels > 1)
    {
        iSkip = 1;
        uWidth = std::max(1u, uWidth >> 1);
        uHeight = std::max(1u, uHeight >> 1);
        --iLevels;
    }

    ComPtr<IDirect3DTexture8> texture;
    D3DSURFACE_DESC desc{};
    // The levels are copied as they are: a texture the device made another size cannot take them.
    if (FAILED(D3DXCreateTexture(GetD3DDevice(), uWidth, uHeight, UINT(iLevels), 0, format,
                                 bCompressed ? D3DPOOL_MANAGED : D3DPOOL_SCRATCH, texture.GetAddressOf())) ||
        FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width != uWidth || desc.Height != uHeight ||
        desc.Format != format)
    {
        TraceError("CreateDDSTexture: Cannot creatre texture");
        return false;
    }
    iLevels = std::min(iLevels, int(texture->GetLevelCount()));
    for (int i = 0; i < iLevels; ++i)
    {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(UINT(i), &locked, nullptr, 0)))
        {
            TraceError("CreateDDSTexture: Cannot lock texture");
            continue;
        }
        // The pitch is passed on because the rows of a locked level may lie further apart than
        // their data is long.
        c_rImage.Copy(i + iSkip, static_cast<BYTE*>(locked.pBits), size_t(locked.Pitch));
        texture->UnlockRect(UINT(i));
    }

    if (bCompressed)
    {
        m_lpd3dTexture = std::move(texture);
    }
    else
    {
        // The device cannot sample blocks: D3DX decodes them into 16 bits.
        const D3DFORMAT decoded = format == D3DFMT_DXT1 ? D3DFMT_A1R5G5B5 : D3DFMT_A4R4G4B4;
        // DXT1 has at most one bit of alpha, so A1R5G5B5 can hold it; DXT3 and DXT5 carry graded
        // alpha and need the four bits of A4R4G4B4. Both textures have the same size, so the copy
        // needs no filter.
        ComPtr<IDirect3DTexture8> sixteen;
        if (FAILED(D3DXCreateTexture(GetD3DDevice(), uWidth, uHeight, UINT(iLevels), 0, decoded, D3DPOOL_MANAGED,
                                     sixteen.GetAddressOf())))
        {
            TraceError("CreateDDSTexture: Cannot creatre texture");
            return false;
        }
        CopyLevels(texture.Get(), sixteen.Get(), UINT(iLevels), D3DX_FILTER_NONE);
        m_lpd3dTexture = std::move(sixteen);
    }
    m_width = int(uWidth);
    m_height = int(uHeight);
    m_bEmpty = false;
    return true;
}

// Locks the whole level for reading and writing. On failure the two outputs are left untouched;
// after success the pixels are valid until Unlock is called with the same level.
bool CGraphicImageTexture::Lock(int* pRetPitch, void** ppRetPixels, int iLevel)
{
    D3DLOCKED_RECT locked{};
    if (!m_lpd3dTexture || FAILED(m_lpd3dTexture->LockRect(UINT(iLevel), &locked, nullptr, 0)))
        return false;
    *pRetPitch = locked.Pitch;
    *ppRetPixels = locked.pBits;
    return true;
}

void CGraphicImageTexture::Unlock(int iLevel)
{
    if (m_lpd3dTexture)
        m_lpd3dTexture->UnlockRect(UINT(iLevel));
}
