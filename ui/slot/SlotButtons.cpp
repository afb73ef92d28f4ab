// The slot window's own buttons (slot buttons and cover buttons), its effects and the buttons' set-up.
#include "ui/slot/SlotWindow.h"
#include "ui/window/WindowManager.h"

#include <cstdio>

namespace UI
{
namespace
{
constexpr int c_iEffectFrameCount = 13;
constexpr int c_iFinishEffectFrameCount = 11;
constexpr int c_iFinishEffectDelay = 2;
constexpr int c_iEffectRenderingMode = 1;

// Frames "<folder>00.sub" .. in order.
void AppendEffectFrames(CAniImageBox* pEffect, const char* c_szFolder, int iCount)
{
    // Two digits with a leading zero: a count of 13 appends "00.sub" to "12.sub". The order of
    // appending is the order of play.
    for (int i = 0; i < iCount; ++i)
    {
        char szFileName[256];
        snprintf(szFileName, sizeof(szFileName), "%s%02d.sub", c_szFolder, i);
        pEffect->AppendImage(szFileName);
    }
    pEffect->SetRenderingMode(c_iEffectRenderingMode);
    pEffect->Show();
}
} // namespace

CSlotWindow::CSlotButton::CSlotButton(EType eType, int32_t iSlotNumber, CSlotWindow* pSlotWindow)
    : CButton(nullptr), m_eSlotButtonType(eType), m_iSlotNumber(iSlotNumber), m_pSlotWindow(pSlotWindow)
{
}

// Compares the two pointers without following m_pSlotWindow, so it can be asked when that window
// may be gone. Callers have to test the result for null.
CSlotWindow* CSlotWindow::CSlotButton::GetOwner() const
{
    return GetParent() == m_pSlotWindow ? m_pSlotWindow : nullptr;
}

// A disabled button keeps its look, but the slot still gets its hover event, so the script hears
// of the slot under the button.
void CSlotWindow::CSlotButton::OnMouseOverIn()
{
    if (m_bEnable)
        Over();
    if (CSlotWindow* pOwner = GetOwner())
        pOwner->OnOverInItem(m_iSlotNumber);
}

void CSlotWindow::CSlotButton::OnMouseOverOut()
{
    if (m_bEnable)
        SetUp();
    if (CSlotWindow* pOwner = GetOwner())
        pOwner->OnOverOutItem();
}

bool CSlotWindow::CSlotButton::OnMouseLeftButtonDown()
{
    // While an icon is carried no press begins, and OnMouseLeftButtonUp then has nothing to
    // report.
    if (m_bEnable && !CWindowManager::Instance().IsAttaching())
    {
        m_bIsPressed = true;
        Down();
    }
    return true;
}

bool CSlotWindow::CSlotButton::OnMouseLeftButtonUp()
{
    if (!m_bEnable || !m_bIsPressed)
        return true;
    SetCurrentVisual(IsMouseIn() ? &m_overVisual : &m_upVisual);
    // Comes after the visual change, because the script it calls may clear the slots and this
    // button with them.
    if (CSlotWindow* pOwner = GetOwner())
        pOwner->OnPressedSlotButton(m_eSlotButtonType, m_iSlotNumber, true);
    return true;
}

CSlotWindow::CCoverButton::CCoverButton(int32_t iSlotNumber, CSlotWindow* pSlotWindow)
    : CSlotButton(SLOT_BUTTON_TYPE_COVER, iSlotNumber, pSlotWindow)
{
}

// With the left button enabled the cover acts as a button of its own; otherwise the press goes on
// to the window, as if the cover were not there. A disabled cover does neither, but still returns
// true.
bool CSlotWindow::CCoverButton::OnMouseLeftButtonDown()
{
    if (!m_bEnable)
        return true;
    if (m_bLeftButtonEnable)
        CButton::OnMouseLeftButtonDown();
    else if (CSlotWindow* pOwner = GetOwner())
        pOwner->OnMouseLeftButtonDown();
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseLeftButtonUp()
{
    if (!m_bEnable)
        return true;
    // Mirrors OnMouseLeftButtonDown: an enabled left button held the press back from the window
    // until now, while a disabled one passed it on at once, so that the window is owed just the
    // release.
    if (m_bLeftButtonEnable)
    {
        CButton::OnMouseLeftButtonUp();
        // The slot under the mouse is selected on the release.
        if (CSlotWindow* pOwner = GetOwner())
            pOwner->OnMouseLeftButtonDown();
    }
    else if (CSlotWindow* pOwner = GetOwner())
    {
        pOwner->OnMouseLeftButtonUp();
    }
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseRightButtonDown()
{
    // The right button borrows the left-button handling of CButton for its own press and release.
    if (m_bEnable && m_bRightButtonEnable)
        CButton::OnMouseLeftButtonDown();
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseRightButtonUp()
{
    if (!m_bEnable)
        return true;
    // The window gets its right press on the release, and also when m_bRightButtonEnable is off:
    // that flag decides just whether the cover itself reacts as a button.
    if (CSlotWindow* pOwner = GetOwner())
        pOwner->OnMouseRightButtonDown();
    if (m_bRightButtonEnable)
        CButton::OnMouseLeftButtonUp();
    return true;
}

CSlotWindow::CCoolTimeFinishEffect::CCoolTimeFinishEffect(CSlotWindow* pSlotWindow, int32_t iSlotNumber)
    : CAniImageBox(nullptr), m_pSlotWindow(pSlotWindow), m_iSlotNumber(iSlotNumber)
{
    // Placed in the window's coordinates, but drawn by the window rather than as its child.
    m_pParent = pSlotWindow;
}

// Called from inside the effect, which must not delete itself while its own code runs. It
// therefore leaves its slot number with the window, and OnUpdate does the removal.
void CSlotWindow::CCoolTimeFinishEffect::OnEndFrame()
{
    m_pSlotWindow->ReserveDestroyCoolTimeFinishEffect(m_iSlotNumber);
}

// The manager takes ownership and the caller keeps a plain pointer, which is null when there is no
// manager. The cast is right because the window handed over is the T made here.
template <typename T, typename... TArgs>
T* CSlotWindow::__MakeChild(TArgs&&... args)
{
    CWindowManager* pManager = CWindowManager::InstancePtr();
    if (!pManager)
        return nullptr;
    return static_cast<T*>(pManager->AddChildWindow(std::make_unique<T>(std::forward<TArgs>(args)...), this));
}

void CSlotWindow::OnPressedSlotButton(DWORD dwType, int32_t iSlotNumber, bool isLeft)
{
    if (dwType == CSlotButton::SLOT_BUTTON_TYPE_SLOT)
        __CallScript("OnPressedSlotButton", iSlotNumber);
    else if (dwType == CSlotButton::SLOT_BUTTON_TYPE_COVER && isLeft)
        OnMouseLeftButtonDown();
}

void CSlotWindow::SetCoverButton(int32_t iSlotNumber, const char* c_szUpImageName, const char* c_szOverImageName,
                                 const char* c_szDownImageName, const char* c_szDisableImageName,
                                 bool bLeftButtonEnable, bool bRightButtonEnable)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot)
        return;
    // A second call reuses the button: it changes the images and flags, enables the button again
    // after DisableCoverButton and shows it again after ResetSlot has hidden it.
    if (!pSlot->pCoverButton)
    {
        pSlot->pCoverButton = __MakeChild<CCoverButton>(pSlot->iSlotNumber, this);
        if (!pSlot->pCoverButton)
            return;
    }
    CCoverButton* pButton = pSlot->pCoverButton;
    pButton->SetLeftButtonEnable(bLeftButtonEnable);
    pButton->SetRightButtonEnable(bRightButtonEnable);
    pButton->SetUpVisual(c_szUpImageName);
    pButton->SetOverVisual(c_szOverImageName);
    pButton->SetDownVisual(c_szDownImageName);
    pButton->SetDisableVisual(c_szDisableImageName);
    pButton->Enable();
    pButton->Show();
    // The slot button floats: it goes back above the cover button.
    if (pSlot->pSlotButton)
        SetTop(pSlot->pSlotButton);
}

void CSlotWindow::EnableCoverButton(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->pCoverButton)
        pSlot->pCoverButton->Enable();
}

void CSlotWindow::DisableCoverButton(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->pCoverButton)
        pSlot->pCoverButton->Disable();
}

