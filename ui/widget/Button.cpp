/*
 * Implements clickable widgets that swap between prepared images and report to a Python handler by
 * method name. Mouse events change the pressed flag and the current image, then call the script,
 * so a handler sees the new state. SetCurrentVisual is the common path for changing the image, and
 * OnRender draws whichever one is current. The latching kinds act on the press and keep their
 * state when the cursor leaves, while the plain button reports its click on release. The drag
 * button also confines its position to an area and reports moves made while pressed.
 */
#include "ui/widget/Button.h"

#include "foundation/base/Saturate.h"
#include "platform/Clock.h"
#include "ui/widget/WidgetImage.h"
#include "ui/widget/WidgetScript.h"
#include "ui/window/WindowManager.h"

#include <algorithm>

namespace UI
{
namespace
{
std::string VisualFileName(const CGraphicImageInstance& c_rkVisual)
{
    const CGraphicImage* c_pImage = c_rkVisual.GetGraphicImagePointer();
    return c_pImage ? c_pImage->GetFileNameString() : std::string();
}
} // namespace

CButton::CButton(PyObject* ppyObject) : CWindow(ppyObject)
{
    AddFlag(FLAG_NOT_CAPTURE);
}

void CButton::CallScript(const char* c_szMethod) const
{
    CallHandlerMethod(m_kHandler, c_szMethod);
}

// The window takes the size of the image loaded last, whichever visual it was for. An unknown file
// leaves the visual as it was, but an image that turns out empty has already replaced the old one
// when false is returned.
bool CButton::LoadVisual(CGraphicImageInstance* pVisual, const char* c_szFileName)
{
    CGraphicImage* pImage = FindImageResource(c_szFileName);
    if (!pImage)
        return false;
    pVisual->SetImagePointer(pImage);
    if (pVisual->IsEmpty())
        return false;
    SetSize(pVisual->GetWidth(), pVisual->GetHeight());
    return true;
}

bool CButton::SetUpVisual(const char* c_szFileName)
{
    if (!LoadVisual(&m_upVisual, c_szFileName))
        return false;
    // Until an up visual is set or another state chosen, the current visual is null and OnRender
    // has no image to draw.
    SetCurrentVisual(&m_upVisual);
    return true;
}

bool CButton::SetOverVisual(const char* c_szFileName)
{
    return LoadVisual(&m_overVisual, c_szFileName);
}

bool CButton::SetDownVisual(const char* c_szFileName)
{
    return LoadVisual(&m_downVisual, c_szFileName);
}

bool CButton::SetDisableVisual(const char* c_szFileName)
{
    return LoadVisual(&m_disableVisual, c_szFileName);
}

std::string CButton::GetUpVisualFileName() const
{
    return VisualFileName(m_upVisual);
}

std::string CButton::GetOverVisualFileName() const
{
    return VisualFileName(m_overVisual);
}

std::string CButton::GetDownVisualFileName() const
{
    return VisualFileName(m_downVisual);
}

// Goes through SetUp, so enabling also releases a pressed button and shows the up image, even if
// it was enabled already.
void CButton::Enable()
{
    SetUp();
    m_bEnable = true;
}

void CButton::Disable()
{
    m_bEnable = false;
    // Without a disabled image the button keeps showing the one it had.
    if (!m_disableVisual.IsEmpty())
        SetCurrentVisual(&m_disableVisual);
}

void CButton::Down()
{
    m_bIsPressed = true;
    SetCurrentVisual(&m_downVisual);
    CallScript("DownEvent");
}

void CButton::SetUp()
{
    SetCurrentVisual(&m_upVisual);
    m_bIsPressed = false;
}

void CButton::Over()
{
    SetCurrentVisual(&m_overVisual);
}

// Only the current visual follows the window as it moves, so each one must be placed again when it
// becomes current, or it would appear where it was last shown.
void CButton::SetCurrentVisual(CGraphicImageInstance* pVisual)
{
    m_pcurVisual = pVisual;
    pVisual->SetPosition(float(m_rect.left), float(m_rect.top));
}

void CButton::__CallEvent()
{
    SetCurrentVisual(IsMouseIn() ? &m_overVisual : &m_upVisual);
    CallScript("CallEvent");
}

void CButton::OnRender()
{
    if (!IsShow())
        return;
    // With the flash on, 1200 ms gives 1200 / 500 = 2, which is even and drawn, while 1700 ms
    // gives 3 and is hidden. The hidden phase returns early and so skips CWindow::OnRender as
    // well.
    if (m_pcurVisual)
    {
        // A flashing button blinks with a period of a second while the cursor is elsewhere.
        if (m_isFlash && !IsMouseIn() && (timeGetTime() / 500) % 2)
            return;
        m_pcurVisual->Render();
    }
    CWindow::OnRender();
}

void CButton::OnPositionChanged()
{
    if (m_pcurVisual)
        m_pcurVisual->SetPosition(float(m_rect.left), float(m_rect.top));
}

void CButton::OnMouseOverIn()
{
    if (!m_bEnable)
        return;
    Over();
    CallScript("ShowToolTip");
}

void CButton::OnMouseOverOut()
{
    if (!m_bEnable)
        return;
    SetUp();
    CallScript("HideToolTip");
}

bool CButton::OnMouseLeftButtonDown()
{
    if (m_bEnable)
    {
        m_bIsPressed = true;
        Down();
    }
    return true;
}

bool CButton::OnMouseLeftButtonUp()
{
    // CButton::OnMouseOverOut clears the pressed flag through SetUp, so a press that leaves a
    // plain button before the release sends no CallEvent.
    if (m_bEnable && m_bIsPressed)
    {
        m_bIsPressed = false;
        __CallEvent();
    }
    return true;
}

// Counts as another press. The call is virtual, so a double click on a toggle button flips it
// again.
bool CButton::OnMouseLeftButtonDoubleClick()
{
    if (m_bEnable)
        OnMouseLeftButtonDown();
    return true;
}

void CLatchingButton::OnMouseOverIn()
{
    if (!m_bEnable)
        return;
    if (!m_bIsPressed)
        SetCurrentVisual(&m_overVisual);
    CallScript("ShowToolTip");
}

// Unlike the base, this does not call SetUp: the pressed flag and the down image survive the
// cursor leaving.
void CLatchingButton::OnMouseOverOut()
{
    if (!m_bEnable)
        return;
    if (!m_bIsPressed)
        SetCurrentVisual(&m_upVisual);
    CallScript("HideToolTip");
}

bool CRadioButton::OnMouseLeftButtonDown()
{
    // A pressed radio button ignores further presses and is released only through SetUp or Enable.
    // The script gets DownEvent from Down first, then CallEvent, both on the press.
    if (m_bEnable && !m_bIsPressed)
    {
        Down();
        CallScript("CallEvent");
    }
    return true;
}

bool CToggleButton::OnMouseLeftButtonDown()
{
    if (!m_bEnable)
        return true;
    if (m_bIsPressed)
    {
        SetUp();
        // SetUp has just chosen the up image; this puts the over image back if the cursor is still
        // on the button.
        SetCurrentVisual(IsMouseIn() ? &m_overVisual : &m_upVisual);
        CallScript("OnToggleUp");
    }
    else
    {
        Down();
        CallScript("OnToggleDown");
    }
    return true;
}

CDragButton::CDragButton(PyObject* ppyObject) : CButton(ppyObject)
{
    CWindowManager* pManager = CWindowManager::InstancePtr();
    // The area starts as the whole screen, or as an empty one at the origin if there is no window
    // manager yet.
    m_restrictArea = {0, 0, pManager ? pManager->GetScreenWidth() : 0, pManager ? pManager->GetScreenHeight() : 0};
    RemoveFlag(FLAG_NOT_CAPTURE);
}

void CDragButton::SetRestrictMovementArea(int32_t ix, int32_t iy, int32_t iwidth, int32_t iheight)
{
    // Stored as edges, not as a size: (10, 20, 100, 50) becomes left 10, top 20, right 110, bottom
    // 70.
    m_restrictArea = {ix, iy, SaturateAdd(ix, iwidth), SaturateAdd(iy, iheight)};
}

// Clamps the position relative to the parent first, then derives the screen rectangle from it.
// With an area from 0 to 200 and a width of 50 the largest x is 150, so a drag to 180 ends at 150.
void CDragButton::OnPositionChanged()
{
    // Scripts set any area, position and size: the sums saturate at the 32-bit range.
    m_x = std::min(std::max(m_x, int32_t(m_restrictArea.left)),
                   std::max(int32_t(0), SaturateSub(m_restrictArea.right, m_lWidth)));
    m_y = std::min(std::max(m_y, int32_t(m_restrictArea.top)),
                   std::max(int32_t(0), SaturateSub(m_restrictArea.bottom, m_lHeight)));

    m_rect.left = SaturateAdd(m_x, m_pParent ? m_pParent->GetRect().left : 0);
    m_rect.top = SaturateAdd(m_y, m_pParent ? m_pParent->GetRect().top : 0);
    m_rect.right = SaturateAdd(m_rect.left, m_lWidth);
    m_rect.bottom = SaturateAdd(m_rect.top, m_lHeight);

    // The rectangle was changed directly above, so the children have to be told to recompute
    // theirs from it.
    for (CWindow* pChild : m_pChildList)
        pChild->UpdateRect();
    if (m_pcurVisual)
        m_pcurVisual->SetPosition(float(m_rect.left), float(m_rect.top));
    // Moves made while the button is not pressed, such as a script placing it, are not reported.
    if (m_bIsPressed)
        CallScript("OnMove");
}

void CDragButton::OnMouseOverIn()
{
    if (!m_bEnable)
        return;
    CButton::OnMouseOverIn();
    CallScript("OnMouseOverIn");
}

void CDragButton::OnMouseOverOut()
{
    if (!m_bEnable)
        return;
    CButton::OnMouseOverIn();
    CallScript("OnMouseOverOut");
}
} // namespace UI
