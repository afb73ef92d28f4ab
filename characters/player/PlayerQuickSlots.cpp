// Quick slots: four pages of eight the scripts see, and the requests that ask the server to change them.
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerReach.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonUtils.h"

#include <utility>

namespace
{
using playerreach::Sender;
} // namespace

// Writes the local copy of a slot. Type and position are kept as bytes, so both must lie within 0
// to 255.
void CPythonPlayer::SetQuickSlot(DWORD dwIndex, DWORD dwType, DWORD dwPosition)
{
    if (dwIndex >= QUICKSLOT_MAX_COUNT)
        return;
    m_aQuickSlot[dwIndex].Type = static_cast<BYTE>(dwType);
    m_aQuickSlot[dwIndex].Position = static_cast<BYTE>(dwPosition);
}

void CPythonPlayer::DelQuickSlot(DWORD dwIndex)
{
    if (dwIndex >= QUICKSLOT_MAX_COUNT)
        return;
    // The slot goes back to the default record, the same content GetGlobalQuickSlot reports for an
    // index out of range.
    m_aQuickSlot[dwIndex] = {};
}

// Swaps the two slots, so what lay in the destination moves to the source and is not lost. An
// index out of range changes neither.
void CPythonPlayer::MoveQuickSlot(DWORD dwSrcIndex, DWORD dwDstIndex)
{
    if (dwSrcIndex >= QUICKSLOT_MAX_COUNT || dwDstIndex >= QUICKSLOT_MAX_COUNT)
        return;
    std::swap(m_aQuickSlot[dwSrcIndex], m_aQuickSlot[dwDstIndex]);
}

// Wraps a page just outside the range: with four pages, -1 gives 4 - 1 = 3, and 5 gives 5 % 4 = 1.
void CPythonPlayer::SetQuickPage(int nQuickPageIndex)
{
    if (nQuickPageIndex < 0)
        m_iQuickPageIndex = QUICKSLOT_MAX_LINE + nQuickPageIndex;
    else if (nQuickPageIndex >= QUICKSLOT_MAX_LINE)
        m_iQuickPageIndex = nQuickPageIndex % QUICKSLOT_MAX_LINE;
    else
        m_iQuickPageIndex = nQuickPageIndex;
    // The window is told after the page is stored, so slots it reads back through
    // GetLocalQuickSlot belong to the new page.
    if (GetGameWindow())
        __CallGameWindow("RefreshInventory", Py_BuildValue("()"));
}

// A negative page wraps the result past every valid index, so it reads the empty record and is never sent.
DWORD CPythonPlayer::LocalQuickSlotIndexToGlobalQuickSlotIndex(DWORD dwLocalSlotIndex)
{
    // With eight slots to a page, local slot 3 on page 2 is global slot 3 + 2 * 8 = 19.
    return dwLocalSlotIndex + static_cast<DWORD>(m_iQuickPageIndex) * QUICKSLOT_MAX_COUNT_PER_LINE;
}

void CPythonPlayer::GetLocalQuickSlot(DWORD dwIndex, DWORD* pdwWndType, DWORD* pdwWndItemPos)
{
    GetGlobalQuickSlot(LocalQuickSlotIndexToGlobalQuickSlotIndex(dwIndex), pdwWndType, pdwWndItemPos);
}

void CPythonPlayer::GetGlobalQuickSlot(DWORD dwIndex, DWORD* pdwWndType, DWORD* pdwWndItemPos)
{
    const SQuickSlot c_kEmpty;
    // An index out of range reads the empty record, so both outputs are written in either case.
    const SQuickSlot& c_rkSlot = dwIndex < QUICKSLOT_MAX_COUNT ? m_aQuickSlot[dwIndex] : c_kEmpty;
    *pdwWndType = c_rkSlot.Type;
    *pdwWndItemPos = c_rkSlot.Position;
}

// Sends a request and leaves m_aQuickSlot alone; the local copy changes through SetQuickSlot.
void CPythonPlayer::RequestAddLocalQuickSlot(DWORD dwLocalSlotIndex, DWORD dwWndType, DWORD dwWndItemPos)
{
    // A local index past the page would land on the next one: 8 on page 0 is the first slot of
    // page 1.
    if (dwLocalSlotIndex >= QUICKSLOT_MAX_COUNT_PER_LINE)
        return;
    const DWORD dwGlobalSlotIndex = LocalQuickSlotIndexToGlobalQuickSlotIndex(dwLocalSlotIndex);
    if (dwGlobalSlotIndex >= QUICKSLOT_MAX_COUNT)
        return;
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendQuickSlotAddPacket(static_cast<BYTE>(dwGlobalSlotIndex), static_cast<BYTE>(dwWndType),
                                        static_cast<BYTE>(dwWndItemPos));
}

