/*
 * Keeps the two sides of a trade in two records of the same type, m_self and m_victim. The public
 * setters pick a side and pass on to shared helpers, which drop a write whose slot, socket or
 * attribute index is out of range. The shared readers answer zero in that case, but they narrow
 * the position to a byte first, which the writers do not. The trading flag, the elk mode and the
 * records change independently of each other.
 */
#include "features/exchange/PythonExchange.h"

#include <cstring>

namespace
{
// The slot a reader means: its low byte, below the slot count.
bool ReadSlot(int iPos, BYTE* pbySlot)
{
    *pbySlot = BYTE(iPos);
    // Because of the narrowing, 256 means slot 0, and -1 becomes 255 before it is compared with
    // the slot count.
    return *pbySlot < CPythonExchange::EXCHANGE_ITEM_MAX_NUM;
}
} // namespace

void CPythonExchange::SetName(SExchangeData& rData, const char* c_szName)
{
    // strncpy writes no terminator when the name fills EXCHANGE_NAME_MAX_LEN, so the end comes
    // from this zeroing, provided szName is longer than that. A null name leaves the field empty.
    std::memset(rData.szName, 0, sizeof(rData.szName));
    if (c_szName)
        std::strncpy(rData.szName, c_szName, EXCHANGE_NAME_MAX_LEN);
}

void CPythonExchange::SetItem(SExchangeData& rData, DWORD dwPos, DWORD dwVnum, BYTE byCount)
{
    // Compares the full unsigned position, so a negative number converted by a caller is huge and
    // gets dropped.
    if (dwPos >= EXCHANGE_ITEM_MAX_NUM)
        return;
    rData.item_vnum[dwPos] = dwVnum;
    rData.item_count[dwPos] = byCount;
}

void CPythonExchange::SetSocket(SExchangeData& rData, DWORD dwPos, DWORD dwSocketIndex, LONG lValue)
{
    if (dwPos >= EXCHANGE_ITEM_MAX_NUM || dwSocketIndex >= ITEM_SOCKET_SLOT_MAX_NUM)
        return;
    rData.item_sockets[dwPos][dwSocketIndex] = lValue;
}

void CPythonExchange::SetAttribute(SExchangeData& rData, DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue)
{
    if (dwPos >= EXCHANGE_ITEM_MAX_NUM || dwAttrIndex >= ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        return;
    rData.item_attr[dwPos][dwAttrIndex].bType = byType;
    rData.item_attr[dwPos][dwAttrIndex].sValue = sValue;
}

void CPythonExchange::DelItem(SExchangeData& rData, DWORD dwPos)
{
    // A slot counts as empty with vnum and count at zero. Its sockets and attributes are not
    // touched here.
    SetItem(rData, dwPos, 0, 0);
}

DWORD CPythonExchange::ItemVnum(const SExchangeData& c_rData, int iPos)
{
    BYTE bySlot = 0;
    return ReadSlot(iPos, &bySlot) ? c_rData.item_vnum[bySlot] : 0;
}

BYTE CPythonExchange::ItemCount(const SExchangeData& c_rData, int iPos)
{
    BYTE bySlot = 0;
    return ReadSlot(iPos, &bySlot) ? c_rData.item_count[bySlot] : 0;
}

LONG CPythonExchange::Socket(const SExchangeData& c_rData, int iPos, int iSocketIndex)
{
    BYTE bySlot = 0;
    // The socket index is signed and not narrowed, so it needs both bounds, whereas ReadSlot deals
    // with the position.
    if (!ReadSlot(iPos, &bySlot) || iSocketIndex < 0 || iSocketIndex >= ITEM_SOCKET_SLOT_MAX_NUM)
        return 0;
    return c_rData.item_sockets[bySlot][iSocketIndex];
}

// Both outputs are zeroed before the checks, so a refused read yields type 0 and value 0 and not
// the caller's old values. Neither pointer may be null.
void CPythonExchange::Attribute(const SExchangeData& c_rData, int iPos, int iAttrIndex, BYTE* pbyType, short* psValue)
{
    *pbyType = 0;
    *psValue = 0;
    BYTE bySlot = 0;
    if (!ReadSlot(iPos, &bySlot) || iAttrIndex < 0 || iAttrIndex >= ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        return;
    *pbyType = c_rData.item_attr[bySlot][iAttrIndex].bType;
    *psValue = c_rData.item_attr[bySlot][iAttrIndex].sValue;
}

void CPythonExchange::SetSelfName(const char* c_szName)
{
    SetName(m_self, c_szName);
}

void CPythonExchange::SetTargetName(const char* c_szName)
{
    SetName(m_victim, c_szName);
}

void CPythonExchange::SetElkToSelf(DWORD dwElk)
{
    m_self.elk = dwElk;
}

void CPythonExchange::SetElkToTarget(DWORD dwElk)
{
    m_victim.elk = dwElk;
}

void CPythonExchange::SetItemToSelf(DWORD dwPos, DWORD dwVnum, BYTE byCount)
{
    SetItem(m_self, dwPos, dwVnum, byCount);
}

void CPythonExchange::SetItemToTarget(DWORD dwPos, DWORD dwVnum, BYTE byCount)
{
    SetItem(m_victim, dwPos, dwVnum, byCount);
}

void CPythonExchange::SetItemTesraSocketToSelf(DWORD dwPos, DWORD dwSocketIndex, LONG lValue)
{
    SetSocket(m_self, dwPos, dwSocketIndex, lValue);
}

void CPythonExchange::SetItemTesraSocketToTarget(DWORD dwPos, DWORD dwSocketIndex, LONG lValue)
{
    SetSocket(m_victim, dwPos, dwSocketIndex, lValue);
}

void CPythonExchange::SetItemAttributeToSelf(DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue)
{
    SetAttribute(m_self, dwPos, dwAttrIndex, byType, sValue);
}

void CPythonExchange::SetItemAttributeToTarget(DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue)
{
    SetAttribute(m_victim, dwPos, dwAttrIndex, byType, sValue);
}

void CPythonExchange::DelItemOfSelf(DWORD dwPos)
{
    DelItem(m_self, dwPos);
}

void CPythonExchange::DelItemOfTarget(DWORD dwPos)
{
    DelItem(m_victim, dwPos);
}

void CPythonExchange::SetAcceptToSelf(DWORD dwAccept)
{
    // Any nonzero value is stored as 1.
    m_self.accept = dwAccept ? 1 : 0;
}

void CPythonExchange::SetAcceptToTarget(DWORD dwAccept)
{
    m_victim.accept = dwAccept ? 1 : 0;
}

// Raises the flag only; records left from an earlier trade stay until Clear is called.
void CPythonExchange::Start()
{
    m_isTrading = 1;
}

void CPythonExchange::End()
{
    m_isTrading = 0;
}

void CPythonExchange::Clear()
{
    // Assigning fresh records resets names, elk, items and accept marks together. The trading flag
    // and the elk mode lie outside the records and keep their values.
    m_self = SExchangeData();
    m_victim = SExchangeData();
}

void CPythonExchange::SetElkMode(bool isElkMode)
{
    m_elk_mode = isElkMode ? 1 : 0;
}
