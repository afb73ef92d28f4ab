// The lines of an event set: closing and starting them, placing and drawing them, and the frame's update.
#include "features/event/EventSet.h"
#include "features/event/PythonEventManager.h"
#include "foundation/base/Saturate.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "foundation/text/CheckedFormat.h"
#include "foundation/timer/Timer.h"
#include "graphics/font/DefaultFont.h"
#include "platform/Clock.h"

#include <algorithm>

namespace
{
// The Windows code page for Arabic. With it as the default code page, lines that are not centred
// are anchored at the right edge of the box.
constexpr UINT c_uArabicCodePage = 1256;
constexpr int c_iLineHeight = 16;

bool IsArabic()
{
    return GetDefaultCodePage() == c_uArabicCodePage;
}

// Box coordinates plus an offset, in 64 bits: scripts hand in any 32-bit values.
float Place(int iBase, int64_t iOffset)
{
    return float(int64_t(iBase) + iOffset);
}
} // namespace

// Begins an empty white line at the current writing position. It overwrites pCurrentTextLine
// without releasing what was there, so the old line must first be moved to the list or cleared. If
// there is no font or no free line, the set is left unchanged.
void CPythonEventManager::__StartCurrentLine(SEventSet* pSet, bool isCenter)
{
    CGraphicText* pDefaultFont = GetDefaultFont();
    if (!pDefaultFont)
    {
        TraceError("CPythonEventManager::InsertLine - CANNOT_FIND_DEFAULT_FONT");
        return;
    }
    CGraphicTextInstance* pLine = m_ScriptTextLinePool.Alloc();
    if (!pLine)
    {
        TraceError("CPythonEventManager::InsertLine - OUT_OF_TEXT_LINE");
        return;
    }
    pLine->SetTextPointer(pDefaultFont);
    pLine->SetColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    pLine->SetValue("");
    // The anchor depends on the alignment. In a box at x 10 with width 300, a centred line is
    // placed at 160, a left one at 10 and an Arabic one at 310.
    if (pSet->isTextCenterMode || isCenter)
    {
        pLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
        pLine->SetPosition(Place(pSet->ix, pSet->iWidth / 2), Place(pSet->iy, pSet->iyLocal));
    }
    else
    {
        pLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
        pLine->SetPosition(Place(pSet->ix, IsArabic() ? pSet->iWidth : 0), Place(pSet->iy, pSet->iyLocal));
    }
    pSet->pCurrentTextLine = pLine;
    pSet->strCurrentLine.clear();
    pSet->iCurrentLetter = 0;
}

// Moves the line being written to the finished lines and starts the next. isCenter applies to the
// new line, while iXOffset places the one being closed. With no line open, it only tries to start
// one.
void CPythonEventManager::__InsertLine(SEventSet* pSet, bool isCenter, int iXOffset)
{
    if (CGraphicTextInstance* pLine = pSet->pCurrentTextLine)
    {
        int64_t iLocalX = 0;
        if (pLine->GetHorizontalAlign() == CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER)
            iLocalX = pSet->iWidth / 2;
        else if (IsArabic() || iXOffset != 0)
        {
            int iTextWidth = 0;
            int iTextHeight = 0;
            // Lays the text out first, so that the measured width belongs to the text the line
            // holds now.
            pLine->Update();
            pLine->GetTextSize(&iTextWidth, &iTextHeight);
            if (IsArabic())
                iLocalX =
                    iXOffset == 0 ? pSet->iWidth : int64_t(iTextWidth / 2) - iXOffset + 20 + int64_t(pSet->iWidth);
            else
                iLocalX = int64_t(iXOffset) - iTextWidth / 2 - 20;
        }
        // Stored relative to the box, so that __RefreshLinePosition can move the line whenever the
        // box moves.
        pSet->ScriptTextLineList.push_back({SaturateInt<int>(iLocalX), pSet->iyLocal, pLine});
        pSet->pCurrentTextLine = nullptr;
        // Advanced before the next line is started, which reads iyLocal for its own position: a
        // line closed at 40 puts the next at 56.
        pSet->iyLocal = SaturateAdd(pSet->iyLocal, c_iLineHeight);
    }
    __StartCurrentLine(pSet, isCenter);
}

