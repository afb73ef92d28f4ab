/*
 * Draws a shared image unscaled at a screen position, tinted by a colour. SetImagePointer swaps
 * the counted reference and then tells derived classes through OnSetImagePointer. Render checks
 * for an empty image before it calls OnRender, so overrides can use m_pImage without a null test.
 */
#include "graphics/image/GraphicImageInstance.h"

#include "graphics/image/ImageQuad.h"

CGraphicImageInstance::TType CGraphicImageInstance::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicImageInstance");
    return s_type;
}

CGraphicImageInstance::~CGraphicImageInstance()
{
    if (m_pImage)
        m_pImage->Release();
}

void CGraphicImageInstance::Destroy()
{
    SetImagePointer(nullptr);
    m_DiffuseColor = {1.0f, 1.0f, 1.0f, 1.0f};
    m_v2Position = {0.0f, 0.0f};
}

void CGraphicImageInstance::SetImagePointer(CGraphicImage* pImage)
{
    ReplaceReference(m_pImage, pImage);
    // Also runs when the image is set to null, so an override must test IsEmpty before reading a
    // size.
    OnSetImagePointer();
}

bool CGraphicImageInstance::IsEmpty() const
{
    return !m_pImage || m_pImage->IsEmpty();
}

int CGraphicImageInstance::GetWidth() const
{
    return IsEmpty() ? 0 : m_pImage->GetWidth();
}

int CGraphicImageInstance::GetHeight() const
{
    return IsEmpty() ? 0 : m_pImage->GetHeight();
}

CGraphicTexture* CGraphicImageInstance::GetTexturePointer() const
{
    return m_pImage ? m_pImage->GetTexturePointer() : nullptr;
}

const CGraphicTexture& CGraphicImageInstance::GetTextureReference() const
{
    return m_pImage->GetTextureReference();
}

void CGraphicImageInstance::Render()
{
    if (!IsEmpty())
        OnRender();
}

void CGraphicImageInstance::OnRender()
{
    const CGraphicTexture& rTexture = m_pImage->GetTextureReference();
    // The texture's size divides the texture coordinates, so zero must not get through.
    if (rTexture.GetWidth() <= 0 || rTexture.GetHeight() <= 0)
        return;
    const RECT& rc = m_pImage->GetRectReference();
    SPDTVertex vertices[4];
    SetImageQuadUV(vertices, float(rc.left), float(rc.top), float(rc.right), float(rc.bottom),
                   float(rTexture.GetWidth()), float(rTexture.GetHeight()));
    // Direct3D 8 pixel centres lie on whole coordinates; without the half-pixel shift, filtering
    // would blur the image.
    const float x1 = m_v2Position.x - 0.5f;
    const float y1 = m_v2Position.y - 0.5f;
    SetImageQuadPositions(vertices, x1, y1, x1 + float(m_pImage->GetWidth()), y1 + float(m_pImage->GetHeight()),
                          ImageQuadColor(m_DiffuseColor));
    DrawImageQuad(vertices, rTexture.GetD3DTexture());
}
