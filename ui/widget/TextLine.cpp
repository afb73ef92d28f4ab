#include "ui/widget/TextLine.h"

#include "foundation/base/Saturate.h"
#include "foundation/codepage/CodePage.h"
#include "graphics/resource/ResourceManager.h"
#include "ui/window/WindowManager.h"

namespace UI
{
namespace
{
// Right-to-left text hangs from the window's right edge.
constexpr UINT c_uArabicCodePage = 1256;
} // namespace

CTextLine::CTextLine(PyObject* ppyObject) : CWindow(ppyObject)
{
    m_TextInstance.SetColorRGBA(0.78f, 0.78f, 0.78f, 1.0f);
    m_TextInstance.SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
    m_TextInstance.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_TOP);
}

void CTextLine::SetText(const char* c_szText)
{
    m_TextInstance.SetValue(c_szText ? c_szText : "");
    m_TextInstance.Update();
}

void CTextLine::SetFontName(const char* c_szFontName)
{
    const std::string strFileName = std::string(c_szFontName ? c_szFontName : "") + ".fnt";
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(strFileName.c_str()) : nullptr;
    // Another kind of resource under that name is no font.
    if (pResource && !pResource->IsType(CGraphicText::Type()))
        pResource = nullptr;
    m_TextInstance.SetTextPointer(static_cast<CGraphicText*>(pResource));
}

int CTextLine::GetCursorPosition() const
{
    int32_t lx = 0;
    int32_t ly = 0;
    CWindowManager::Instance().GetMousePosition(lx, ly);
    return m_TextInstance.PixelPositionToCharacterPosition(SaturateSub(lx, m_rect.left));
}

void CTextLine::OnUpdate()
{
    if (IsShow())
        m_TextInstance.Update();
}

void CTextLine::OnRender()
{
    if (IsShow())
        m_TextInstance.Render();
}

void CTextLine::OnPositionChanged()
{
    const LONG lx = GetDefaultCodePage() == c_uArabicCodePage ? m_rect.right : m_rect.left;
    m_TextInstance.SetPosition(float(lx), float(m_rect.top), 0.0f);
}
} // namespace UI
