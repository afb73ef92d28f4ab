/*
 * Keeps the list of numbered slot records and changes them by number; the setters look a record up
 * with GetSlotPointer and do nothing when there is none, so slots have to be appended before they
 * can be filled. SetSlot puts an item in, ResetSlot empties one record, and ClearAllSlot drops the
 * records together with their child windows and the shared effects. Counts become text through
 * FormatSlotCount, and cool times are stored as a start on the clock of GetSlotClockSecond. The
 * selection is a separate list of slot numbers.
 */
#include "ui/slot/SlotWindow.h"

#include "foundation/base/Crc32.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "ui/slot/SlotCoolTime.h"
#include "ui/slot/SlotCountText.h"
#include "ui/window/WindowManager.h"

#include <algorithm>

namespace UI
{
DWORD CSlotWindow::Type()
{
    static const DWORD s_dwType = GetCRC32("CSlotWindow");
    return s_dwType;
}

CSlotWindow::CSlotWindow(PyObject* ppyObject) : CWindow(ppyObject)
{
}

// The buttons and signs are the window manager's: it deletes them with every other window.
CSlotWindow::~CSlotWindow() = default;

bool CSlotWindow::IsType(DWORD dwType)
{
    return dwType == Type() || CWindow::IsType(dwType);
}

void CSlotWindow::OnDestroy()
{
    // A virtual call, so a derived window also drops what it keeps about the slots.
    ClearAllSlot();
}

CSlotWindow::TSlot* CSlotWindow::GetSlotPointer(int32_t iSlotNumber)
{
    for (TSlot& rSlot : m_SlotList)
        if (rSlot.iSlotNumber == iSlotNumber)
            return &rSlot;
    return nullptr;
}

// The child windows are hidden, not destroyed, so that later set-up calls find and reuse them. The
// count label is left as it is.
void CSlotWindow::ResetSlot(TSlot& rSlot)
{
    rSlot.ResetData();
    rSlot.pInstance.reset();
    for (CWindow* pWindow : std::initializer_list<CWindow*>{rSlot.pCoverButton, rSlot.pSlotButton, rSlot.pSignImage,
                                                            rSlot.pFinishCoolTimeEffect.get()})
        if (pWindow)
            pWindow->Hide();
}

CSlotWindow::TSlot& CSlotWindow::AppendSlotRecord(int32_t iSlotNumber, int32_t ixPosition, int32_t iyPosition,
                                                  int32_t ixCellSize, int32_t iyCellSize)
{
    TSlot& rSlot = m_SlotList.emplace_back();
    ResetSlot(rSlot);
    rSlot.iSlotNumber = iSlotNumber;
    // Has to follow ResetSlot, which leaves -1 here. A new slot is free and so stands for itself.
    rSlot.iRealSlotNumber = iSlotNumber;
    rSlot.ixPosition = ixPosition;
    rSlot.iyPosition = iyPosition;
    rSlot.ixCellSize = ixCellSize;
    rSlot.iyCellSize = iyCellSize;
    return rSlot;
}

void CSlotWindow::AppendSlot(int32_t iSlotNumber, int32_t ixPosition, int32_t iyPosition, int32_t ixCellSize,
                             int32_t iyCellSize)
{
    AppendSlotRecord(iSlotNumber, ixPosition, iyPosition, ixCellSize, iyCellSize);
}

void CSlotWindow::ClearSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        ResetSlot(*pSlot);
}

void CSlotWindow::ClearAllSlot()
{
    // Taken out first: destroying a child must not find the list half cleared.
    TSlotList kSlots;
    kSlots.swap(m_SlotList);
    CWindowManager* pManager = CWindowManager::InstancePtr();
    for (TSlot& rSlot : kSlots)
    {
        ResetSlot(rSlot);
        rSlot.pNumberLine.reset();
        rSlot.pFinishCoolTimeEffect.reset();
        // The manager owns these windows, so dropping the record would not destroy them. Without a
        // manager the pointers are just let go.
        for (CWindow* pChild : std::initializer_list<CWindow*>{rSlot.pCoverButton, rSlot.pSlotButton, rSlot.pSignImage})
            if (pChild && pManager)
                pManager->DestroyWindow(pChild);
    }
    m_pSlotActiveEffect.reset();
    m_pSlotAccessoryEffect.reset();
    m_pBaseImageInstance.reset();
    // The effects went with the records; a number left here could hit a new slot that reuses it.
    m_ReserveDestroyEffectDeque.clear();
    m_dwSlotType = 0;
    // Type, style and use mode return to their defaults, so a caller who wants other values has to
    // set them after clearing, which includes a call of ArrangeSlot.
    m_dwSlotStyle = SLOT_STYLE_PICK_UP;
    m_iOverInSlotNumber = -1;
    m_isUseMode = false;
    m_isUsableItem = false;
}

