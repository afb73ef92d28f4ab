/*
 * Holds one item record in memory and converts it to and from its stored bytes. Read and Write use
 * the same offset constants, so a change of layout is made in the enum and both follow, while the
 * assertions stop an accidental shift at compile time. The struct is no image of the stored bytes,
 * as its names are a byte longer and the compiler may pad it, so it must not be copied to or from
 * a file whole. Reading and writing back returns the same bytes, except that whatever followed a
 * name's first zero becomes zero.
 */
#pragma once
// The item table record as stored in "item_proto": 156 bytes, little-endian, fields packed without gaps. It is read
// and written field by field at its offsets. Header-only, so the item-table writer shares the layout without the
// rest of the actor room.
#include "platform/Types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

// These counts feed the offsets below; changing one moves the fields behind it and trips an
// assertion.
enum
{
    // Bytes, not characters, and without room for a terminator.
    ITEM_NAME_FIELD_SIZE = 25,
    ITEM_LIMIT_MAX_NUM = 2,
    ITEM_APPLY_MAX_NUM = 3,
    ITEM_VALUES_MAX_NUM = 6,
    ITEM_SOCKET_MAX_NUM = 3,
    ITEM_RESERVED_TAIL_SIZE = 3,
};

enum EItemType
{
    ITEM_TYPE_NONE = 0,
    ITEM_TYPE_WEAPON = 1,
    ITEM_TYPE_ARMOR = 2,
    ITEM_TYPE_USE = 3,
};

// Stored as five bytes, the type and then the value; in memory alignment makes it larger, so the
// two forms are converted member by member.
struct SItemLimit
{
    BYTE bType = 0;
    LONG lValue = 0;
};

// Stored in the same five-byte form as a limit.
struct SItemApply
{
    BYTE bType = 0;
    LONG lValue = 0;
};

struct SItemTable
{
    // Byte offsets in the stored record.
    enum EOffset : size_t
    {
        OFFSET_VNUM = 0,
        OFFSET_VNUM_RANGE = 4,
        OFFSET_NAME = 8,
        OFFSET_LOCALE_NAME = OFFSET_NAME + ITEM_NAME_FIELD_SIZE,
        OFFSET_TYPE = OFFSET_LOCALE_NAME + ITEM_NAME_FIELD_SIZE,
        OFFSET_SUB_TYPE = OFFSET_TYPE + 1,
        // The number in a reserved field's name is its byte offset, here 60 and further down 74.
        OFFSET_RESERVED_60 = OFFSET_SUB_TYPE + 1,
        OFFSET_SIZE = OFFSET_RESERVED_60 + 1,
        OFFSET_ANTI_FLAGS = OFFSET_SIZE + 1,
        OFFSET_FLAGS = OFFSET_ANTI_FLAGS + 4,
        OFFSET_WEAR_FLAGS = OFFSET_FLAGS + 4,
        OFFSET_RESERVED_74 = OFFSET_WEAR_FLAGS + 4,
        OFFSET_BUY_PRICE = OFFSET_RESERVED_74 + 4,
        OFFSET_SELL_PRICE = OFFSET_BUY_PRICE + 4,
        OFFSET_LIMITS = OFFSET_SELL_PRICE + 4,
        // Five bytes per entry: one of type, four of value. Two limits from 86 end at 96, three
        // applies from there end at 111.
        OFFSET_APPLIES = OFFSET_LIMITS + ITEM_LIMIT_MAX_NUM * 5,
        OFFSET_VALUES = OFFSET_APPLIES + ITEM_APPLY_MAX_NUM * 5,
        OFFSET_SOCKETS = OFFSET_VALUES + ITEM_VALUES_MAX_NUM * 4,
        OFFSET_REFINED_VNUM = OFFSET_SOCKETS + ITEM_SOCKET_MAX_NUM * 4,
        OFFSET_RESERVED_TAIL = OFFSET_REFINED_VNUM + 4,
        OFFSET_SPECULAR = OFFSET_RESERVED_TAIL + ITEM_RESERVED_TAIL_SIZE,
        OFFSET_EXTRA_REFINE_LEVEL = OFFSET_SPECULAR + 1,
    };
    // The stored size, written out rather than taken from sizeof, which counts padding and the
    // longer names. A current-layout file must state it as its stride.
    static constexpr size_t c_size = 156;

