// The class-wide name and title tables that the scripts fill at start-up.
#include "characters/instance/InstanceBase.h"

namespace
{
// The slots the colour choice reads for monsters, NPCs and players of empires 0 to 3.
enum : UINT
{
    NAMECOLOR_SLOT_MOB = 0,
    NAMECOLOR_SLOT_NPC = 1,
    // The empire number, 0 to 3, is added to this, so slots 2 to 5 belong to players.
    NAMECOLOR_SLOT_EMPIRE_PC_FIRST = 2,
    NAMECOLOR_MOB = 7,
    NAMECOLOR_NPC = 8,
    NAMECOLOR_PC = 9,
    NAMECOLOR_EMPIRE_MOB = 14,
    NAMECOLOR_EMPIRE_NPC = 15,
    // Empires 1 to 3 read slots 17 to 19; slot 16 itself is not copied, as empire 0 takes the
    // plain player colour from slot 9.
    NAMECOLOR_EMPIRE_PC = 16,
};

// The lookups return this by reference for an index past the table, so it has to outlive the call.
const D3DXCOLOR c_kWhite(1.0f, 1.0f, 1.0f, 1.0f);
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
    // Registering an index again replaces its title; a null name is stored as empty text because a
    // std::string cannot be built from null.
    ms_kMap_stTitle[iIndex] = c_szTitleName ? c_szTitleName : "";
}

void CInstanceBase::SetEmpireNameMode(bool isEnable)
{
    // The source slots, 7 to 9, 14, 15 and 17 to 19, are only read here, so the mode can be
    // switched back and forth without losing a registered colour.
    auto& rkColors = ms_akNameColor;
    if (isEnable)
    {
        rkColors[NAMECOLOR_SLOT_MOB] = rkColors[NAMECOLOR_EMPIRE_MOB];
        rkColors[NAMECOLOR_SLOT_NPC] = rkColors[NAMECOLOR_EMPIRE_NPC];
        rkColors[NAMECOLOR_SLOT_EMPIRE_PC_FIRST] = rkColors[NAMECOLOR_PC];
        for (UINT uEmpire = 1; uEmpire <= 3; ++uEmpire)
            rkColors[NAMECOLOR_SLOT_EMPIRE_PC_FIRST + uEmpire] = rkColors[NAMECOLOR_EMPIRE_PC + uEmpire];
    }
    else
    {
        rkColors[NAMECOLOR_SLOT_MOB] = rkColors[NAMECOLOR_MOB];
        rkColors[NAMECOLOR_SLOT_NPC] = rkColors[NAMECOLOR_NPC];
        for (UINT uEmpire = 0; uEmpire <= 3; ++uEmpire)
            rkColors[NAMECOLOR_SLOT_EMPIRE_PC_FIRST + uEmpire] = rkColors[NAMECOLOR_PC];
    }
}

const D3DXCOLOR& CInstanceBase::GetIndexedNameColor(UINT uIndex)
{
    return uIndex < ms_akNameColor.size() ? ms_akNameColor[uIndex] : c_kWhite;
}

const D3DXCOLOR& CInstanceBase::GetIndexedTitleColor(UINT uIndex)
{
    return uIndex < ms_akTitleColor.size() ? ms_akTitleColor[uIndex] : c_kWhite;
}

const char* CInstanceBase::GetTitleName(int iIndex)
{
    auto it = ms_kMap_stTitle.find(iIndex);
    return it == ms_kMap_stTitle.end() ? nullptr : it->second.c_str();
}
