/*
 * Holds the state of the one running trade as two records of the same shape, one for the player
 * and one for the other character, plus a trading flag and a gold mode flag. Writers fill the
 * records piece by piece, and the readers hand out single values by slot. Each public call names
 * its side, Self or Target, and the readers pass the matching record to a shared private helper.
 */
#pragma once
// One trade between the player and another character, as the server reports it: for each side the name, the gold,
// twelve item slots with their sockets and attributes, and the accept flag.
#include "characters/ItemData.h"
#include "foundation/base/Singleton.h"

#include <string>

class CPythonExchange : public CSingleton<CPythonExchange>
{
public:
    enum
    {
        // Sizes the four item arrays of a side, so they share one slot index.
        EXCHANGE_ITEM_MAX_NUM = 12,
        EXCHANGE_NAME_MAX_LEN = 24,
    };

    // One side of the trade. The initialisers zero each field, so a default-constructed record is
    // an empty side.
    struct SExchangeData
    {
        // One byte more than the longest name, for the terminator: 24 characters need 25 bytes.
        char szName[EXCHANGE_NAME_MAX_LEN + 1] = {};
        DWORD item_vnum[EXCHANGE_ITEM_MAX_NUM] = {};
        BYTE item_count[EXCHANGE_ITEM_MAX_NUM] = {};
        // A slot whose item was deleted can still hold old values here and in item_attr, so check
        // item_vnum before showing them.
        LONG item_sockets[EXCHANGE_ITEM_MAX_NUM][ITEM_SOCKET_SLOT_MAX_NUM] = {};
        SItemAttribute item_attr[EXCHANGE_ITEM_MAX_NUM][ITEM_ATTRIBUTE_SLOT_MAX_NUM] = {};
        BYTE accept = 0;
        DWORD elk = 0;
    };

    // The member initialisers set the starting state. A new plain member needs its own
    // initialiser, or it starts indeterminate.
    CPythonExchange() = default;
    ~CPythonExchange() override = default;

    // Writers, from the exchange packets. Slots outside 0 to 11, sockets outside 0 to 2 and attributes outside
    // 0 to 14 are ignored.
    void SetSelfName(const char* c_szName);
    void SetTargetName(const char* c_szName);
    void SetElkToSelf(DWORD dwElk);
    void SetElkToTarget(DWORD dwElk);
    void SetItemToSelf(DWORD dwPos, DWORD dwVnum, BYTE byCount);
    void SetItemToTarget(DWORD dwPos, DWORD dwVnum, BYTE byCount);
    void SetItemTesraSocketToSelf(DWORD dwPos, DWORD dwSocketIndex, LONG lValue);
    void SetItemTesraSocketToTarget(DWORD dwPos, DWORD dwSocketIndex, LONG lValue);
    void SetItemAttributeToSelf(DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue);
    void SetItemAttributeToTarget(DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue);
    // Item number and count become 0; sockets and attributes stay.
    void DelItemOfSelf(DWORD dwPos);
    void DelItemOfTarget(DWORD dwPos);
    void SetAcceptToSelf(DWORD dwAccept);
    void SetAcceptToTarget(DWORD dwAccept);

    void Start();
    void End();
    // Zeroes both sides, names included.
    void Clear();
    bool isTrading() const { return m_isTrading != 0; }
    void SetElkMode(bool isElkMode);
    bool GetElkMode() const { return m_elk_mode != 0; }

    // Readers take the slot's low byte (256 reads slot 0); a slot of 12 or more reads 0.
    std::string GetNameFromSelf() const { return m_self.szName; }
    // Builds a new string up to the first zero byte, so the result survives a later Clear and
    // szName has to stay terminated.
    std::string GetNameFromTarget() const { return m_victim.szName; }
    DWORD GetElkFromSelf() const { return m_self.elk; }
    DWORD GetElkFromTarget() const { return m_victim.elk; }
    // A negative slot reads 0 as well: -1 has the low byte 255, which is above 11. Likewise 257
    // reads slot 1.
    DWORD GetItemVnumFromSelf(int iPos) const { return ItemVnum(m_self, iPos); }
    DWORD GetItemVnumFromTarget(int iPos) const { return ItemVnum(m_victim, iPos); }
    BYTE GetItemCountFromSelf(int iPos) const { return ItemCount(m_self, iPos); }
    BYTE GetItemCountFromTarget(int iPos) const { return ItemCount(m_victim, iPos); }
    LONG GetItemTesraSocketFromSelf(int iPos, int iSocketIndex) const { return Socket(m_self, iPos, iSocketIndex); }
    LONG GetItemTesraSocketFromTarget(int iPos, int iSocketIndex) const { return Socket(m_victim, iPos, iSocketIndex); }
    void GetItemAttributeFromSelf(int iPos, int iAttrIndex, BYTE* pbyType, short* psValue) const
    {
        Attribute(m_self, iPos, iAttrIndex, pbyType, psValue);
    }
    void GetItemAttributeFromTarget(int iPos, int iAttrIndex, BYTE* pbyType, short* psValue) const
    {
        Attribute(m_victim, iPos, iAttrIndex, pbyType, psValue);
    }
    bool GetAcceptFromSelf() const { return m_self.accept != 0; }
    bool GetAcceptFromTarget() const { return m_victim.accept != 0; }

private:
    // The helpers are static and get the side as a parameter, so one body can serve both records.
    static void SetName(SExchangeData& rData, const char* c_szName);
    static void SetItem(SExchangeData& rData, DWORD dwPos, DWORD dwVnum, BYTE byCount);
    static void SetSocket(SExchangeData& rData, DWORD dwPos, DWORD dwSocketIndex, LONG lValue);
    static void SetAttribute(SExchangeData& rData, DWORD dwPos, DWORD dwAttrIndex, BYTE byType, short sValue);
    static void DelItem(SExchangeData& rData, DWORD dwPos);
    static DWORD ItemVnum(const SExchangeData& c_rData, int iPos);
    static BYTE ItemCount(const SExchangeData& c_rData, int iPos);
    static LONG Socket(const SExchangeData& c_rData, int iPos, int iSocketIndex);
    static void Attribute(const SExchangeData& c_rData, int iPos, int iAttrIndex, BYTE* pbyType, short* psValue);

    BYTE m_isTrading = 0;
    BYTE m_elk_mode = 0;
    SExchangeData m_self;
    // The other character's side, which the Target readers use.
    SExchangeData m_victim;
};
