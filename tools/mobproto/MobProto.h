#pragma once
// Writes the monster table ("mob_proto") from a text list of records (tools/common/RecordList.h), its block
// compressed and enciphered with the monster-table key. Options write a wrong tag, count or key, or cut the decoded
// records, for tests of refused tables.
//
// Fields (not named: 0): vnum name locale_name type rank level on_click color. Numbers are decimal or 0x
// hexadecimal; the names are at most 24 bytes.
#include "features/nonplayer/MobTable.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mobproto
{
struct SOptions
{
    std::optional<std::string> tag; // four characters in place of "TMPT"
    std::optional<DWORD> count;     // the header's count; the records written stay as given
    std::optional<std::array<DWORD, 4>> key;
    size_t uDropTail = 0; // bytes cut from the end of the records before compressing
};

bool ParseRecords(std::string_view text, std::vector<TMobTable>* pRecords, std::string* pError);
bool SetField(TMobTable* pRecord, std::string_view name, std::string_view value, std::string* pError);
bool WriteMobProto(std::span<const TMobTable> records, const SOptions& c_rOptions, std::vector<BYTE>* pFile,
                   std::string* pError);
} // namespace mobproto
