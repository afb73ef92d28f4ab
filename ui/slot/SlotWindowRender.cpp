// Drawing of the slot window: base images, highlights, items, overlays and cool-time sweeps.
#include "graphics/screen/Screen.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/slot/SlotCoolTime.h"
#include "ui/slot/SlotWindow.h"
#include "ui/window/WindowManager.h"

namespace UI
{
namespace
{
// Serves both as the offset from the slot's corner to the centre of the cool-time box and as the
// size passed with it, so the two stay in step.
constexpr float c_fCoolTimeHalfSize = 16.0f;
} // namespace

// Slot positions are relative to the window, so its corner is added, in 64 bits to avoid overflow
// before the conversion to float. With left 100, ixPosition 32 and iWidth 32 the bar runs from x
// 132 to 164.
void CSlotWindow::RenderSlotBar(const SSlotData& c_rSlot, int32_t iWidth, int32_t iHeight, float fr, float fg, float fb,
                                float fa) const
{
    const float sx = float(m_rect.left + int64_t(c_rSlot.ixPosition));
    const float sy = float(m_rect.top + int64_t(c_rSlot.iyPosition));
    CScreen::SetDiffuseColor(fr, fg, fb, fa);
    CScreen::RenderBar2d(sx, sy, sx + float(iWidth), sy + float(iHeight));
}

// Shown only while an icon is attached to the cursor. It uses the plain slot rectangle, whereas
// clicks and hovers go by the item rectangle.
void CSlotWindow::RenderPickedSlotHighlight()
{
    if (!CWindowManager::Instance().IsAttaching())
        return;
    if (TSlot* pSlot = FindSlotUnderMousePlain())
        RenderSlotBar(*pSlot, pSlot->ixCellSize, pSlot->iyCellSize, 1.0f, 1.0f, 1.0f, 0.5f);
}

void CSlotWindow::RenderSelectedSlotHighlight()
{
    // Numbers that no longer match a slot are skipped, so the selection list may outlive the slots
    // it names.
    for (int32_t iSlotNumber : m_dwSelectedSlotIndexList)
        if (TSlot* pSlot = GetSlotPointer(iSlotNumber))
            RenderSlotBar(*pSlot, pSlot->ixCellSize, pSlot->iyCellSize, 1.0f, 1.0f, 1.0f, 0.5f);
}

// The order of the passes is the stacking order: base images, highlight, child windows, slot
// contents, then the shade over locked items. Moving a pass changes what covers what.
void CSlotWindow::OnRender()
{
    if (m_pBaseImageInstance)
        for (TSlot& rSlot : m_SlotList)
            if (rSlot.bRenderBaseSlotImage)
            {
                // One image instance serves all the slots: it is moved and drawn again for each,
                // so its position afterwards is that of the last slot drawn.
                m_pBaseImageInstance->SetPosition(float(m_rect.left + int64_t(rSlot.ixPosition)),
                                                  float(m_rect.top + int64_t(rSlot.iyPosition)));
                m_pBaseImageInstance->Render();
            }

    switch (m_dwSlotStyle)
    {
    case SLOT_STYLE_PICK_UP:
        RenderPickedSlotHighlight();
        break;
    case SLOT_STYLE_SELECT:
        RenderSelectedSlotHighlight();
        break;
    }

    // The children's own drawing; a script window placed under this one may change the list from its handler.
    const TWindowContainer kChildren = m_pChildList;
    for (CWindow* pChild : kChildren)
        pChild->OnRender();

    // The clock is read once, so all cool times in a frame are measured against the same moment.
    const float fNow = GetSlotClockSecond();
    for (TSlot& rSlot : m_SlotList)
        __RenderSlot(rSlot, fNow);

    // A separate pass, so that nothing drawn for a later slot can paint over an earlier slot's
    // shade.
    for (TSlot& rSlot : m_SlotList)
        if (rSlot.isItem && rSlot.IsLocked())
            RenderSlotBar(rSlot, rSlot.ixCellSize, rSlot.iyCellSize, 0.0f, 0.0f, 0.0f, 0.5f);
}

void CSlotWindow::__RenderSlot(TSlot& rSlot, float fNow)
{
    const float fx = float(m_rect.left + int64_t(rSlot.ixPosition));
    const float fy = float(m_rect.top + int64_t(rSlot.iyPosition));
    // The button and the sign are only placed here, not drawn, and take window-relative
    // coordinates, unlike the item image below, which takes screen coordinates.
    if (rSlot.pSlotButton)
        rSlot.pSlotButton->SetPosition(rSlot.ixPosition + 1, rSlot.iyPosition + 19);
    if (rSlot.pSignImage)
        rSlot.pSignImage->SetPosition(rSlot.ixPosition - 7, rSlot.iyPosition + 10);

    if (rSlot.pInstance)
    {
        rSlot.pInstance->SetPosition(fx, fy);
        rSlot.pInstance->Render();
    }

    // An empty slot shows at most its cover button, and only when the state flag asks for it. The
    // return also skips the cool time, so one left on an empty slot is neither advanced nor
    // cleared here.
    if (!rSlot.isItem)
    {
        if ((rSlot.dwState & SLOT_STATE_ALWAYS_RENDER_COVER) && rSlot.pCoverButton)
        {
            rSlot.pCoverButton->Show();
            rSlot.pCoverButton->SetPosition(rSlot.ixPosition, rSlot.iyPosition);
            rSlot.pCoverButton->RenderButton();
        }
        return;
    }

    if (rSlot.IsDisabled())
        RenderSlotBar(rSlot, rSlot.ixCellSize, rSlot.iyCellSize, 1.0f, 0.0f, 0.0f, 0.3f);

    // Zero means that no cool time is running. It is stepped only while drawing, so a slot that is
    // not rendered does not finish its cool time here.
    if (rSlot.fCoolTime != 0.0f)
    {
        const SSlotCoolTimeStep step = StepSlotCoolTime(fNow, rSlot.fStartCoolTime, rSlot.fCoolTime);
        if (CPythonGraphic* pGraphic = CPythonGraphic::InstancePtr())
            pGraphic->RenderCoolTimeBox(fx + c_fCoolTimeHalfSize, fy + c_fCoolTimeHalfSize, c_fCoolTimeHalfSize,
                                        step.fProgress);
        if (step.isFinished)
        {
            if (step.isFinishEffect)
                __MakeCoolTimeFinishEffect(rSlot);
            // Clearing the duration is what ends the cool time; otherwise the next frame would
            // find it finished again and could repeat the effect.
            rSlot.fCoolTime = 0.0f;
            rSlot.fStartCoolTime = 0.0f;
        }
    }

    if (rSlot.pCoverButton)
    {
        rSlot.pCoverButton->SetPosition(rSlot.ixPosition, rSlot.iyPosition);
        rSlot.pCoverButton->RenderButton();
    }

    if (CNumberLine* pNumberLine = rSlot.pNumberLine.get())
    {
        // Measured from the far corner of the placed item, not of its first cell: an item two
        // cells high puts the number at 2 * c_iSlotCellPixels - 10 below the slot's top.
        pNumberLine->SetPosition(rSlot.ixPosition + rSlot.byxPlacedItemSize * c_iSlotCellPixels - 4,
                                 rSlot.iyPosition + rSlot.byyPlacedItemSize * c_iSlotCellPixels - 10);
        pNumberLine->Update();
        pNumberLine->Render();
    }

    if (CCoolTimeFinishEffect* pEffect = rSlot.pFinishCoolTimeEffect.get())
    {
        pEffect->SetPosition(rSlot.ixPosition, rSlot.iyPosition);
        pEffect->Update();
        pEffect->Render();
    }

    // The active and accessory effects are shared by all slots and are moved to each one in turn.
    // They are rendered without an Update, which would otherwise advance them once per active
    // slot.
    if (rSlot.bActive && m_pSlotActiveEffect)
    {
        m_pSlotActiveEffect->SetPosition(int32_t(fx), int32_t(fy));
        m_pSlotActiveEffect->Render();
    }
    if (rSlot.bAccessoryActive && m_pSlotAccessoryEffect)
    {
        m_pSlotAccessoryEffect->SetPosition(int32_t(fx), int32_t(fy));
        m_pSlotAccessoryEffect->Render();
    }
}
} // namespace UI