void CPythonEventManager::__RefreshLinePosition(SEventSet* pSet)
{
    for (const SEventSet::SScriptTextLine& c_rkLine : pSet->ScriptTextLineList)
        c_rkLine.pInstance->SetPosition(Place(pSet->ix, c_rkLine.ixLocal), Place(pSet->iy, c_rkLine.iyLocal), 0.0f);

    CGraphicTextInstance* pLine = pSet->pCurrentTextLine;
    if (!pLine)
        return;
    // The open line has no stored x yet, so it is worked out by the same rules as in
    // __StartCurrentLine.
    int64_t iLocalX = 0;
    if (pLine->GetHorizontalAlign() == CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER)
        iLocalX = pSet->iWidth / 2;
    else if (IsArabic())
        iLocalX = pSet->iWidth;
    pLine->SetPosition(Place(pSet->ix, iLocalX), Place(pSet->iy, pSet->iyLocal));
}

void CPythonEventManager::InsertText(int iIndex, std::string_view text, int ix)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    // Replaces what the open line held instead of adding to it. An offset of 0 centres the text;
    // another offset counts only if the line is not already centred.
    pSet->strCurrentLine = text;
    if (CGraphicTextInstance* pLine = pSet->pCurrentTextLine)
    {
        pLine->SetValueString(pSet->strCurrentLine);
        if (ix == 0)
            pLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
        pLine->Update();
        __InsertLine(pSet, false, ix);
    }
    // __InsertLine stored only box coordinates; this puts the closed line in its place on the
    // screen without waiting for the next update.
    __RefreshLinePosition(pSet);
}

void CPythonEventManager::UpdateEventSet(int iIndex, int ix, int iy)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    pSet->ix = ix;
    pSet->iy = iy;
    __RefreshLinePosition(pSet);

    // Stands before the lock test, so the countdown keeps running while a fade holds the script.
    if (pSet->kConfirmWait.isOn && pSet->kConfirmWait.pInstance)
    {
        const int64_t iLeft = pSet->kConfirmWait.iEndTime - int64_t(timeGetTime() / 1000);
        pSet->kConfirmWait.pInstance->SetValueString(
            FormatCheckedInteger(m_strLeftTimeFormat, SaturateInt<int>(iLeft)));
    }

    // A locked set still follows the box, but neither its delay nor its script advances.
    if (pSet->isLock)
        return;

    const CTimer* pTimer = CTimer::InstancePtr();
    const int64_t iElapsed = pTimer ? int64_t(pTimer->GetElapsedMillisecond()) : 0;
    pSet->iDelay = SaturateInt<int>(std::max<int64_t>(int64_t(pSet->iDelay) - iElapsed, 0));
    if (iElapsed <= 0)
        return;

    // The elapsed time counts again against what is left of the delay; each command that sets a delay carries the
    // overshoot on to the next one.
    int64_t iStep = iElapsed;
    // For example, a delay of 30 with 16 ms elapsed becomes 14, then -2. One command runs with 2
    // ms over; if it sets a delay of 10, then 8 remain and the loop ends.
    for (;;)
    {
        const int64_t iDelay = int64_t(pSet->iDelay) - iStep;
        pSet->iDelay = SaturateInt<int>(iDelay);
        if (iDelay > 0)
            return;
        iStep = -iDelay;
        if (iStep == 0)
            return;
        if (!__ProcessEventSet(iIndex))
            return;
        // The command may have cleared or replaced sets, so the old pointer can't be used any
        // more.
        pSet = __GetSet(iIndex);
        if (!pSet)
            return;
        // Still negative means the command set no delay, or the set is waiting. The overshoot is
        // dropped and the next command has to wait for a later frame.
        if (pSet->iDelay < 0)
        {
            pSet->iDelay = 0;
            return;
        }
    }
}

void CPythonEventManager::RenderEventSet(int iIndex)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    const int64_t iStart = pSet->iVisibleStartLine;
    const int64_t iEnd = iStart + pSet->iVisibleLineCount;
    int64_t iLine = 0;
    const auto Draw = [&](CGraphicTextInstance* pInstance)
    {
        if (pInstance && iLine >= iStart && iLine < iEnd)
        {
            pInstance->Update();
            pInstance->Render();
        }
        // Hidden lines are counted too; the number is the line's place in the whole text, with the
        // open line last.
        ++iLine;
    };
    for (const SEventSet::SScriptTextLine& c_rkLine : pSet->ScriptTextLineList)
        Draw(c_rkLine.pInstance);
    Draw(pSet->pCurrentTextLine);
}