bool CSlotWindow::HasSlot(int32_t iSlotNumber)
{
    return GetSlotPointer(iSlotNumber) != nullptr;
}

void CSlotWindow::SetSlot(int32_t iSlotNumber, DWORD dwItemIndex, BYTE byWidth, BYTE byHeight, CGraphicImage* pImage,
                          const D3DXCOLOR& c_rDiffuseColor)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot)
        return;

    // Setting the same item again is treated as a refresh: cool time, activation and buttons stay,
    // and the image is swapped if there is one. The state flags are cleared, so a lock or
    // disabling has to be set again.
    if (pSlot->isItem && pSlot->dwItemIndex == dwItemIndex)
    {
        pSlot->dwState = 0;
        pSlot->isItem = true;
        if (pImage && pSlot->pInstance)
            pSlot->pInstance->SetImagePointer(pImage);
        return;
    }

    // Another item starts from an empty record, so nothing of the old one, such as its cool time,
    // carries over.
    ResetSlot(*pSlot);
    pSlot->dwState = 0;
    pSlot->isItem = true;
    pSlot->dwItemIndex = dwItemIndex;
    if (pImage)
    {
        pSlot->pInstance.reset(CGraphicImageInstance::New());
        pSlot->pInstance->SetDiffuseColor(c_rDiffuseColor.r, c_rDiffuseColor.g, c_rDiffuseColor.b, c_rDiffuseColor.a);
        pSlot->pInstance->SetImagePointer(pImage);
    }
    pSlot->byxPlacedItemSize = byWidth;
    pSlot->byyPlacedItemSize = byHeight;
    // ResetSlot has just hidden the cover button; a filled slot gets it back.
    if (pSlot->pCoverButton)
        pSlot->pCoverButton->Show();
}

void CSlotWindow::__SetSlotCountText(int32_t iSlotNumber, const char* c_szText)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot)
        return;
    // Null means no label, and removing one that is not there does no harm.
    if (!c_szText)
    {
        pSlot->pNumberLine.reset();
        return;
    }
    // Made on the first count and kept for later ones, which then change just the text.
    if (!pSlot->pNumberLine)
    {
        pSlot->pNumberLine = std::make_unique<CNumberLine>(this);
        pSlot->pNumberLine->SetHorizontalAlign(CNumberLine::HORIZONTAL_ALIGN_RIGHT);
        pSlot->pNumberLine->Show();
    }
    pSlot->pNumberLine->SetNumber(c_szText);
}

void CSlotWindow::SetSlotCount(int32_t iSlotNumber, int iCount)
{
    SetSlotCountNew(iSlotNumber, 0, iCount);
}

void CSlotWindow::SetSlotCountNew(int32_t iSlotNumber, int iKind, int iCount)
{
    // A count of 0 gives no text for any kind: kind 1 shows "m5" for 5 and nothing for 0. The
    // string is held in a local, because the pointer passed on below points into it.
    const std::optional<std::string> text = iCount == 0 ? std::nullopt : FormatSlotCount(iKind, iCount);
    __SetSlotCountText(iSlotNumber, text ? text->c_str() : nullptr);
}

void CSlotWindow::SetSlotCoolTime(int32_t iSlotNumber, float fCoolTime, float fElapsedTime)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
    {
        pSlot->fCoolTime = fCoolTime;
        // Moves the start back by the time already spent: at clock 100, a cool time of 10 with 3
        // elapsed starts at 97 and ends at 107.
        pSlot->fStartCoolTime = GetSlotClockSecond() - fElapsedTime;
    }
}

