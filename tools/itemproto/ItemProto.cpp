/*
 * Converts item record text into a table file: a short header followed by one block that holds the
 * records, compressed under a four-word key. ParseRecords lets the shared list parser split the
 * text and sends each field to SetField, which finds the numeric ones in a table of ranges and
 * setters. WriteItemProto serializes the finished records, compresses them and puts the header in
 * front. The field table is built once and shared by later calls.
 */
#include "tools/itemproto/ItemProto.h"

#include "foundation/lzo/LZObject.h"
#include "foundation/settings/ItemValues.h"
#include "tools/common/RecordList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace itemproto
{
namespace
{
// One numeric field: its inclusive range and its setter. The setters cast without checking, so the
// range must be tested before set is called.
struct SField
{
    int64_t min;
    int64_t max;
    std::function<void(SItemTable&, int64_t)> set;
};

// The range follows from the member's type. For an 8-bit T, ~ works on a promoted int and gives
// -1, which the cast back turns into 255; a 32-bit T gives 4294967295, still within what
// ParseNumber accepts.
template <typename T>
SField Unsigned(T SItemTable::*member)
{
    return {0, int64_t(T(~T(0))), [member](SItemTable& t, int64_t v) { t.*member = T(v); }};
}

// Takes an accessor because a pointer to member cannot name an array element such as
// aLimits[i].lValue. 4294967295 is out of range here and is refused, not wrapped to -1.
SField Signed(std::function<LONG&(SItemTable&)> at)
{
    return {INT32_MIN, INT32_MAX, [at](SItemTable& t, int64_t v) { at(t) = LONG(v); }};
}

SField Byte(std::function<BYTE&(SItemTable&)> at)
{
    return {0, 255, [at](SItemTable& t, int64_t v) { at(t) = BYTE(v); }};
}

// Built on the first call and never changed afterwards, so iterators from find stay valid.
// std::less<> lets find take a string_view without making a string. The two name fields are absent
// because SetField handles them as text.
const std::map<std::string, SField, std::less<>>& Fields()
{
    static const std::map<std::string, SField, std::less<>> s_fields = []
    {
        std::map<std::string, SField, std::less<>> fields = {
            {"vnum", Unsigned(&SItemTable::dwVnum)},
            {"range", Unsigned(&SItemTable::dwVnumRange)},
            {"type", Unsigned(&SItemTable::bType)},
            {"subtype", Unsigned(&SItemTable::bSubType)},
            {"reserved60", Unsigned(&SItemTable::bReserved60)},
            {"size", Unsigned(&SItemTable::bSize)},
            {"antiflags", Unsigned(&SItemTable::dwAntiFlags)},
            {"flags", Unsigned(&SItemTable::dwFlags)},
            {"wearflags", Unsigned(&SItemTable::dwWearFlags)},
            {"reserved74", Unsigned(&SItemTable::dwReserved74)},
            {"buy_price", Unsigned(&SItemTable::dwIBuyItemPrice)},
            {"sell_price", Unsigned(&SItemTable::dwISellItemPrice)},
            {"refined_vnum", Unsigned(&SItemTable::dwRefinedVnum)},
            {"specular", Unsigned(&SItemTable::bSpecular)},
            {"extra_refine_level", Unsigned(&SItemTable::bExtraRefineLevel)},
            {"reserved151",
             {0, 0xFFFFFF,
              [](SItemTable& t, int64_t v)
              {
                  // Lowest byte first: 0x030201 puts 1 in the first byte and 2 in the second.
                  for (size_t i = 0; i < ITEM_RESERVED_TAIL_SIZE; ++i)
                      t.abReservedTail[i] = BYTE(v >> (8 * i));
              }}},
        };
        // Indexes count from zero, giving limit0_type, limit0_value and so on. Each lambda must
        // copy i, since the setters run after the loop has ended.
        for (size_t i = 0; i < ITEM_LIMIT_MAX_NUM; ++i)
        {
            const std::string prefix = "limit" + std::to_string(i);
            fields.emplace(prefix + "_type", Byte([i](SItemTable& t) -> BYTE& { return t.aLimits[i].bType; }));
            fields.emplace(prefix + "_value", Signed([i](SItemTable& t) -> LONG& { return t.aLimits[i].lValue; }));
        }
        for (size_t i = 0; i < ITEM_APPLY_MAX_NUM; ++i)
        {
            const std::string prefix = "apply" + std::to_string(i);
            fields.emplace(prefix + "_type", Byte([i](SItemTable& t) -> BYTE& { return t.aApplies[i].bType; }));
            fields.emplace(prefix + "_value", Signed([i](SItemTable& t) -> LONG& { return t.aApplies[i].lValue; }));
        }
        for (size_t i = 0; i < ITEM_VALUES_MAX_NUM; ++i)
            fields.emplace("value" + std::to_string(i), Signed([i](SItemTable& t) -> LONG& { return t.alValues[i]; }));
        for (size_t i = 0; i < ITEM_SOCKET_MAX_NUM; ++i)
            fields.emplace("socket" + std::to_string(i),
                           Signed([i](SItemTable& t) -> LONG& { return t.alSockets[i]; }));
        return fields;
    }();
    return s_fields;
}

bool SetName(char* szField, std::string_view value, std::string* pError)
{
    if (value.size() > ITEM_NAME_FIELD_SIZE || value.find('\0') != std::string_view::npos)
    {
        *pError = "a name is at most 25 bytes, without zero bytes";
        return false;
    }
    // Clears one byte more than the longest name, so the text stays terminated and nothing of an
    // earlier, longer name remains. szField must have that much room.
    std::memset(szField, 0, ITEM_NAME_FIELD_SIZE + 1);
    std::memcpy(szField, value.data(), value.size());
    return true;
}

void StoreWord(std::vector<BYTE>* pOut, DWORD dw)
{
    BYTE ab[4];
    itemtable::StoreU32(ab, dw);
    pOut->insert(pOut->end(), ab, ab + 4);
}
} // namespace

// Checks before it writes, so a refused value leaves the record unchanged: limit0_type=300 parses
// as a number but exceeds 255. A field named twice keeps the last value.
bool SetField(SItemTable* pRecord, std::string_view name, std::string_view value, std::string* pError)
{
    if (name == "name")
        return SetName(pRecord->szName, value, pError);
    if (name == "locale_name")
        return SetName(pRecord->szLocaleName, value, pError);
    auto it = Fields().find(name);
    if (it == Fields().end())
    {
        *pError = "unknown field '" + std::string(name) + "'";
        return false;
    }
    const std::optional<int64_t> number = recordlist::ParseNumber(value);
    if (!number || *number < it->second.min || *number > it->second.max)
    {
        *pError = "field '" + std::string(name) + "' takes a number from " + std::to_string(it->second.min) + " to " +
                  std::to_string(it->second.max) + ", not '" + std::string(value) + "'";
        return false;
    }
    it->second.set(*pRecord, *number);
    return true;
}

bool ParseRecords(std::string_view text, std::vector<SItemTable>* pRecords, std::string* pError)
{
    // One record serves all lines. The reset at the start of each line keeps fields from carrying
    // over, and push_back stores a copy. *pRecords is appended to, not cleared, and after an error
    // still holds the records before the bad line.
    SItemTable record;
    return recordlist::ParseRecords(
        text, [&record] { record = SItemTable(); },
        [&record](std::string_view name, std::string_view value, std::string* pWhy)
        { return SetField(&record, name, value, pWhy); },
        [&record, pRecords] { pRecords->push_back(record); }, pError);
}

bool WriteItemProto(std::span<const SItemTable> records, const SOptions& c_rOptions, std::vector<BYTE>* pFile,
                    std::string* pError)
{
    // An explicit tag replaces the default but does not select the layout; bOldLayout alone does
    // that.
    const std::string tag =
        c_rOptions.tag.value_or(c_rOptions.bOldLayout ? itemtable::c_szTagOld : itemtable::c_szTagCurrent);
    if (tag.size() != 4)
    {
        *pError = "the tag must be four characters";
        return false;
    }

    std::vector<BYTE> raw;
    raw.reserve(records.size() * SItemTable::c_size);
    for (const SItemTable& c_rRecord : records)
    {
        const auto bytes = itemtable::Write(c_rRecord);
        raw.insert(raw.end(), bytes.begin(), bytes.end());
    }

    // Instance() below needs an existing CLZO. One the program already made is used; otherwise
    // this one serves the call and is destroyed on return.
    std::unique_ptr<CLZO> pOwnCodec;
    if (!CLZO::InstancePtr())
        pOwnCodec = std::make_unique<CLZO>();
    const std::array<DWORD, 4> key = c_rOptions.key.value_or(chosen::GetItemTableKey());
    std::vector<BYTE> block;
    if (!CLZO::Instance().CompressMemory(&block, raw.data(), DWORD(raw.size()), key.data()))
    {
        *pError = "the records cannot be compressed";
        return false;
    }

    // Reached only once compression has succeeded, so a failure leaves *pFile untouched. assign
    // drops any earlier content.
    pFile->assign(tag.begin(), tag.end());
    // The current layout has tag, version, stride, count and block size, 20 bytes before the
    // block. The old one omits version and stride, which leaves 12.
    if (!c_rOptions.bOldLayout)
    {
        StoreWord(pFile, c_rOptions.version.value_or(itemtable::c_dwVersion));
        StoreWord(pFile, c_rOptions.stride.value_or(SItemTable::c_size));
    }
    // The version, stride and count options change header words only; the block still holds all
    // the records passed in, as serialized above.
    StoreWord(pFile, c_rOptions.count.value_or(DWORD(records.size())));
    StoreWord(pFile, DWORD(block.size()));
    pFile->insert(pFile->end(), block.begin(), block.end());
    return true;
}
} // namespace itemproto