bool CSlotWindow::IsDisableCoverButton(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    return pSlot && pSlot->pCoverButton && pSlot->pCoverButton->IsEnable();
}

void CSlotWindow::SetAlwaysRenderCoverButton(int32_t iSlotNumber, bool bAlwaysRender)
{
    // The flag lives in dwState, which SetSlot and ResetSlot set to 0, so it has to be set again
    // after either of them.
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->SetStateFlag(SLOT_STATE_ALWAYS_RENDER_COVER, bAlwaysRender);
}

void CSlotWindow::AppendSlotButton(const char* c_szUpImageName, const char* c_szOverImageName,
                                   const char* c_szDownImageName)
{
    // Slots that already have a button are passed over, so the call can be repeated after more
    // slots were appended.
    for (TSlot& rSlot : m_SlotList)
        if (!rSlot.pSlotButton)
        {
            rSlot.pSlotButton = __MakeChild<CSlotButton>(CSlotButton::SLOT_BUTTON_TYPE_SLOT, rSlot.iSlotNumber, this);
            if (rSlot.pSlotButton)
                rSlot.pSlotButton->AddFlag(FLAG_FLOAT);
        }
    // Runs over old and new buttons alike, so a repeated call gives them the same images and hides
    // them again until ShowSlotButton.
    for (TSlot& rSlot : m_SlotList)
        if (CSlotButton* pButton = rSlot.pSlotButton)
        {
            pButton->SetUpVisual(c_szUpImageName);
            pButton->SetOverVisual(c_szOverImageName);
            pButton->SetDownVisual(c_szDownImageName);
            // Relative to the slot's corner: a slot at (10, 40) has its button at (11, 59).
            pButton->SetPosition(rSlot.ixPosition + 1, rSlot.iyPosition + 19);
            pButton->Hide();
        }
}