void CSlotWindow::ActivateSlot(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot)
        return;
    pSlot->bActive = true;
    // Deactivating a slot keeps the shared effect, so it is made here just once between two calls
    // of ClearAllSlot.
    if (!m_pSlotActiveEffect)
        __MakeActiveSlotEffect();
}

void CSlotWindow::DeactivateSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->bActive = false;
}

void CSlotWindow::ActivateAcceSlot(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot)
        return;
    pSlot->bAccessoryActive = true;
    if (!m_pSlotAccessoryEffect)
        __MakeAccessorySlotEffect();
}

void CSlotWindow::DeactivateAcceSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->bAccessoryActive = false;
}

void CSlotWindow::EnableSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->SetStateFlag(SLOT_STATE_DISABLE, false);
}

void CSlotWindow::DisableSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->SetStateFlag(SLOT_STATE_DISABLE, true);
}

void CSlotWindow::LockSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->SetStateFlag(SLOT_STATE_LOCK, true);
}

// Clears the lock: flipping it would lock a slot that was never locked.
void CSlotWindow::UnlockSlot(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->SetStateFlag(SLOT_STATE_LOCK, false);
}

void CSlotWindow::ShowSlotBaseImage(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->bRenderBaseSlotImage = true;
}

void CSlotWindow::HideSlotBaseImage(int32_t iSlotNumber)
{
    if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
        pSlot->bRenderBaseSlotImage = false;
}

void CSlotWindow::SetSlotBaseImage(const char* c_szFileName, float fr, float fg, float fb, float fa)
{
    // The old instance is replaced before the file is looked up, so the former image is gone even
    // if the new one cannot be used.
    m_pBaseImageInstance.reset(CGraphicImageInstance::New());
    m_pBaseImageInstance->SetDiffuseColor(fr, fg, fb, fa);
    if (CResourceManager* pManager = CResourceManager::InstancePtr())
    {
        CResource* pResource = pManager->GetResourcePointer(c_szFileName);
        // The type test is what makes the cast valid, as the manager returns a general resource.
        if (pResource && pResource->IsType(CGraphicImage::Type()))
            m_pBaseImageInstance->SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
}

void CSlotWindow::RefreshSlot()
{
    // Comes first and also for a hidden window, so that the search below works on the current
    // layout.
    RefreshSlotLayout();
    if (!IsShownWithParents())
        return;
    TSlot* pSlot = FindSlotUnderMouse();
    if (!pSlot)
        return;
    // Copied because the script called by OnOverOutItem may clear the slots, after which pSlot
    // would point to a removed record.
    const int32_t iSlotNumber = pSlot->iSlotNumber;
    OnOverOutItem();
    OnOverInItem(iSlotNumber);
}

// Toggles the slot: selecting 3, 7 and then 3 again leaves 7 alone. The rest keep the order in
// which they were selected.
void CSlotWindow::SelectSlot(int32_t iSlotNumber)
{
    auto it = std::find(m_dwSelectedSlotIndexList.begin(), m_dwSelectedSlotIndexList.end(), iSlotNumber);
    // Tested before the item, so a slot that has lost its item can still be unselected.
    if (it != m_dwSelectedSlotIndexList.end())
    {
        m_dwSelectedSlotIndexList.erase(it);
        return;
    }
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (pSlot && pSlot->isItem)
        m_dwSelectedSlotIndexList.push_back(iSlotNumber);
}

int32_t CSlotWindow::GetSelectedSlotNumber(size_t uIndex) const
{
    // An index past the end gives -1 instead of reading outside the list.
    return uIndex < m_dwSelectedSlotIndexList.size() ? m_dwSelectedSlotIndexList[uIndex] : -1;
}

bool CSlotWindow::IsSelectedSlot(int32_t iSlotNumber) const
{
    return std::find(m_dwSelectedSlotIndexList.begin(), m_dwSelectedSlotIndexList.end(), iSlotNumber) !=
           m_dwSelectedSlotIndexList.end();
}
} // namespace UI
