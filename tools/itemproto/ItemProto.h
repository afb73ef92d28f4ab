#pragma once
// Writes the item table ("item_proto") from a text list of records, in the current layout ("TIPX", version 1, stride
// 156) or the older one ("TIPT"), its block compressed and enciphered with the item-table key. Options write a wrong
// tag, version, stride, count or key, for tests of refused tables.
//
// Record list: one record per line, fields as name=value separated by blanks or tabs; a value that begins with '"'
// runs to the next '"'. Fields not named are 0. Empty lines and lines beginning with '#' are skipped. Names:
//   vnum range name locale_name type subtype reserved60 size antiflags flags wearflags reserved74 buy_price sell_price
//   limit0_type limit0_value limit1_type limit1_value apply0_type apply0_value .. apply2_type apply2_value
//   value0 .. value5 socket0 socket1 socket2 refined_vnum reserved151 specular extra_refine_level
// Numbers are decimal or 0x hexadecimal; the names are at most 25 bytes; reserved151 holds the three bytes at offset
// 151 as one little-endian number.
#include "actors/item/ItemTable.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace itemproto
{
struct SOptions
{
    bool bOldLayout = false;
    std::optional<std::string> tag; // four characters in place of the layout's tag
    std::optional<DWORD> version;
    std::optional<DWORD> stride;
    std::optional<DWORD> count;              // the header's count; the records written stay as given
    std::optional<std::array<DWORD, 4>> key; // default: the chosen item-table key
};

// False with "line N: ..." in pError when a line cannot be read.
bool ParseRecords(std::string_view text, std::vector<SItemTable>* pRecords, std::string* pError);
// The whole file. False with a reason when the tag is not four characters or compression fails.
bool WriteItemProto(std::span<const SItemTable> records, const SOptions& c_rOptions, std::vector<BYTE>* pFile,
                    std::string* pError);
// Sets one named field of a record from its text; false with a reason.
bool SetField(SItemTable* pRecord, std::string_view name, std::string_view value, std::string* pError);
} // namespace itemproto
