// Name and title colours, the titles and level texts: what a label says about a character to the local player.
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/log/Debug.h"

namespace
{
const D3DXCOLOR c_kWhite(1.0f, 1.0f, 1.0f, 1.0f);

struct SLevelTextFormat
{
    DWORD dwMinLevel;
    const char* c_szFormat;
};

// Highest rows first: the first row at or below the level gives its colour.
constexpr SLevelTextFormat c_akLevelTextFormat[] = {
    {105, "|cFFCD661D[Lv %d]|r"}, {100, "|cFFFF4500[Lv %d]|r"}, {90, "|cFFFFCC00[Lv %d]|r"},
    {80, "|cFF00FFFF[Lv %d]|r"},  {70, "|cFFC67171[Lv %d]|r"},  {60, "|cFFDA70D6[Lv %d]|r"},
    {50, "|cFF0000FF[Lv %d]|r"},  {40, "|cFF00CCFF[Lv %d]|r"},  {30, "|cFF00FF00[Lv %d]|r"},
    {20, "|cFF00FF7F[Lv %d]|r"},  {10, "|cFFFFFFFF[Lv %d]|r"},  {1, "|cFF959697[Lv %d]|r"},
};
} // namespace

bool CInstanceBase::RegisterNameColor(UINT uIndex, BYTE byRed, BYTE byGreen, BYTE byBlue)
{
    if (uIndex >= ms_akNameColor.size())
        return false;
    ms_akNameColor[uIndex] = ConvertColorBytes(byRed, byGreen, byBlue);
    return true;
}

bool CInstanceBase::RegisterTitleColor(UINT uIndex, BYTE byRed, BYTE byGreen, BYTE byBlue)
{
    if (uIndex >= ms_akTitleColor.size())
        return false;
    ms_akTitleColor[uIndex] = ConvertColorBytes(byRed, byGreen, byBlue);
    return true;
}

void CInstanceBase::RegisterTitleName(int iIndex, const char* c_szTitleName)
{
    ms_kMap_stTitle[iIndex] = c_szTitleName ? c_szTitleName : "";
}

// Refills the normal slots, which GetNameColorIndex hands out, from the registered colours. It
// copies values, so a source colour registered later shows there only after another call.
void CInstanceBase::SetEmpireNameMode(bool isEnable)
{
    if (isEnable)
    {
        ms_akNameColor[NAMECOLOR_NORMAL_MOB] = ms_akNameColor[NAMECOLOR_EMPIRE_MOB];
        ms_akNameColor[NAMECOLOR_NORMAL_NPC] = ms_akNameColor[NAMECOLOR_EMPIRE_NPC];
        ms_akNameColor[NAMECOLOR_NORMAL_PC] = ms_akNameColor[NAMECOLOR_PC];
        // Empires 1 to 3 each take their own colour, while empire 0 above keeps the plain player
        // colour.
        for (UINT uEmpire = 1; uEmpire <= 3; ++uEmpire)
            ms_akNameColor[NAMECOLOR_NORMAL_PC + uEmpire] = ms_akNameColor[NAMECOLOR_EMPIRE_PC + uEmpire];
        return;
    }
    ms_akNameColor[NAMECOLOR_NORMAL_MOB] = ms_akNameColor[NAMECOLOR_MOB];
    ms_akNameColor[NAMECOLOR_NORMAL_NPC] = ms_akNameColor[NAMECOLOR_NPC];
    for (UINT uEmpire = 0; uEmpire <= 3; ++uEmpire)
        ms_akNameColor[NAMECOLOR_NORMAL_PC + uEmpire] = ms_akNameColor[NAMECOLOR_PC];
}

const D3DXCOLOR& CInstanceBase::GetIndexedNameColor(UINT uIndex)
{
    return uIndex < ms_akNameColor.size() ? ms_akNameColor[uIndex] : c_kWhite;
}

