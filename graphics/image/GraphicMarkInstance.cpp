/*
 * Draws one cell of a page image that holds many small marks in rows. The file name is stored
 * first, Load then fetches the page and takes a reference on it, and Render picks the cell by
 * index. Destroy keeps the name, so Load can fetch the page again afterwards.
 */
#include "graphics/image/GraphicMarkInstance.h"

#include "foundation/log/Debug.h"
#include "graphics/image/ImageQuad.h"
#include "graphics/resource/ResourceManager.h"

CGraphicMarkInstance::TType CGraphicMarkInstance::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicMarkInstance");
    return s_type;
}

CGraphicMarkInstance::~CGraphicMarkInstance()
{
    if (m_pImage)
        m_pImage->Release();
}

void CGraphicMarkInstance::Destroy()
{
    __SetImagePointer(nullptr);
    m_DiffuseColor = {1.0f, 1.0f, 1.0f, 1.0f};
    m_v2Position = {0.0f, 0.0f};
    m_uIndex = 0;
    m_fScale = 1.0f;
}

void CGraphicMarkInstance::Load()
{
    if (m_stImageFileName.empty())
        return;
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(m_stImageFileName.c_str()) : nullptr;
    if (!pResource)
    {
        TraceError("CGraphicMarkinstance::Load - [%s] NOT EXIST", m_stImageFileName.c_str());
        return;
    }
    // The type test makes the cast valid; a resource of another type is ignored without a log
    // line, and the current page stays.
    if (pResource->IsType(CGraphicImage::Type()))
        __SetImagePointer(static_cast<CGraphicImage*>(pResource));
}

void CGraphicMarkInstance::__SetImagePointer(CGraphicImage* pImage)
{
    ReplaceReference(m_pImage, pImage);
    OnSetImagePointer();
}

bool CGraphicMarkInstance::IsEmpty() const
{
    return !m_pImage || m_pImage->IsEmpty();
}

void CGraphicMarkInstance::Render()
{
    if (!IsEmpty())
        OnRender();
}

void CGraphicMarkInstance::OnRender()
{
    const UINT uColumns = UINT(m_pImage->GetWidth() / c_iMarkWidth);
    const CGraphicTexture& rTexture = m_pImage->GetTextureReference();
    // A page narrower than one cell gives zero columns, so this return must come before the modulo
    // and division below.
    if (m_pImage->GetWidth() < c_iMarkWidth || rTexture.GetWidth() <= 0 || rTexture.GetHeight() <= 0)
        return;
    // Cells count left to right, then down: on a 512-pixel page there are 32 columns, so index 33
    // is column 1, row 1, at (16, 12).
    const float fLeft = float((m_uIndex % uColumns) * c_iMarkWidth);
    const float fTop = float((m_uIndex / uColumns) * c_iMarkHeight);
    SPDTVertex vertices[4];
    // Counted from the texture's corner; a row past the page samples beyond it.
    SetImageQuadUV(vertices, fLeft, fTop, fLeft + c_iMarkWidth, fTop + c_iMarkHeight, float(rTexture.GetWidth()),
                   float(rTexture.GetHeight()));
    const float x1 = m_v2Position.x - 0.5f;
    const float y1 = m_v2Position.y - 0.5f;
    // The scale applies to the cell's size only, so the mark grows right and down from its
    // position.
    SetImageQuadPositions(vertices, x1, y1, m_v2Position.x + c_iMarkWidth * m_fScale - 0.5f,
                          m_v2Position.y + c_iMarkHeight * m_fScale - 0.5f, ImageQuadColor(m_DiffuseColor));
    DrawImageQuad(vertices, rTexture.GetD3DTexture());
}
