/*
 * Turns a text list of monster records into the bytes of a table file. SetField checks one named
 * value and stores it in a raw record, ParseRecords feeds it from the shared list parser, and
 * WriteMobProto joins the raw records, compresses them with the key and puts a header in front.
 * SetField and WriteMobProto report failure by returning false with a reason in *pError.
 */
#include "tools/mobproto/MobProto.h"

#include "foundation/lzo/LZObject.h"
#include "foundation/settings/MobValues.h"
#include "tools/common/RecordList.h"

#include <memory>

namespace mobproto
{
namespace
{
// Where a number lives in the raw record. The size also sets the accepted range and how SetField
// stores it.
struct SField
{
    size_t uOffset;
    size_t uSize; // 1 or 4
};

// Names match exactly, including case; *pField is left alone when none does.
bool FindField(std::string_view name, SField* pField)
{
    static constexpr std::pair<std::string_view, SField> c_aFields[] = {
        {"vnum", {mobtable::OFFSET_VNUM, 4}},
        {"type", {mobtable::OFFSET_TYPE, 1}},
        {"rank", {mobtable::OFFSET_RANK, 1}},
        {"level", {mobtable::OFFSET_LEVEL, 1}},
        {"on_click", {mobtable::OFFSET_ON_CLICK_TYPE, 1}},
        {"color", {mobtable::OFFSET_MONSTER_COLOR, 4}},
    };
    for (const auto& [c_name, c_field] : c_aFields)
        if (c_name == name)
        {
            *pField = c_field;
            return true;
        }
    return false;
}

// Appends the low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void StoreWord(std::vector<BYTE>* pOut, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        pOut->push_back(BYTE(dw >> (8 * i)));
}
} // namespace

bool SetField(TMobTable* pRecord, std::string_view name, std::string_view value, std::string* pError)
{
    if (name == "name" || name == "locale_name")
    {
        if (pRecord->SetText(name == "name" ? mobtable::OFFSET_NAME : mobtable::OFFSET_LOCALE_NAME, value))
            return true;
        *pError = "a name is at most 24 bytes, without zero bytes";
        return false;
    }
    SField field{};
    if (!FindField(name, &field))
    {
        *pError = "unknown field '" + std::string(name) + "'";
        return false;
    }
    // Held in 64 bits so that the full DWORD range fits and negative input stays negative. The
    // check must come before the casts below: 256 cast to BYTE would be stored as 0.
    const int64_t max = field.uSize == 1 ? 255 : 0xFFFFFFFF;
    const std::optional<int64_t> number = recordlist::ParseNumber(value);
    if (!number || *number < 0 || *number > max)
    {
        *pError = "field '" + std::string(name) + "' takes a number from 0 to " + std::to_string(max) + ", not '" +
                  std::string(value) + "'";
        return false;
    }
    if (field.uSize == 1)
        pRecord->abRaw[field.uOffset] = BYTE(*number);
    else
        pRecord->SetWord(field.uOffset, DWORD(*number));
    return true;
}

bool ParseRecords(std::string_view text, std::vector<TMobTable>* pRecords, std::string* pError)
{
    // One record serves the whole list: the first callback clears it, so fields not named stay at
    // their defaults, and the last appends a copy.
    TMobTable record;
    return recordlist::ParseRecords(
        text, [&record] { record = TMobTable(); },
        [&record](std::string_view name, std::string_view value, std::string* pWhy)
        { return SetField(&record, name, value, pWhy); },
        [&record, pRecords] { pRecords->push_back(record); }, pError);
}

bool WriteMobProto(std::span<const TMobTable> records, const SOptions& c_rOptions, std::vector<BYTE>* pFile,
                   std::string* pError)
{
    // Four characters keep the header at twelve bytes: tag, record count, block size, then the
    // block.
    const std::string tag = c_rOptions.tag.value_or(mobtable::c_szTag);
    if (tag.size() != 4)
    {
        *pError = "the tag must be four characters";
        return false;
    }
    std::vector<BYTE> raw;
    for (const TMobTable& c_rRecord : records)
        raw.insert(raw.end(), c_rRecord.abRaw.begin(), c_rRecord.abRaw.end());
    // The min keeps the unsigned subtraction from wrapping: dropping 500 bytes from 300 leaves 0.
    // The header's count still comes from the records passed in.
    raw.resize(raw.size() - std::min(raw.size(), c_rOptions.uDropTail));

    // Instance() below needs an existing codec. One is made here only if the program has none, and
    // it goes away when this function returns.
    std::unique_ptr<CLZO> pOwnCodec;
    if (!CLZO::InstancePtr())
        pOwnCodec = std::make_unique<CLZO>();
    const std::array<DWORD, 4> key = c_rOptions.key.value_or(chosen::GetMobTableKey());
    std::vector<BYTE> block;
    if (!CLZO::Instance().CompressMemory(&block, raw.data(), DWORD(raw.size()), key.data()))
    {
        *pError = "the records cannot be compressed";
        return false;
    }
    // The output is first touched here, so a refused tag or failed compression leaves *pFile as it
    // was. A 300-byte block gives a file of 312 bytes.
    pFile->assign(tag.begin(), tag.end());
    StoreWord(pFile, c_rOptions.count.value_or(DWORD(records.size())));
    StoreWord(pFile, DWORD(block.size()));
    pFile->insert(pFile->end(), block.begin(), block.end());
    return true;
}
} // namespace mobproto
