#pragma once
// The fixed name tables of the skill records: skill types, attribute bits, needed-weapon bits and icon folders.
#include "platform/Types.h"

#include <optional>
#include <span>
#include <string_view>

namespace skillnames
{
struct SBitName
{
    std::string_view name;
    DWORD dwBit;
};

// Lower-case type text to the skill type.
std::optional<BYTE> FindType(std::string_view lowerName);
// Attribute name to its bit value (1 << bit number).
std::optional<DWORD> FindAttribute(std::string_view name);
// Needed-weapon name to its bit value.
std::optional<DWORD> FindNeedWeapon(std::string_view name);
// SkillDesc column 1 as written to the folder under "skill/".
std::optional<std::string_view> FindIconFolder(std::string_view name);

// A formula variable's point type in the table of the kind (0 general, 1 minimum, 2 maximum).
std::optional<DWORD> FindVariable(int iTableKind, std::string_view name);

// The tables in ascending name order (the test dump joins set bits in that order).
std::span<const SBitName> Attributes();
std::span<const SBitName> NeedWeapons();
} // namespace skillnames