    DWORD dwVnum = 0;
    // When nonzero, the item manager also lets this record answer for the vnums after dwVnum, up
    // to dwVnum + dwVnumRange - 1.
    DWORD dwVnumRange = 0;
    // The stored 25 bytes up to their first zero; the extra byte keeps a full-length name terminated.
    char szName[ITEM_NAME_FIELD_SIZE + 1] = {};
    // The name CItemData::GetName returns; the item manager's name hash is made from szName
    // instead.
    char szLocaleName[ITEM_NAME_FIELD_SIZE + 1] = {};
    BYTE bType = 0;
    BYTE bSubType = 0;
    // Reserved bytes are carried along, so that writing a record gives them back unchanged.
    BYTE bReserved60 = 0;
    BYTE bSize = 0;
    DWORD dwAntiFlags = 0;
    DWORD dwFlags = 0;
    DWORD dwWearFlags = 0;
    DWORD dwReserved74 = 0;
    DWORD dwIBuyItemPrice = 0;
    DWORD dwISellItemPrice = 0;
    SItemLimit aLimits[ITEM_LIMIT_MAX_NUM] = {};
    SItemApply aApplies[ITEM_APPLY_MAX_NUM] = {};
    LONG alValues[ITEM_VALUES_MAX_NUM] = {};
    LONG alSockets[ITEM_SOCKET_MAX_NUM] = {};
    // 0 means that there is no refined item.
    DWORD dwRefinedVnum = 0;
    BYTE abReservedTail[ITEM_RESERVED_TAIL_SIZE] = {};
    // In hundredths: CItemData::GetSpecularPowerf turns 50 into 0.5.
    BYTE bSpecular = 0;
    BYTE bExtraRefineLevel = 0;
};
// Ties the offsets to c_size: the last field is one byte at 155.
static_assert(SItemTable::OFFSET_EXTRA_REFINE_LEVEL + 1 == SItemTable::c_size);
// Pins fields in the middle as well, since two mistakes that cancel out would still give the right
// total.
static_assert(SItemTable::OFFSET_LOCALE_NAME == 33 && SItemTable::OFFSET_TYPE == 58 &&
              SItemTable::OFFSET_ANTI_FLAGS == 62 && SItemTable::OFFSET_LIMITS == 86 &&
              SItemTable::OFFSET_VALUES == 111 && SItemTable::OFFSET_REFINED_VNUM == 147 &&
              SItemTable::OFFSET_SPECULAR == 154);

