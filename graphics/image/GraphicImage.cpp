/*
 * Loads a picture from memory into one texture and records a rectangle covering all of it. OnLoad
 * fills both, OnClear empties both, and the device calls are passed on to the texture.
 */
#include "graphics/image/GraphicImage.h"

CGraphicImage::TType CGraphicImage::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicImage");
    return s_type;
}

CGraphicImage::CGraphicImage(const char* c_szFileName, DWORD dwFilter) : CResource(c_szFileName), m_dwFilter(dwFilter)
{
}

CGraphicImage::~CGraphicImage()
{
    m_imageTexture.Destroy();
}

bool CGraphicImage::CreateDeviceObjects()
{
    return m_imageTexture.CreateDeviceObjects();
}

void CGraphicImage::DestroyDeviceObjects()
{
    m_imageTexture.DestroyDeviceObjects();
}

bool CGraphicImage::OnLoad(int iSize, const void* c_pvBuf)
{
    if (!c_pvBuf)
        return false;
    m_imageTexture.SetFileName(GetFileName());
    if (!m_imageTexture.CreateFromMemoryFile(UINT(iSize), c_pvBuf, D3DFMT_UNKNOWN, m_dwFilter))
        return false;
    // Set only once the texture exists, because the size comes from it; GetWidth and GetHeight
    // read this rectangle, not the texture.
    m_rect = {0, 0, m_imageTexture.GetWidth(), m_imageTexture.GetHeight()};
    return true;
}

void CGraphicImage::OnClear()
{
    m_imageTexture.Destroy();
    m_rect = {};
}

bool CGraphicImage::OnIsEmpty() const
{
    return m_imageTexture.IsEmpty();
}

bool CGraphicImage::OnIsType(TType type) const
{
    return type == Type() || CResource::IsTypeOfResource(type);
}
