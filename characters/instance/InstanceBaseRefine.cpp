// The glows that refined weapons and armour add to a character, and the accessory's effect.
#include "characters/instance/InstanceBase.h"

#include "actors/item/ItemData.h"

#include <algorithm>
#include <array>

namespace
{
// Refine levels below this glow as this level would (which shows nothing).
constexpr UINT c_uMinRefineLevel = 3;
// The first level that adds a glow to a weapon or body armour. The comparison includes it, so
// level 9 shows nothing and level 10 does.
constexpr UINT c_uGlowRefineLevel = 10;

constexpr UINT c_uBodyArmorSubType = 0;
// Both ends of this item number range belong to it.
constexpr DWORD c_dwSpecialArmorFirst = 12010;
constexpr DWORD c_dwSpecialArmorLast = 12049;
constexpr UINT c_uSpecialArmorEffects[] = {256, 257};

// The refine level is added to the base, so a sword at level 10 uses 228 + 10 = 238. The sword,
// bow, fan, small, left dagger and body bases lie three apart, which leaves numbers of their own
// for levels 10 to 12 only: a sword at 13 would give 241, the number of a bow at 10.
enum ERefineEffectBase : UINT
{
    REFINE_EFFECT_SWORD = 228,
    REFINE_EFFECT_BOW = 231,
    REFINE_EFFECT_FAN = 234,
    REFINE_EFFECT_SMALL = 237,
    REFINE_EFFECT_DAGGER_LEFT = 240,
    REFINE_EFFECT_BODY = 243,
};

enum EWeaponSubType : UINT
{
    WEAPON_DAGGER = 1,
    WEAPON_BOW = 2,
    WEAPON_BELL = 4,
    WEAPON_FAN = 5,
    WEAPON_ARROW = 6,
};

// The first and second glow bases of a weapon sub-type; 0 for none.
std::array<UINT, 2> WeaponRefineEffects(UINT uSubType)
{
    switch (uSubType)
    {
    case WEAPON_DAGGER:
        // The dagger is the only sub-type here that fills both slots.
        return {REFINE_EFFECT_SMALL, REFINE_EFFECT_DAGGER_LEFT};
    case WEAPON_BOW:
        return {REFINE_EFFECT_BOW, 0};
    case WEAPON_BELL:
    case WEAPON_ARROW:
        return {REFINE_EFFECT_SMALL, 0};
    case WEAPON_FAN:
        return {REFINE_EFFECT_FAN, 0};
    // Any sub-type not listed, such as 0 or 3, glows as a sword.
    default:
        return {REFINE_EFFECT_SWORD, 0};
    }
}
} // namespace

// Replaces the glow of the item's kind. A null item, or a type other than weapon and armour,
// leaves the present glows as they are.
void CInstanceBase::AttachRefineEffects(CItemData* pItemData)
{
    if (!pItemData)
        return;
    // Both levels count together: refine 8 with 2 extra levels makes 10 and glows.
    const UINT uRefine = std::max(pItemData->GetRefine() + pItemData->GetExtraRefineLevel(), c_uMinRefineLevel);

    switch (pItemData->GetType())
    {
    case ITEM_TYPE_WEAPON:
    {
        // Taken off before the level is checked, so that changing to a weapon below level 10 also
        // removes the old glow.
        DetachWeaponRefineEffects();
        if (uRefine < c_uGlowRefineLevel)
            return;
        const std::array<UINT, 2> c_auBases = WeaponRefineEffects(pItemData->GetSubType());
        // The position in the pair is also the slot that keeps the handle. A base of 0 is skipped,
        // and its slot stays 0 from the detach above.
        for (size_t i = 0; i < c_auBases.size(); ++i)
            if (c_auBases[i])
                m_adwWeaponRefineEffect[i] = AttachEffect(c_auBases[i] + uRefine);
        return;
    }
    case ITEM_TYPE_ARMOR:
    {
        DetachArmorRefineEffect();
        if (pItemData->GetSubType() != c_uBodyArmorSubType)
            return;
        const DWORD dwVnum = pItemData->GetIndex();
        if (dwVnum >= c_dwSpecialArmorFirst && dwVnum <= c_dwSpecialArmorLast)
            for (const UINT eType : c_uSpecialArmorEffects)
                AttachEffect(eType);
        if (uRefine >= c_uGlowRefineLevel)
            m_dwArmorRefineEffect = AttachEffect(REFINE_EFFECT_BODY + uRefine);
        return;
    }
    default:
        return;
    }
}

// A handle of 0 means no glow. Clearing each slot after the detach lets this be called again
// without detaching the same effect twice.
void CInstanceBase::DetachWeaponRefineEffects()
{
    for (DWORD& rdwEffect : m_adwWeaponRefineEffect)
    {
        if (rdwEffect)
            DetachEffect(rdwEffect);
        rdwEffect = 0;
    }
}

void CInstanceBase::DetachArmorRefineEffect()
{
    if (m_dwArmorRefineEffect)
        DetachEffect(m_dwArmorRefineEffect);
    m_dwArmorRefineEffect = 0;
}

// The flag stands for the attached effect, so a second call does nothing.
void CInstanceBase::DetachAcceEffect()
{
    if (!m_isAcceEffect)
        return;
    DetachStateEffect(EFFECT_ACCE);
    m_isAcceEffect = false;
}
