/*
 * Files item objects by vnum from three sources and answers lookups by vnum. The list and the
 * table create items; the descriptions only add texts to items already filed, so they are read
 * last. The list goes before the table, because setting an item's default data empties its texts
 * and the sockets of its record. Records with a nonzero range are kept in a second vector as well,
 * which lookups search when the map has no exact entry. Both containers point to the same pool
 * objects, and these are given back through the map alone.
 */
#include "actors/item/ItemManager.h"

#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/PackedFile.h"
#include "foundation/settings/ItemValues.h"
#include "graphics/resource/ResourceManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A decimal number as the tables write it: leading blanks and a sign allowed, digits up to the first other
// character, 0 without digits.
DWORD ParseVnum(const std::string& c_rstrText)
{
    // Parsed in 64 bits, so a number above 2147483647 is not clamped as it would be in a 32-bit
    // long. The cast keeps the low 32 bits: "-1" gives 4294967295.
    return DWORD(std::strtoll(c_rstrText.c_str(), nullptr, 10));
}

// The number is padded to five digits but not cut: 19 gives "icon/item/00019.tga", 123456 gives
// "icon/item/123456.tga".
std::string IconFileName(DWORD dwVnum)
{
    // The longest result, with a ten-digit number, takes 25 bytes including the terminator.
    char szName[32];
    std::snprintf(szName, sizeof(szName), "icon/item/%05u.tga", dwVnum);
    return szName;
}

// Reads little-endian words from the front of a byte range.
class CWordReader
{
public:
    explicit CWordReader(std::span<const BYTE> data) : m_data(data) {}

    // False when fewer than four bytes are left; the value and the position then stay as they
    // were.
    bool Read(DWORD* pdwValue)
    {
        // m_pos does not pass the size, so the subtraction cannot wrap.
        if (m_data.size() - m_pos < 4)
            return false;
        *pdwValue = itemtable::LoadU32(m_data.data() + m_pos);
        m_pos += 4;
        return true;
    }
    size_t Left() const { return m_data.size() - m_pos; }
    // Together with Left() this gives the unread rest, which after the table's header begins with
    // the packed block.
    const BYTE* Here() const { return m_data.data() + m_pos; }

private:
    std::span<const BYTE> m_data;
    size_t m_pos = 0;
};
} // namespace

CItemManager::~CItemManager()
{
    // Has to happen before CItemData::DestroyPool, which deletes the objects the map still points
    // to.
    Destroy();
}

void CItemManager::Destroy()
{
    // Items in the range vector are in the map too; giving them back from both would return the
    // same object twice.
    for (auto& [dwVnum, pItemData] : m_ItemMap)
        CItemData::Delete(pItemData);
    m_ItemMap.clear();
    m_vec_ItemRange.clear();
    // The selection pointed into the pool's objects, which are reused from now on.
    m_pSelectedItemData = nullptr;
}

// The vnum becomes the map key only. It is not written into the item's record here; that comes
// with the table.
CItemData* CItemManager::MakeItemData(DWORD dwVnum)
{
    auto it = m_ItemMap.find(dwVnum);
    if (it != m_ItemMap.end())
        return it->second;
    CItemData* pItemData = CItemData::New();
    m_ItemMap.emplace(dwVnum, pItemData);
    return pItemData;
}

// Finds the record whose range covers the vnum. With overlapping ranges the one filed first wins,
// and the output is left alone when none fits.
bool CItemManager::__FindRanged(DWORD dwVnum, CItemData** ppItemData) const
{
    for (CItemData* pItemData : m_vec_ItemRange)
    {
        const SItemTable* c_pTable = pItemData->GetTable();
        const uint64_t first = c_pTable->dwVnum;
        // Both ends are exclusive: vnum 1000 with range 10 covers 1001 to 1009, while 1000 itself
        // is found through the map. The sum is made in 64 bits, so a range near the top of the
        // DWORD values does not wrap to a small number.
        if (first < dwVnum && dwVnum < first + c_pTable->dwVnumRange)
        {
            *ppItemData = pItemData;
            return true;
        }
    }
    return false;
}

bool CItemManager::GetItemDataPointer(DWORD dwVnum, CItemData** ppItemData)
{
    if (dwVnum == 0)
        return false;
    // The exact entry goes first, so an item with its own record inside another item's range gets
    // its own data.
    auto it = m_ItemMap.find(dwVnum);
    if (it != m_ItemMap.end())
    {
        *ppItemData = it->second;
        return true;
    }
    if (__FindRanged(dwVnum, ppItemData))
        return true;
    Tracef(" CItemManager::GetItemDataPointer - FIND ERROR [%u]\n", dwVnum);
    return false;
}