void CSlotWindow::ShowSlotButton(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->pSlotButton)
        pSlot->pSlotButton->Show();
}

void CSlotWindow::HideAllSlotButton()
{
    for (TSlot& rSlot : m_SlotList)
        if (rSlot.pSlotButton)
            rSlot.pSlotButton->Hide();
}

void CSlotWindow::AppendRequirementSignImage(const char* c_szImageName)
{
    for (TSlot& rSlot : m_SlotList)
    {
        // Signs are made once per slot and then reused with the new image. They start hidden, and
        // ShowRequirementSign has no effect on a slot before this has run.
        if (!rSlot.pSignImage)
            rSlot.pSignImage = __MakeChild<CImageBox>(nullptr);
        if (CImageBox* pSign = rSlot.pSignImage)
        {
            pSign->LoadImage(c_szImageName);
            pSign->Hide();
        }
    }
}

void CSlotWindow::ShowRequirementSign(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->pSignImage)
        pSlot->pSignImage->Show();
}

void CSlotWindow::HideRequirementSign(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->pSignImage)
        pSlot->pSignImage->Hide();
}

void CSlotWindow::__MakeActiveSlotEffect()
{
    // One effect serves all active slots of the window, so they show the same frame. It is made on
    // the first ActivateSlot and stays until ClearAllSlot.
    m_pSlotActiveEffect = std::make_unique<CAniImageBox>(nullptr);
    AppendEffectFrames(m_pSlotActiveEffect.get(), "d:/quor work/ui/public/slotactiveeffect/", c_iEffectFrameCount);
}

void CSlotWindow::__MakeAccessorySlotEffect()
{
    m_pSlotAccessoryEffect = std::make_unique<CAniImageBox>(nullptr);
    AppendEffectFrames(m_pSlotAccessoryEffect.get(), "d:/quor work/ui/slotactiveeffect/acceslot/", c_iEffectFrameCount);
}

void CSlotWindow::__MakeCoolTimeFinishEffect(TSlot& rSlot)
{
    // Unlike the two shared effects, this one belongs to a single slot, as cool times end at
    // different moments. An earlier effect of the slot is destroyed by the assignment.
    rSlot.pFinishCoolTimeEffect = std::make_unique<CCoolTimeFinishEffect>(this, rSlot.iSlotNumber);
    CCoolTimeFinishEffect* pEffect = rSlot.pFinishCoolTimeEffect.get();
    AppendEffectFrames(pEffect, "d:/quor work/ui/public/slotfinishcooltimeeffect/", c_iFinishEffectFrameCount);
    pEffect->ResetFrame();
    pEffect->SetDelay(c_iFinishEffectDelay);
}

void CSlotWindow::ReserveDestroyCoolTimeFinishEffect(int32_t iSlotNumber)
{
    // Keeps the number rather than a pointer, since the slot may be gone before the next update.
    m_ReserveDestroyEffectDeque.push_back(iSlotNumber);
}

void CSlotWindow::OnUpdate()
{
    // Numbers whose slot no longer exists are skipped, and resetting a slot without an effect does
    // nothing.
    for (int32_t iSlotNumber : m_ReserveDestroyEffectDeque)
        if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
            pSlot->pFinishCoolTimeEffect.reset();
    m_ReserveDestroyEffectDeque.clear();

    // The shared effects are not children of the window, so it has to advance them itself. This
    // happens once per update, however many slots are active.
    if (m_pSlotActiveEffect)
        m_pSlotActiveEffect->Update();
    if (m_pSlotAccessoryEffect)
        m_pSlotAccessoryEffect->Update();
}
} // namespace UI