namespace itemtable
{
// Put together from single bytes, so it works at odd addresses and on any host byte order: 78 56
// 34 12 gives 0x12345678. The casts come before the shifts because a byte of 0x80 or more moved up
// by 24 would not fit a signed int.
inline DWORD LoadU32(const BYTE* pb)
{
    return DWORD(pb[0]) | DWORD(pb[1]) << 8 | DWORD(pb[2]) << 16 | DWORD(pb[3]) << 24;
}

inline void StoreU32(BYTE* pb, DWORD dw)
{
    // Lowest byte first, the reverse of LoadU32; the cast drops the higher bits.
    for (int i = 0; i < 4; ++i)
        pb[i] = BYTE(dw >> (8 * i));
}

// The text of a fixed name field: up to its first zero byte, never past its end.
inline std::string_view NameField(const BYTE* pb)
{
    // Without a zero, find returns the end of the field and the text has the full 25 bytes. The
    // view points into the caller's bytes and is good only as long as they are.
    const BYTE* end = std::find(pb, pb + ITEM_NAME_FIELD_SIZE, BYTE(0));
    return {reinterpret_cast<const char*>(pb), size_t(end - pb)};
}

// One record from the first SItemTable::c_size bytes.
inline SItemTable Read(std::span<const BYTE, SItemTable::c_size> bytes)
{
    using O = SItemTable;
    const BYTE* pb = bytes.data();
    // Starts out zeroed, which the name copies rely on: they bring no terminator and fill at most
    // 25 of the 26 bytes.
    SItemTable t;
    t.dwVnum = LoadU32(pb + O::OFFSET_VNUM);
    t.dwVnumRange = LoadU32(pb + O::OFFSET_VNUM_RANGE);
    const std::string_view name = NameField(pb + O::OFFSET_NAME);
    std::memcpy(t.szName, name.data(), name.size());
    const std::string_view localeName = NameField(pb + O::OFFSET_LOCALE_NAME);
    std::memcpy(t.szLocaleName, localeName.data(), localeName.size());
    t.bType = pb[O::OFFSET_TYPE];
    t.bSubType = pb[O::OFFSET_SUB_TYPE];
    t.bReserved60 = pb[O::OFFSET_RESERVED_60];
    t.bSize = pb[O::OFFSET_SIZE];
    t.dwAntiFlags = LoadU32(pb + O::OFFSET_ANTI_FLAGS);
    t.dwFlags = LoadU32(pb + O::OFFSET_FLAGS);
    t.dwWearFlags = LoadU32(pb + O::OFFSET_WEAR_FLAGS);
    t.dwReserved74 = LoadU32(pb + O::OFFSET_RESERVED_74);
    t.dwIBuyItemPrice = LoadU32(pb + O::OFFSET_BUY_PRICE);
    t.dwISellItemPrice = LoadU32(pb + O::OFFSET_SELL_PRICE);
    for (size_t i = 0; i < ITEM_LIMIT_MAX_NUM; ++i)
    {
        // The second limit has its type at 86 + 5 = 91 and its value at 92 to 95.
        t.aLimits[i].bType = pb[O::OFFSET_LIMITS + i * 5];
        // Values are signed: four bytes of FF become -1.
        t.aLimits[i].lValue = LONG(LoadU32(pb + O::OFFSET_LIMITS + i * 5 + 1));
    }
    for (size_t i = 0; i < ITEM_APPLY_MAX_NUM; ++i)
    {
        t.aApplies[i].bType = pb[O::OFFSET_APPLIES + i * 5];
        t.aApplies[i].lValue = LONG(LoadU32(pb + O::OFFSET_APPLIES + i * 5 + 1));
    }
    for (size_t i = 0; i < ITEM_VALUES_MAX_NUM; ++i)
        t.alValues[i] = LONG(LoadU32(pb + O::OFFSET_VALUES + i * 4));
    for (size_t i = 0; i < ITEM_SOCKET_MAX_NUM; ++i)
        t.alSockets[i] = LONG(LoadU32(pb + O::OFFSET_SOCKETS + i * 4));
    t.dwRefinedVnum = LoadU32(pb + O::OFFSET_REFINED_VNUM);
    std::memcpy(t.abReservedTail, pb + O::OFFSET_RESERVED_TAIL, ITEM_RESERVED_TAIL_SIZE);
    t.bSpecular = pb[O::OFFSET_SPECULAR];
    t.bExtraRefineLevel = pb[O::OFFSET_EXTRA_REFINE_LEVEL];
    return t;
}

// The stored form of a record; names are zero-padded (a name of 25 bytes fills its field without a zero).
inline std::array<BYTE, SItemTable::c_size> Write(const SItemTable& t)
{
    using O = SItemTable;
    // Zeroed first, so the rest of a name field shorter than 25 bytes needs no filling.
    std::array<BYTE, SItemTable::c_size> out{};
    BYTE* pb = out.data();
    StoreU32(pb + O::OFFSET_VNUM, t.dwVnum);
    StoreU32(pb + O::OFFSET_VNUM_RANGE, t.dwVnumRange);
    // The length is capped at the field size, so a longer text in the 26-byte array cannot spill
    // into the next field.
    std::memcpy(pb + O::OFFSET_NAME, t.szName, strnlen(t.szName, ITEM_NAME_FIELD_SIZE));
    std::memcpy(pb + O::OFFSET_LOCALE_NAME, t.szLocaleName, strnlen(t.szLocaleName, ITEM_NAME_FIELD_SIZE));
    pb[O::OFFSET_TYPE] = t.bType;
    pb[O::OFFSET_SUB_TYPE] = t.bSubType;
    pb[O::OFFSET_RESERVED_60] = t.bReserved60;
    pb[O::OFFSET_SIZE] = t.bSize;
    StoreU32(pb + O::OFFSET_ANTI_FLAGS, t.dwAntiFlags);
    StoreU32(pb + O::OFFSET_FLAGS, t.dwFlags);
    StoreU32(pb + O::OFFSET_WEAR_FLAGS, t.dwWearFlags);
    StoreU32(pb + O::OFFSET_RESERVED_74, t.dwReserved74);
    StoreU32(pb + O::OFFSET_BUY_PRICE, t.dwIBuyItemPrice);
    StoreU32(pb + O::OFFSET_SELL_PRICE, t.dwISellItemPrice);
    for (size_t i = 0; i < ITEM_LIMIT_MAX_NUM; ++i)
    {
        pb[O::OFFSET_LIMITS + i * 5] = t.aLimits[i].bType;
        // The cast keeps the bit pattern, so -1 is stored as four bytes of FF and read back as -1.
        StoreU32(pb + O::OFFSET_LIMITS + i * 5 + 1, DWORD(t.aLimits[i].lValue));
    }
    for (size_t i = 0; i < ITEM_APPLY_MAX_NUM; ++i)
    {
        pb[O::OFFSET_APPLIES + i * 5] = t.aApplies[i].bType;
        StoreU32(pb + O::OFFSET_APPLIES + i * 5 + 1, DWORD(t.aApplies[i].lValue));
    }
    for (size_t i = 0; i < ITEM_VALUES_MAX_NUM; ++i)
        StoreU32(pb + O::OFFSET_VALUES + i * 4, DWORD(t.alValues[i]));
    for (size_t i = 0; i < ITEM_SOCKET_MAX_NUM; ++i)
        StoreU32(pb + O::OFFSET_SOCKETS + i * 4, DWORD(t.alSockets[i]));
    StoreU32(pb + O::OFFSET_REFINED_VNUM, t.dwRefinedVnum);
    std::memcpy(pb + O::OFFSET_RESERVED_TAIL, t.abReservedTail, ITEM_RESERVED_TAIL_SIZE);
    pb[O::OFFSET_SPECULAR] = t.bSpecular;
    pb[O::OFFSET_EXTRA_REFINE_LEVEL] = t.bExtraRefineLevel;
    return out;
}

// The item table file: tag, (current layout) version and stride, record count, block size, then the block.
inline constexpr char c_szTagCurrent[] = "TIPX";
// In a file with this tag the record count follows the tag directly, and the records are taken to
// have the same 156 bytes.
inline constexpr char c_szTagOld[] = "TIPT";
// A current-layout file with another number is refused by the item manager.
inline constexpr DWORD c_dwVersion = 1;
} // namespace itemtable
