#pragma once
// One record of the monster table ("mob_proto"): 255 bytes, little-endian. The client reads a few fields and keeps
// the bytes as they came, so a record written back is the record read.
#include "platform/Types.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace mobtable
{
enum : size_t
{
    MOB_TABLE_SIZE = 255,
    MOB_NAME_FIELD_SIZE = 25,

    OFFSET_VNUM = 0,
    OFFSET_NAME = 4,
    OFFSET_LOCALE_NAME = 29,
    OFFSET_TYPE = 54,
    OFFSET_RANK = 55,
    OFFSET_LEVEL = 57,
    OFFSET_ON_CLICK_TYPE = 138,
    OFFSET_MONSTER_COLOR = 217,
};

inline constexpr char c_szTag[] = "TMPT";
} // namespace mobtable

struct TMobTable
{
    std::array<BYTE, mobtable::MOB_TABLE_SIZE> abRaw{};

    DWORD GetWord(size_t uOffset) const
    {
        return DWORD(abRaw[uOffset]) | DWORD(abRaw[uOffset + 1]) << 8 | DWORD(abRaw[uOffset + 2]) << 16 |
               DWORD(abRaw[uOffset + 3]) << 24;
    }
    void SetWord(size_t uOffset, DWORD dw)
    {
        for (size_t i = 0; i < 4; ++i)
            abRaw[uOffset + i] = BYTE(dw >> (8 * i));
    }
    // A name field without its zero runs to the field's end, never past it.
    std::string GetText(size_t uOffset) const
    {
        const char* c_pcField = reinterpret_cast<const char*>(abRaw.data() + uOffset);
        return std::string(c_pcField, strnlen(c_pcField, mobtable::MOB_NAME_FIELD_SIZE));
    }
    // False when the text does not fit the field with its zero.
    bool SetText(size_t uOffset, std::string_view text)
    {
        if (text.size() >= mobtable::MOB_NAME_FIELD_SIZE || text.find('\0') != std::string_view::npos)
            return false;
        std::memset(abRaw.data() + uOffset, 0, mobtable::MOB_NAME_FIELD_SIZE);
        std::memcpy(abRaw.data() + uOffset, text.data(), text.size());
        return true;
    }

    DWORD GetVnum() const { return GetWord(mobtable::OFFSET_VNUM); }
    std::string GetLocaleName() const { return GetText(mobtable::OFFSET_LOCALE_NAME); }
    BYTE GetType() const { return abRaw[mobtable::OFFSET_TYPE]; }
    BYTE GetRank() const { return abRaw[mobtable::OFFSET_RANK]; }
    BYTE GetLevel() const { return abRaw[mobtable::OFFSET_LEVEL]; }
    BYTE GetOnClickType() const { return abRaw[mobtable::OFFSET_ON_CLICK_TYPE]; }
    // 0xAARRGGBB; 0 is no tint.
    DWORD GetMonsterColor() const { return GetWord(mobtable::OFFSET_MONSTER_COLOR); }
};
