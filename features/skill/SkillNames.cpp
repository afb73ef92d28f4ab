/*
 * Turns the names used in skill records into numbers or folder names. Plain name-value tables are
 * scanned by Find; the two bit tables are sorted once when built, scanned by FindBit and also
 * handed out whole as spans. Every look-up compares exactly, case included, and returns an empty
 * optional for a name it does not hold, so a caller can tell an unknown name from a value of 0.
 */
#include "features/skill/SkillNames.h"

#include <algorithm>
#include <array>

namespace skillnames
{
namespace
{
// Scans in table order and returns the first match. The size N must equal the number of entries
// listed: a larger one leaves entries with an empty name and value 0, which an empty search name
// would match.
template <typename T, size_t N>
std::optional<T> Find(const std::array<std::pair<std::string_view, T>, N>& c_rTable, std::string_view name)
{
    for (const auto& [c_name, c_value] : c_rTable)
        if (c_name == name)
            return c_value;
    return std::nullopt;
}

// Takes the table by value, so the sorted copy can initialise a const array. The order is by
// character code, where '_' comes after the capitals: CANNOT_LEVEL_UP sorts before
// CAN_CHANGE_DIRECTION.
template <size_t N>
std::array<SBitName, N> Sorted(std::array<SBitName, N> table)
{
    std::sort(table.begin(), table.end(), [](const SBitName& a, const SBitName& b) { return a.name < b.name; });
    return table;
}

const std::array<SBitName, 24> s_attributes = Sorted(std::array<SBitName, 24>{{
    {"NEED_TARGET", 0},
    {"TOGGLE", 1},
    {"WEAPON_LIMITATION", 2},
    {"MELEE_ATTACK", 3},
    {"USE_HP", 4},
    {"CAN_CHANGE_DIRECTION", 5},
    {"STANDING_SKILL", 6},
    {"ONLY_FOR_ALLIANCE", 7},
    {"CAN_USE_FOR_ME", 8},
    {"NEED_CORPSE", 9},
    {"FAN_RANGE", 10},
    {"CAN_USE_IF_NOT_ENOUGH", 11},
    {"NEED_EMPTY_BOTTLE", 12},
    {"NEED_POISON_BOTTLE", 13},
    {"ATTACK_SKILL", 14},
    {"TIME_INCREASE_SKILL", 15},
    {"CHARGE_ATTACK", 16},
    {"PASSIVE", 17},
    {"CANNOT_LEVEL_UP", 18},
    {"ONLY_FOR_GUILD_WAR", 19},
    {"MOVING_SKILL", 20},
    {"HORSE_SKILL", 21},
    {"CIRCLE_RANGE", 22},
    {"SEARCH_TARGET", 23},
}});

// DAGGER and DOUBLE_SWORD share bit 1, so either name gives the mask 2 and a record cannot tell
// them apart. Bit 7 has no name here.
const std::array<SBitName, 9> s_needWeapons = Sorted(std::array<SBitName, 9>{{
    {"SWORD", 0},
    {"DAGGER", 1},
    {"BOW", 2},
    {"TWO_HANDED", 3},
    {"DOUBLE_SWORD", 1},
    {"BELL", 4},
    {"FAN", 5},
    {"ARROW", 6},
    {"EMPTY_HAND", 8},
}});

// Bit numbers must stay below 32 for the shift. CHARGE_ATTACK, bit 16, gives 0x10000; a found name
// never gives 0.
std::optional<DWORD> FindBit(std::span<const SBitName> table, std::string_view name)
{
    for (const SBitName& c_rEntry : table)
        if (c_rEntry.name == name)
            return DWORD(1) << c_rEntry.dwBit;
    return std::nullopt;
}
} // namespace

// The caller must lower-case the text first. The four class names and "passive" all give the same
// type as "active", 1.
std::optional<BYTE> FindType(std::string_view lowerName)
{
    static constexpr std::array<std::pair<std::string_view, BYTE>, 10> c_aTypes = {{
        {"none", 0},
        {"active", 1},
        {"support", 2},
        {"guild", 3},
        {"horse", 4},
        {"warrior", 1},
        {"assassin", 1},
        {"sura", 1},
        {"shaman", 1},
        {"passive", 1},
    }};
    return Find(c_aTypes, lowerName);
}

std::optional<DWORD> FindAttribute(std::string_view name)
{
    return FindBit(s_attributes, name);
}

std::optional<DWORD> FindNeedWeapon(std::string_view name)
{
    return FindBit(s_needWeapons, name);
}

std::optional<std::string_view> FindIconFolder(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> c_aFolders = {{
        {"WARRIOR", "warrior"},
        {"ASSASSIN", "assassin"},
        {"SURA", "sura"},
        {"SHAMAN", "shaman"},
        {"PASSIVE", "passive"},
        {"SUPPORT", "common/support"},
        {"GUILD", "common/guild"},
        {"HORSE", "common/horse"},
    }};
    return Find(c_aFolders, name);
}

// The same name can mean different points by kind: "atk" is 29 in the minimum table, 30 in the
// maximum one and unknown in the general one. Case matters as well: "MinMWEP" is 200 but "minmwep"
// is 202.
std::optional<DWORD> FindVariable(int iTableKind, std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, DWORD>, 41> c_aGeneral = {{
        {"chain", 0},     {"LV", 1},
        {"Level", 1},     {"lv", 1},
        {"MaxHP", 6},     {"maxhp", 6},
        {"MaxSP", 8},     {"maxsp", 8},
        {"STR", 12},      {"str", 12},
        {"CON", 13},      {"con", 13},
        {"DEX", 14},      {"dex", 14},
        {"INT", 15},      {"iq", 15},
        {"ATKSPD", 17},   {"DefencePower", 20},
        {"DEF", 20},      {"odef", 20},
        {"MWEP", 22},     {"MagicAttackPower", 22},
        {"MinATK", 29},   {"AttackPower", 29},
        {"AtkMin", 29},   {"minatk", 29},
        {"MaxATK", 30},   {"AtkMax", 30},
        {"maxatk", 30},   {"MinMWEP", 200},
        {"MinWEP", 200},  {"minmtk", 200},
        {"minwep", 200},  {"MaxMWEP", 201},
        {"MaxWEP", 201},  {"maxmtk", 201},
        {"maxwep", 201},  {"minmwep", 202},
        {"maxmwep", 203}, {"HR", 204},
        {"ar", 204},
    }};
    static constexpr std::array<std::pair<std::string_view, DWORD>, 9> c_aMinimum = {{
        {"atk", 29},
        {"mtk", 200},
        {"wep", 200},
        {"lv", 1},
        {"ar", 204},
        {"iq", 15},
        {"str", 12},
        {"dex", 14},
        {"con", 13},
    }};
    static constexpr std::array<std::pair<std::string_view, DWORD>, 9> c_aMaximum = {{
        {"atk", 30},
        {"mtk", 201},
        {"wep", 201},
        {"lv", 1},
        {"ar", 204},
        {"iq", 15},
        {"str", 12},
        {"dex", 14},
        {"con", 13},
    }};
    switch (iTableKind)
    {
    case 0:
        return Find(c_aGeneral, name);
    case 1:
        return Find(c_aMinimum, name);
    case 2:
        return Find(c_aMaximum, name);
    default:
        return std::nullopt;
    }
}

std::span<const SBitName> Attributes()
{
    return s_attributes;
}

std::span<const SBitName> NeedWeapons()
{
    return s_needWeapons;
}
} // namespace skillnames
