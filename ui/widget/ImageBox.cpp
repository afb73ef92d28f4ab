/*
 * Shows pictures in windows: a plain image, an expanded one with scale, rotation and clipping, a
 * mark, and an animation of several frames. Each box owns graphic instances taken from a type's
 * New and must hand them back through the same type's Delete. Loading replaces the instance and
 * sizes the window to the picture, and OnPositionChanged carries the window's corner over to it.
 * The setters act on the instance held at that moment, so they have no effect before a load.
 */
#include "ui/widget/ImageBox.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Saturate.h"
#include "foundation/base/Random.h"
#include "ui/widget/WidgetImage.h"
#include "ui/widget/WidgetScript.h"

namespace UI
{
CImageBox::~CImageBox()
{
    // Named explicitly because a destructor does not dispatch to derived classes. When a
    // CExpandedImageBox is destroyed, its own destructor has already released the instance and set
    // it to null, so this does nothing.
    CImageBox::DestroyImageInstance();
}

void CImageBox::CreateImageInstance()
{
    // Returns the previous instance first; overwriting the pointer would leak it.
    DestroyImageInstance();
    m_pImageInstance = CGraphicImageInstance::New();
}

void CImageBox::DestroyImageInstance()
{
    if (!m_pImageInstance)
        return;
    CGraphicImageInstance::Delete(m_pImageInstance);
    m_pImageInstance = nullptr;
}

// A null or empty name leaves the present picture alone. Any other name drops it before the
// lookup, so a file that is not found returns false with a fresh instance that holds no image.
bool CImageBox::LoadImage(const char* c_szFileName)
{
    if (!c_szFileName || !*c_szFileName)
        return false;
    // A virtual call: an expanded box gets an expanded instance here, which the casts in its
    // setters depend on.
    CreateImageInstance();
    CGraphicImage* pImage = FindImageResource(c_szFileName);
    if (!pImage)
        return false;
    m_pImageInstance->SetImagePointer(pImage);
    if (m_pImageInstance->IsEmpty())
        return false;
    SetSize(m_pImageInstance->GetWidth(), m_pImageInstance->GetHeight());
    UpdateRect();
    return true;
}

int CImageBox::GetWidth() const
{
    return m_pImageInstance ? m_pImageInstance->GetWidth() : 0;
}

int CImageBox::GetHeight() const
{
    return m_pImageInstance ? m_pImageInstance->GetHeight() : 0;
}

void CImageBox::SetDiffuseColor(float fr, float fg, float fb, float fa)
{
    if (m_pImageInstance)
        m_pImageInstance->SetDiffuseColor(fr, fg, fb, fa);
}

void CImageBox::OnRender()
{
    if (IsShow() && m_pImageInstance)
        m_pImageInstance->Render();
}

void CImageBox::OnPositionChanged()
{
    if (m_pImageInstance)
        m_pImageInstance->SetPosition(float(m_rect.left), float(m_rect.top));
}

DWORD CExpandedImageBox::Type()
{
    // The checksum is computed on the first call and kept, so later type checks cost only a read.
    static const DWORD s_dwType = GetCRC32("CExpandedImageBox");
    return s_dwType;
}

// The base's destructor would reach only its own slot; the expanded instance goes back to its own pool here.
CExpandedImageBox::~CExpandedImageBox()
{
    CExpandedImageBox::DestroyImageInstance();
}

void CExpandedImageBox::CreateImageInstance()
{
    DestroyImageInstance();
    m_pImageInstance = CGraphicExpandedImageInstance::New();
}

void CExpandedImageBox::DestroyImageInstance()
{
    if (!m_pImageInstance)
        return;
    // Must match the New in CreateImageInstance: the base version would give the instance to the
    // wrong type's Delete.
    CGraphicExpandedImageInstance::Delete(Expanded());
    m_pImageInstance = nullptr;
}

// The window grows with the picture, so its rectangle fits what is drawn: an instance reporting 64
// by 32 with factors 1.5 and 0.5 makes the window 96 by 16. Results beyond the 32-bit range
// saturate.
void CExpandedImageBox::SetScale(float fx, float fy)
{
    if (!m_pImageInstance)
        return;
    Expanded()->SetScale(fx, fy);
    CWindow::SetSize(SaturateCast<int32_t>(float(m_pImageInstance->GetWidth()) * fx),
                     SaturateCast<int32_t>(float(m_pImageInstance->GetHeight()) * fy));
}

// Like the other setters here, it reaches only the current instance. LoadImage replaces that
// instance, so these settings belong after the load.
void CExpandedImageBox::SetOrigin(float fx, float fy)
{
    if (m_pImageInstance)
        Expanded()->SetOrigin(fx, fy);
}

void CExpandedImageBox::SetRotation(float fRotation)
{
    if (m_pImageInstance)
        Expanded()->SetRotation(fRotation);
}

void CExpandedImageBox::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
{
    if (m_pImageInstance)
        Expanded()->SetRenderingRect(fLeft, fTop, fRight, fBottom);
}

void CExpandedImageBox::SetRenderingMode(int iMode)
{
    if (m_pImageInstance)
        Expanded()->SetRenderingMode(iMode);
}

CMarkBox::~CMarkBox()
{
    CMarkBox::DestroyImageInstance();
}

void CMarkBox::CreateImageInstance()
{
    DestroyImageInstance();
    m_pMarkInstance = CGraphicMarkInstance::New();
}

void CMarkBox::DestroyImageInstance()
{
    if (!m_pMarkInstance)
        return;
    CGraphicMarkInstance::Delete(m_pMarkInstance);
    m_pMarkInstance = nullptr;
}

// The order matters: the name must be set before Load, and the size is read only after it. No
// result is returned, so a caller cannot tell from here whether the mark was loaded.
void CMarkBox::LoadImage(const char* c_szFileName)
{
    CreateImageInstance();
    m_pMarkInstance->SetImageFileName(c_szFileName);
    m_pMarkInstance->Load();
    SetSize(m_pMarkInstance->GetWidth(), m_pMarkInstance->GetHeight());
    UpdateRect();
}

void CMarkBox::SetIndex(UINT uIndex)
{
    if (m_pMarkInstance)
        m_pMarkInstance->SetIndex(uIndex);
}

void CMarkBox::SetScale(float fScale)
{
    if (m_pMarkInstance)
        m_pMarkInstance->SetScale(fScale);
}

void CMarkBox::SetDiffuseColor(float fr, float fg, float fb, float fa)
{
    if (m_pMarkInstance)
        m_pMarkInstance->SetDiffuseColor(fr, fg, fb, fa);
}

void CMarkBox::OnRender()
{
    if (IsShow() && m_pMarkInstance)
        m_pMarkInstance->Render();
}

void CMarkBox::OnPositionChanged()
{
    if (m_pMarkInstance)
        m_pMarkInstance->SetPosition(float(m_rect.left), float(m_rect.top));
}

DWORD CAniImageBox::Type()
{
    static const DWORD s_dwType = GetCRC32("CAniImageBox");
    return s_dwType;
}

// The box owns the frames in the vector, and this is the only place here that releases them.
CAniImageBox::~CAniImageBox()
{
    for (CGraphicExpandedImageInstance* pInstance : m_ImageVector)
        CGraphicExpandedImageInstance::Delete(pInstance);
}

// A file that is missing or empty is skipped without notice, so there may be fewer frames than
// calls.
void CAniImageBox::AppendImage(const char* c_szFileName)
{
    CGraphicImage* pImage = FindImageResource(c_szFileName);
    if (!pImage)
        return;
    CGraphicExpandedImageInstance* pInstance = CGraphicExpandedImageInstance::New();
    pInstance->SetImagePointer(pImage);
    if (pInstance->IsEmpty())
    {
        // Not yet in the vector, so the destructor would never release it.
        CGraphicExpandedImageInstance::Delete(pInstance);
        return;
    }
    m_ImageVector.push_back(pInstance);
    // The starting frame is drawn again after each append: with three frames loaded it is 0, 1 or
    // 2. Boxes with the same frames can therefore run out of step.
    m_bycurIndex = BYTE(msvc_rand() % int(m_ImageVector.size()));
}

// Reaches only the frames appended so far; one added later does not receive the rectangle. The
// rendering mode below works the same way.
void CAniImageBox::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
{
    for (CGraphicExpandedImageInstance* pInstance : m_ImageVector)
        pInstance->SetRenderingRect(fLeft, fTop, fRight, fBottom);
}

void CAniImageBox::SetRenderingMode(int iMode)
{
    for (CGraphicExpandedImageInstance* pInstance : m_ImageVector)
        pInstance->SetRenderingMode(iMode);
}

void CAniImageBox::OnEndFrame()
{
    CallHandlerMethod(m_kHandler, "OnEndFrame");
}

void CAniImageBox::OnRender()
{
    // The bound also covers a box without frames, where index 0 is already out of range.
    if (m_bycurIndex < m_ImageVector.size())
        m_ImageVector[m_bycurIndex]->Render();
}

// The delay counts update calls, not time: with m_byDelay at 3 the frame changes on every third
// call, and with 0 on each call.
void CAniImageBox::OnUpdate()
{
    ++m_bycurDelay;
    if (m_bycurDelay < m_byDelay)
        return;
    m_bycurDelay = 0;
    ++m_bycurIndex;
    if (m_bycurIndex >= m_ImageVector.size())
    {
        // Wrapped before the script is told, so the index is valid again while the handler runs.
        // With no frames at all each step ends here and sends OnEndFrame.
        m_bycurIndex = 0;
        OnEndFrame();
    }
}

// Moves all frames, not just the visible one, so the next frame is already in place when OnUpdate
// switches to it.
void CAniImageBox::OnPositionChanged()
{
    for (CGraphicExpandedImageInstance* pInstance : m_ImageVector)
        pInstance->SetPosition(float(m_rect.left), float(m_rect.top));
}
} // namespace UI