const char* CInstanceBase::GetLevelTextFormat(DWORD dwLevel)
{
    // Level 95 fails the rows for 105 and 100 and takes the one for 90. Level 0 matches no row and
    // gets a null pointer, so callers must check before formatting.
    for (const SLevelTextFormat& c_rkRow : c_akLevelTextFormat)
        if (dwLevel >= c_rkRow.dwMinLevel)
            return c_rkRow.c_szFormat;
    return nullptr;
}

// The checks run in order of priority and the first match wins: kind of character, PK mark, duel,
// hostility, party, then empire. Outside a duel, a party member from another empire therefore
// still gets the PVP colour.
UINT CInstanceBase::GetNameColorIndex() const
{
    if (!IsPC())
    {
        if (IsNPC())
            return NAMECOLOR_NORMAL_NPC;
        if (IsEnemy() || IsPoly())
            return NAMECOLOR_NORMAL_MOB;
        return NAMECOLOR_WHITE;
    }

    if (IsPKMarked())
        return NAMECOLOR_PK;

    // An empire past the table (none is) draws white rather than another slot's colour.
    const UINT uEmpireColor =
        m_dwEmpireID <= NAMECOLOR_NUM - 1 - NAMECOLOR_NORMAL_PC ? NAMECOLOR_NORMAL_PC + m_dwEmpireID : NAMECOLOR_WHITE;
    const DWORD dwVID = GetVirtualID();

    const CInstanceBase* pkMain = __GetMainInstancePtr();
    // The local player's own character skips the duel and war checks, which compare two different
    // characters.
    if (pkMain && pkMain != this)
    {
        const DWORD dwMainVID = pkMain->GetVirtualID();
        switch (pkMain->GetDuelMode())
        {
        // Both duel modes return from here, so wars, guilds and party membership do not affect the
        // colour; once the duel has started, only the paired opponent gets the PVP colour.
        case DUEL_CANNOTATTACK:
            return uEmpireColor;
        case DUEL_START:
            return FindDUELKey(dwMainVID, dwVID) ? NAMECOLOR_PVP : uEmpireColor;
        default:
            break;
        }
        if (!pkMain->IsSameEmpire(*this) || FindPVPKey(dwMainVID, dwVID) ||
            FindGVGKey(pkMain->GetGuildID(), GetGuildID()))
            return NAMECOLOR_PVP;
    }
    else if (!pkMain)
    {
        // The local player named its character, but the manager has no instance for it.
        IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
        // Index 0 covers having no player object as well as no character named yet. That case, and
        // the one where this instance is the named character, are no error and go on to the party
        // check.
        const DWORD dwMainIndex = pkPlayer ? pkPlayer->GetMainCharacterIndex() : 0;
        if (dwMainIndex != 0 && dwMainIndex != dwVID)
        {
            TraceError("CInstanceBase::GetNameColorIndex - MainInstance is NULL");
            return NAMECOLOR_NORMAL_PC;
        }
    }

    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    if (pkPlayer && pkPlayer->IsPartyMemberByVID(dwVID))
        return NAMECOLOR_PARTY;
    return uEmpireColor;
}

const D3DXCOLOR& CInstanceBase::GetNameColor() const
{
    return GetIndexedNameColor(GetNameColorIndex());
}

const D3DXCOLOR& CInstanceBase::GetIndexedTitleColor(UINT uIndex)
{
    return uIndex < ms_akTitleColor.size() ? ms_akTitleColor[uIndex] : c_kWhite;
}

const char* CInstanceBase::GetTitleName(int iIndex)
{
    auto it = ms_kMap_stTitle.find(iIndex);
    // Null means the index was never registered, while a name registered as null gives an empty
    // string. The pointer refers to the stored string and must not be kept across a new
    // registration of that index.
    return it == ms_kMap_stTitle.end() ? nullptr : it->second.c_str();
}

const D3DXCOLOR& CInstanceBase::GetTitleColor() const
{
    return GetIndexedTitleColor(GetAlignmentGrade());
}
