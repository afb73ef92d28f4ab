#include "ui/widget/SimpleWidgets.h"

#include "foundation/base/Crc32.h"
#include "graphics/screen/Screen.h"

namespace UI
{
void CBox::OnRender()
{
    CScreen::SetDiffusePackedColor(m_dwColor);
    CScreen::RenderBox2d(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom));
}

void CBar::OnRender()
{
    CScreen::SetDiffusePackedColor(m_dwColor);
    CScreen::RenderBar2d(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom));
}

void CLine::OnRender()
{
    CScreen::SetDiffusePackedColor(m_dwColor);
    CScreen::RenderLine2d(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom));
}

DWORD CBar3D::Type()
{
    static const DWORD s_dwType = GetCRC32("CBar3D");
    return s_dwType;
}

bool CBar3D::IsType(DWORD dwType)
{
    return dwType == Type() || CWindow::IsType(dwType);
}

void CBar3D::SetColor(DWORD dwLeft, DWORD dwRight, DWORD dwCenter)
{
    m_dwLeftColor = dwLeft;
    m_dwRightColor = dwRight;
    m_dwCenterColor = dwCenter;
}

void CBar3D::OnRender()
{
    const float fLeft = float(m_rect.left), fTop = float(m_rect.top);
    const float fRight = float(m_rect.right), fBottom = float(m_rect.bottom);
    CScreen::SetDiffusePackedColor(m_dwCenterColor);
    CScreen::RenderBar2d(fLeft, fTop, fRight, fBottom);
    CScreen::SetDiffusePackedColor(m_dwLeftColor);
    CScreen::RenderLine2d(fLeft, fTop, fRight, fTop);
    CScreen::RenderLine2d(fLeft, fTop, fLeft, fBottom);
    CScreen::SetDiffusePackedColor(m_dwRightColor);
    CScreen::RenderLine2d(fLeft, fBottom, fRight, fBottom);
    CScreen::RenderLine2d(fRight, fTop, fRight, fBottom);
}
} // namespace UI