bool CItemManager::SelectItemData(DWORD dwVnum)
{
    // The lookup works on a local pointer, so a miss cannot disturb the selection. Vnum 0 gets no
    // early exit here and is logged when it is not filed.
    CItemData* pItemData = nullptr;
    auto it = m_ItemMap.find(dwVnum);
    if (it != m_ItemMap.end())
        pItemData = it->second;
    else if (!__FindRanged(dwVnum, &pItemData))
    {
        Tracef(" CItemManager::SelectItemData - FIND ERROR [%u]\n", dwVnum);
        return false;
    }
    m_pSelectedItemData = pItemData;
    return true;
}

// Multiply-by-33 hash, wrapping at 32 bits. "a" gives 5381 * 33 + 97 = 177670; an empty name gives
// 5381, so nameless records share one hash.
DWORD CItemManager::GetItemNameHash(std::string_view name)
{
    DWORD dwHash = 5381;
    // Characters are taken as signed whatever the compiler's plain char is: byte 0xB0 adds -80,
    // not 176. Another signedness would change the hash of names outside ASCII.
    for (char c : name)
        dwHash = dwHash * 33 + DWORD(int32_t(static_cast<signed char>(c)));
    return dwHash;
}

std::string CItemManager::StripQuotes(std::string_view text)
{
    // A lone quote is too short to be a pair and comes back unchanged.
    if (text.size() < 2 || text.front() != '"')
        return std::string(text);
    text.remove_prefix(1);
    // At least one character is left after the first quote went, so back() is valid; "\"\"" ends
    // up empty.
    if (text.back() == '"')
        text.remove_suffix(1);
    return std::string(text);
}

bool CItemManager::LoadItemList(const char* c_szFileName)
{
    return ReadPackedFile(c_szFileName, [&](std::span<const BYTE> data) { return ReadItemList(c_szFileName, data); });
}

bool CItemManager::ReadItemList(const char* c_szFileName, std::span<const BYTE> data)
{
    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(data.size(), data.data());
    CTokenVector tokens;
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        // Empty lines, lines of tabs only and lines with an unclosed quote are passed over.
        if (!textFileLoader.SplitLine(i, &tokens, "\t"))
            continue;
        // Columns are vnum, a text that is not read here, icon and, optionally, model.
        if (tokens.size() != 3 && tokens.size() != 4)
        {
            TraceError(" CItemManager::LoadItemList(%s) - StrangeLine in %u\n", c_szFileName, i);
            continue;
        }
        // A vnum listed twice reaches the same object, so the later line replaces the icon and
        // model of the earlier one.
        CItemData* pItemData = MakeItemData(ParseVnum(tokens[0]));
        pItemData->SetDefaultItemData(tokens[2].c_str(), tokens.size() == 4 ? tokens[3].c_str() : nullptr);
    }
    return true;
}

std::string CItemManager::__ChooseIconFileName(DWORD dwVnum, DWORD dwNameHash,
                                               const std::map<DWORD, DWORD>& c_rHashVnums)
{
    std::string strIcon = IconFileName(dwVnum);
    if (ResourceCreateFileExists(strIcon.c_str()))
        return strIcon;
    // Items of one name share the icon of the first of them; else the icon of the tens.
    auto it = c_rHashVnums.find(dwNameHash);
    // The tens are tried only when no earlier record has the name: 1237 then looks for the icon of
    // 1230. With a namesake whose icon is missing, the fallback follows directly.
    strIcon = IconFileName(it != c_rHashVnums.end() ? it->second : dwVnum / 10 * 10);
    if (ResourceCreateFileExists(strIcon.c_str()))
        return strIcon;
    // Returned without checking that the file exists.
    return IconFileName(c_dwFallbackIconVnum);
}

bool CItemManager::LoadItemTable(const char* c_szFileName)
{
    return ReadPackedFile(c_szFileName, [&](std::span<const BYTE> data) { return ReadItemTable(c_szFileName, data); });
}

