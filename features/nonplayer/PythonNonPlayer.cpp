/*
 * Loads monster records from a packed file into two maps keyed by vnum and answers lookups from
 * them. LoadNonPlayerData passes the file's bytes to ReadNonPlayerData, which checks the header,
 * decompresses the block and only then touches the maps. Lookups by vnum go straight to the maps,
 * while those by VID first ask the character manager for the character's race and use that as the
 * vnum. Loads add up until Destroy empties both maps, which also ends every pointer handed out by
 * GetTable and GetName.
 */
#include "features/nonplayer/PythonNonPlayer.h"

#include "characters/AbstractCharacterManager.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/PackedFile.h"
#include "foundation/settings/MobValues.h"

#include <cstring>

namespace
{
// Takes a little-endian word off the front of the span: FF 01 00 00 gives 255 + 256 = 511. With
// fewer than four bytes left, both the span and the value stay as they were.
bool ReadWord(std::span<const BYTE>* pData, DWORD* pdwValue)
{
    if (pData->size() < 4)
        return false;
    const BYTE* pb = pData->data();
    *pdwValue = DWORD(pb[0]) | DWORD(pb[1]) << 8 | DWORD(pb[2]) << 16 | DWORD(pb[3]) << 24;
    *pData = pData->subspan(4);
    return true;
}
} // namespace

CPythonNonPlayer::~CPythonNonPlayer()
{
    Destroy();
}

bool CPythonNonPlayer::LoadNonPlayerData(const char* c_szFileName)
{
    if (!c_szFileName)
        return false;
    Tracef("CPythonNonPlayer::LoadNonPlayerData: %s, sizeof(TMobTable)=%u\n", c_szFileName,
           unsigned(mobtable::MOB_TABLE_SIZE));
    return ReadPackedFile(c_szFileName,
                          [&](std::span<const BYTE> data) { return ReadNonPlayerData(c_szFileName, data); });
}

bool CPythonNonPlayer::ReadNonPlayerData(const char* c_szFileName, std::span<const BYTE> data)
{
    if (data.size() < 4)
        return false;
    // Four bytes are compared, not sizeof(c_szTag), which would also count the string's closing
    // zero.
    if (std::memcmp(data.data(), mobtable::c_szTag, 4) != 0)
    {
        TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type %s", c_szFileName);
        return false;
    }
    data = data.subspan(4);
    DWORD dwCount = 0;
    DWORD dwBlockSize = 0;
    // The order is fixed by the file: record count, then block size. The size is compared after
    // both words are taken off, so it is measured against the bytes that really follow; bytes
    // after the block are ignored.
    if (!ReadWord(&data, &dwCount) || !ReadWord(&data, &dwBlockSize) || dwBlockSize > data.size())
        return false;

    const std::array<DWORD, 4> key = chosen::GetMobTableKey();
    CLZObject zObj;
    if (!zObj.BeginDecompress(data.data(), dwBlockSize) || !zObj.Decompress(key.data()))
        return false;

    const DWORD dwSize = zObj.GetSize();
    // The unpacked data must be whole records: 510 bytes are two, 511 are refused. A size of 0
    // passes and loads nothing.
    if (dwSize % mobtable::MOB_TABLE_SIZE != 0)
    {
        TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid size %u check data format.", dwSize);
        return false;
    }

    // The smaller of the header's count and what was unpacked, so the loop never reads past the
    // buffer: a count of 3 with 510 bytes reads 2 records.
    const DWORD dwRecords = std::min<DWORD>(dwCount, dwSize / mobtable::MOB_TABLE_SIZE);
    for (DWORD i = 0; i < dwRecords; ++i)
    {
        auto pRecord = std::make_unique<SRecord>();
        // The bytes are copied out because zObj ends with this function while the record lives on
        // in the map.
        std::memcpy(pRecord->table.abRaw.data(), zObj.GetBuffer() + size_t(i) * mobtable::MOB_TABLE_SIZE,
                    mobtable::MOB_TABLE_SIZE);
        // Kept as a member because GetLocaleName returns a temporary, and GetName hands out a
        // pointer that must outlive its call.
        pRecord->strName = pRecord->table.GetLocaleName();
        const DWORD dwVnum = pRecord->table.GetVnum();
        // The level is read before the record is moved away below. For a repeated vnum this
        // assignment takes the newest level, while try_emplace keeps the record already there.
        m_LevelMap[dwVnum] = pRecord->table.GetLevel();
        m_NonPlayerDataMap.try_emplace(dwVnum, std::move(pRecord));
    }
    return true;
}

void CPythonNonPlayer::Destroy()
{
    m_NonPlayerDataMap.clear();
    m_LevelMap.clear();
}

const TMobTable* CPythonNonPlayer::GetTable(DWORD dwVnum) const
{
    auto it = m_NonPlayerDataMap.find(dwVnum);
    return it == m_NonPlayerDataMap.end() ? nullptr : &it->second->table;
}

// On a miss the caller's pointer is left untouched, so only a true answer makes it usable.
bool CPythonNonPlayer::GetName(DWORD dwVnum, const char** c_pszName) const
{
    auto it = m_NonPlayerDataMap.find(dwVnum);
    if (it == m_NonPlayerDataMap.end())
        return false;
    *c_pszName = it->second->strName.c_str();
    return true;
}

bool CPythonNonPlayer::GetInstanceType(DWORD dwVnum, BYTE* pbType) const
{
    const TMobTable* c_pTable = GetTable(dwVnum);
    if (!c_pTable)
        return false;
    *pbType = c_pTable->GetType();
    return true;
}

BYTE CPythonNonPlayer::GetEventType(DWORD dwVnum) const
{
    const TMobTable* c_pTable = GetTable(dwVnum);
    return c_pTable ? c_pTable->GetOnClickType() : BYTE(ON_CLICK_EVENT_NONE);
}

const TMobTable* CPythonNonPlayer::GetTableByVID(DWORD dwVID) const
{
    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    DWORD dwRace = 0;
    if (!pCharacterManager || !pCharacterManager->GetVirtualNumber(dwVID, &dwRace))
        return nullptr;
    // Only the low 16 bits select the record: a race of 0x10065 looks up 0x65, which is 101.
    return GetTable(WORD(dwRace));
}

// ON_CLICK_EVENT_NONE covers three cases alike: no character manager, no character with that VID,
// and a race without a record.
BYTE CPythonNonPlayer::GetEventTypeByVID(DWORD dwVID) const
{
    const TMobTable* c_pTable = GetTableByVID(dwVID);
    return c_pTable ? c_pTable->GetOnClickType() : BYTE(ON_CLICK_EVENT_NONE);
}

std::string CPythonNonPlayer::GetMonsterName(DWORD dwVnum) const
{
    const char* c_szName = nullptr;
    return GetName(dwVnum, &c_szName) ? std::string(c_szName) : std::string();
}

DWORD CPythonNonPlayer::GetMonsterColor(DWORD dwVnum) const
{
    const TMobTable* c_pTable = GetTable(dwVnum);
    return c_pTable ? c_pTable->GetMonsterColor() : 0;
}

// Answered from the level map, not from the record; 0 for an unknown vnum.
BYTE CPythonNonPlayer::GetMonsterLevel(DWORD dwVnum) const
{
    auto it = m_LevelMap.find(dwVnum);
    return it == m_LevelMap.end() ? 0 : it->second;
}