// Takes the first empty slot of the current page. Other pages are not searched, and a full page
// sends nothing.
void CPythonPlayer::RequestAddToEmptyLocalQuickSlot(DWORD dwWndType, DWORD dwWndItemPos)
{
    for (DWORD i = 0; i < QUICKSLOT_MAX_COUNT_PER_LINE; ++i)
    {
        const DWORD dwGlobalSlotIndex = LocalQuickSlotIndexToGlobalQuickSlotIndex(i);
        if (dwGlobalSlotIndex >= QUICKSLOT_MAX_COUNT)
            return;
        if (m_aQuickSlot[dwGlobalSlotIndex].Type == SLOT_TYPE_NONE)
        {
            if (IPlayerPacketSender* pSender = Sender())
                pSender->SendQuickSlotAddPacket(static_cast<BYTE>(dwGlobalSlotIndex), static_cast<BYTE>(dwWndType),
                                                static_cast<BYTE>(dwWndItemPos));
            // Stops after the first empty slot, otherwise the same entry would be requested for
            // each free slot on the page.
            return;
        }
    }
}

void CPythonPlayer::RequestDeleteGlobalQuickSlot(DWORD dwGlobalSlotIndex)
{
    if (dwGlobalSlotIndex >= QUICKSLOT_MAX_LINE * QUICKSLOT_MAX_COUNT_PER_LINE)
        return;
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendQuickSlotDelPacket(static_cast<BYTE>(dwGlobalSlotIndex));
}

void CPythonPlayer::RequestMoveGlobalQuickSlotToLocalQuickSlot(DWORD dwGlobalSrcSlotIndex, DWORD dwLocalDstSlotIndex)
{
    const DWORD dwGlobalDstSlotIndex = LocalQuickSlotIndexToGlobalQuickSlotIndex(dwLocalDstSlotIndex);
    // The source is already global and the destination has just been converted, so both are held
    // to the same limit before they are narrowed to bytes.
    if (dwGlobalSrcSlotIndex >= QUICKSLOT_MAX_COUNT || dwGlobalDstSlotIndex >= QUICKSLOT_MAX_COUNT)
        return;
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendQuickSlotSwapPacket(static_cast<BYTE>(dwGlobalSrcSlotIndex),
                                         static_cast<BYTE>(dwGlobalDstSlotIndex));
}

// Asks the server to delete the slots that hold this type and position. The loop does not stop at
// a match, because the same thing may lie in several slots, and the local array is not changed by
// it.
void CPythonPlayer::RemoveQuickSlotByValue(int iType, int iPosition)
{
    for (DWORD i = 0; i < QUICKSLOT_MAX_COUNT; ++i)
    {
        if (m_aQuickSlot[i].Type != iType || m_aQuickSlot[i].Position != iPosition)
            continue;
        if (IPlayerPacketSender* pSender = Sender())
            pSender->SendQuickSlotDelPacket(static_cast<BYTE>(i));
    }
}

void CPythonPlayer::RequestUseLocalQuickSlot(DWORD dwLocalSlotIndex)
{
    if (dwLocalSlotIndex >= QUICKSLOT_MAX_COUNT_PER_LINE)
        return;
    DWORD dwType = 0;
    DWORD dwPosition = 0;
    GetLocalQuickSlot(dwLocalSlotIndex, &dwType, &dwPosition);
    // The slot's type decides what its position means: an inventory cell, a skill slot or an
    // emotion number. An empty slot reaches the default and does nothing.
    switch (dwType)
    {
    case SLOT_TYPE_INVENTORY:
        if (IPlayerPacketSender* pSender = Sender())
            pSender->SendItemUsePacket({INVENTORY, static_cast<WORD>(dwPosition)});
        break;
    case SLOT_TYPE_SKILL:
        // The position is a skill slot index here; ClickSkillSlot checks its range and decides
        // between using and selecting the skill.
        ClickSkillSlot(dwPosition);
        break;
    case SLOT_TYPE_EMOTION:
        if (GetGameWindow())
            __CallGameWindow("BINARY_ActEmotion", Py_BuildValue("(i)", static_cast<int>(dwPosition)));
        break;
    default:
        break;
    }
}