// Everything that can refuse the file is checked before the first record is filed, so a refused
// table leaves the items untouched. The header takes 20 bytes in the current layout and 12 in the
// old one, which has no version and stride.
bool CItemManager::ReadItemTable(const char* c_szFileName, std::span<const BYTE> data)
{
    CWordReader reader(data);
    const auto Truncated = [c_szFileName]
    {
        TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] is shorter than its header", c_szFileName);
        return false;
    };

    if (data.size() < 4)
        return Truncated();
    // Four bytes are compared, leaving out the terminator of the tag array; the size check above
    // makes them readable.
    const bool bCurrent = std::memcmp(data.data(), itemtable::c_szTagCurrent, 4) == 0;
    if (!bCurrent && std::memcmp(data.data(), itemtable::c_szTagOld, 4) != 0)
    {
        TraceError("CPythonItem::LoadItemTable: invalid item proto type %s", c_szFileName);
        return false;
    }
    DWORD dwTag = 0;
    // Only moves the reader past the tag, which is already judged.
    reader.Read(&dwTag);
    if (bCurrent)
    {
        DWORD dwVersion = 0;
        DWORD dwStride = 0;
        if (!reader.Read(&dwVersion))
            return Truncated();
        if (dwVersion != itemtable::c_dwVersion)
        {
            TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] VERSION[%d]", c_szFileName, int(dwVersion));
            return false;
        }
        if (!reader.Read(&dwStride))
            return Truncated();
        // Records are cut out at fixed steps of c_size; with another stride each record after the
        // first would be read from the wrong place.
        if (dwStride != SItemTable::c_size)
        {
            TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] STRIDE[%d] != sizeof(SItemTable)",
                       c_szFileName, int(dwStride));
            return false;
        }
    }
    DWORD dwCount = 0;
    DWORD dwBlockSize = 0;
    if (!reader.Read(&dwCount) || !reader.Read(&dwBlockSize))
        return Truncated();
    // Keeps the decoder from being given a length that runs past the data. Bytes behind the block
    // are tolerated.
    if (dwBlockSize > reader.Left())
    {
        TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] BLOCK[%u] is longer than the %zu bytes left",
                   c_szFileName, dwBlockSize, reader.Left());
        return false;
    }

    const std::array<DWORD, 4> key = chosen::GetItemTableKey();
    // The loop below reads records straight from this object's buffer, so it has to live until the
    // loop ends.
    CLZObject zObj;
    if (!zObj.BeginDecompress(reader.Here(), dwBlockSize) || !zObj.Decompress(key.data()))
    {
        TraceError("CPythonItem::LoadItemTable: cannot decode item_proto[%s]", c_szFileName);
        return false;
    }
    // In 32 bits a count of 27531842 would wrap to 56 bytes and pass the check below.
    const uint64_t needed = uint64_t(dwCount) * SItemTable::c_size;
    if (zObj.GetSize() < needed)
    {
        TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] COUNT[%u] needs %llu bytes, the block holds %u",
                   c_szFileName, dwCount, static_cast<unsigned long long>(needed), zObj.GetSize());
        return false;
    }

    // Name hash to the first vnum with that name, for this one read. Items that came from the list
    // are entered too, so they can lend their icon number to later records.
    std::map<DWORD, DWORD> hashVnums;
    for (DWORD i = 0; i < dwCount; ++i)
    {
        const std::span<const BYTE, SItemTable::c_size> c_record(zObj.GetBuffer() + size_t(i) * SItemTable::c_size,
                                                                 SItemTable::c_size);
        const SItemTable table = itemtable::Read(c_record);
        const DWORD dwNameHash = GetItemNameHash(table.szName);

        CItemData* pItemData = nullptr;
        auto it = m_ItemMap.find(table.dwVnum);
        if (it == m_ItemMap.end())
        {
            const std::string strIcon = __ChooseIconFileName(table.dwVnum, dwNameHash, hashVnums);
            pItemData = CItemData::New();
            // Before SetItemTableData, since this call empties the record's sockets.
            pItemData->SetDefaultItemData(strIcon.c_str());
            m_ItemMap.emplace(table.dwVnum, pItemData);
        }
        else
            pItemData = it->second;

        // Entered after the icon was chosen; otherwise a record would find itself as its namesake
        // and the icon of the tens would not be tried. emplace keeps an existing entry, so the
        // first vnum of a name stays.
        hashVnums.emplace(dwNameHash, table.dwVnum);
        pItemData->SetItemTableData(&table);
        if (table.dwVnumRange != 0)
            m_vec_ItemRange.push_back(pItemData);
    }
    return true;
}

bool CItemManager::LoadItemDesc(const char* c_szFileName)
{
    if (ReadPackedFile(c_szFileName, [&](std::span<const BYTE> data) { return ReadItemDesc(data); }))
        return true;
    // printf-style %s must not be given a null pointer, hence the empty text.
    Tracenf("CItemManager::LoadItemDesc(c_szFileName=%s) - Load Error", c_szFileName ? c_szFileName : "");
    return false;
}

bool CItemManager::ReadItemDesc(std::span<const BYTE> data)
{
    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(data.size(), data.data());
    CTokenVector tokens;
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        if (!textFileLoader.SplitLineByTab(i, &tokens))
            continue;
        // Missing columns become empty texts, so a short line clears the description or summary
        // the item had.
        if (tokens.size() < 4)
            tokens.resize(4);
        // Exact vnums only: a line for a number inside a range does not reach the ranged item.
        auto it = m_ItemMap.find(ParseVnum(tokens[0]));
        if (it == m_ItemMap.end())
            continue;
        it->second->SetDescription(StripQuotes(tokens[2]).c_str());
        it->second->SetSummary(StripQuotes(tokens[3]).c_str());
    }
    return true;
}
