#pragma once
// A picture file (DDS, JPEG, TGA, BMP) as a resource: one texture and the picture's rectangle in it.
#include "graphics/resource/Resource.h"
#include "graphics/texture/GraphicImageTexture.h"

class CGraphicImage : public CResource
{
public:
    static TType Type();

    // dwFilter: the D3DX filter the texture is made with.
    explicit CGraphicImage(const char* c_szFileName, DWORD dwFilter = D3DX_FILTER_LINEAR);
    ~CGraphicImage() override;

    bool CreateDeviceObjects() override;
    void DestroyDeviceObjects() override;

    int GetWidth() const { return m_rect.right - m_rect.left; }
    int GetHeight() const { return m_rect.bottom - m_rect.top; }
    const RECT& GetRectReference() const { return m_rect; }
    const RECT* GetRectPointer() const { return &m_rect; }
    CGraphicImageTexture* GetTexturePointer() { return &m_imageTexture; }
    const CGraphicImageTexture& GetTextureReference() const { return m_imageTexture; }
    DWORD GetFilter() const { return m_dwFilter; }

    bool OnLoad(int iSize, const void* c_pvBuf) override;

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

    CGraphicImageTexture m_imageTexture;
    RECT m_rect{};
    DWORD m_dwFilter;
};
