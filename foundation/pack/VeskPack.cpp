/*
 * Opens a pack's index and data file, files the index entries under their name CRC and decodes
 * single entries on demand. Create resets the object, makes sure both files open, and then builds
 * the lookup map, the free lists and the shared dictionary from the index. Get looks a name up and
 * passes the entry to Get2, which cuts the stored bytes out of the mapped data file and decodes
 * them by storage type. The map, dictionary, free lists and key cache work with pointers into
 * m_indexes, so that vector must not grow or move until Destroy. Reads change the key cache and
 * the told flag without a lock, so callers must not run them in parallel on one pack.
 */
#include "foundation/pack/VeskPack.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/PackKeyMask.h"
#include "foundation/pack/StreamEntryCipher.h"
#include "foundation/pack/VeskFileDict.h"
#include "foundation/settings/PackValues.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace
{
// What an entry of stored size 0 shows.
constexpr BYTE c_byEmpty = 0;

// The same CRC-32 as GetCRC32; zlib's runs several bytes a step, which counts over whole entries.
DWORD GetDataCRC32(std::span<const BYTE> bytes)
{
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes its length as uInt, which can be narrower than size_t, so the bytes go in steps
    // of at most 1 GiB. A 2.5 GiB span takes three steps: 1, 1 and 0.5 GiB. An empty span skips
    // the loop and keeps zlib's start value.
    for (size_t done = 0; done < bytes.size();)
    {
        const uInt step = uInt(std::min<size_t>(bytes.size() - done, 1u << 30));
        crc = crc32(crc, bytes.data() + done, step);
        done += step;
    }
    return DWORD(crc);
}

// The index lines name the pack; the terminal also hears which file it is, which the log's lines never say.
void TellIndexFileName(const std::string& c_rstrIndexFileName)
{
    TellTerminal("Pack index file: %s", c_rstrIndexFileName.c_str());
}
} // namespace

CVeskPack::CVeskPack() : m_pHybridCrypt(std::make_unique<CPackHybridCrypt>())
{
}

CVeskPack::~CVeskPack()
{
    Destroy();
}

void CVeskPack::Destroy()
{
    // Must come before m_indexes is cleared, because RemovePack is given those entries to unfile.
    // The pointer is null unless an index was read, so a pack that failed to open has nothing to
    // take out.
    if (m_pFileDict)
        m_pFileDict->RemovePack(this, m_indexes);
    m_pFileDict = nullptr;
    m_indexMap.clear();
    m_entryKeys.clear();
    for (auto& list : m_freeIndexLists)
        list.clear();
    m_indexes.clear();
    m_indexCount = 0;
    m_bReadOnly = true;
    m_bIsCompressed = false;
    m_bIndexRead = false;
    m_unlistedIndexRecords = 0;
    m_unlistedNames.clear();
    m_strPackName.clear();
    m_strIndexFileName.clear();
    m_strDataFileName.clear();
    m_strMountFolder.clear();
    m_dataFile.Destroy();
    m_pbData = nullptr;
    m_dwDataSize = 0;
    m_key.clear();
    m_bKeyCompleted = false;
}

// True does not mean that the index was usable: a broken one still gives an open, empty pack, and
// only IsIndexRead tells the difference. The entries of a pack with a key are filed by UpdateItem
// instead of InsertItem.
bool CVeskPack::Create(CVeskFileDict& rkFileDict, const char* c_szPackName, const char* c_szMountFolder, bool bReadOnly,
                       const BYTE* c_pbKey)
{
    Destroy();
    if (c_pbKey)
    {
        // Copied only after Destroy, which empties m_key. The new key counts as not completed
        // until UnmaskKey has run.
        m_key.assign(c_pbKey, c_pbKey + PACK_KEY_SIZE);
        m_bKeyCompleted = false;
    }

    m_strMountFolder = c_szMountFolder ? c_szMountFolder : "";
    m_strPackName = c_szPackName;
    m_strIndexFileName = m_strPackName + ".vix";
    m_strDataFileName = m_strPackName + ".vpk";
    m_bReadOnly = bReadOnly;

    if (!__OpenIndexFile() || !__OpenDataFile())
        return false;

    m_bIndexRead = __BuildIndex(rkFileDict, c_pbKey != nullptr);

    if (!m_bReadOnly && m_bIsCompressed)
        __WriteIndex();
    return true;
}

// For an existing index this only proves that the file opens for reading; __BuildIndex maps and
// parses it later. A missing one fails a read-only pack, while a writable pack gets a new one.
bool CVeskPack::__OpenIndexFile()
{
    CFileBase file;
    if (file.Create(m_strIndexFileName.c_str(), CFileBase::FILEMODE_READ))
        return true;
    if (m_bReadOnly || !file.Create(m_strIndexFileName.c_str(), CFileBase::FILEMODE_WRITE))
        return false;
    BYTE header[PACK_INDEX_HEADER_SIZE];
    // A fresh index is the header alone, with no records after it: the fourcc at byte 0, the
    // version at byte 4 and 0 at byte 8.
    StoreLE32(header, PACK_INDEX_FOURCC);
    StoreLE32(header + 4, PACK_INDEX_VERSION);
    StoreLE32(header + 8, 0);
    return file.Write(header, sizeof(header));
}

bool CVeskPack::__OpenDataFile()
{
    if (!m_dataFile.Open(m_strDataFileName.c_str()))
    {
        CFileBase file;
        if (m_bReadOnly || !file.Create(m_strDataFileName.c_str(), CFileBase::FILEMODE_WRITE))
            return false;
        // The new file is closed first so that m_dataFile can open it by name.
        file.Destroy();
        if (!m_dataFile.Open(m_strDataFileName.c_str()))
            return false;
    }
    // An empty data file cannot be mapped; its entries can only be empty.
    const void* pvData = nullptr;
    // If nothing is mapped, m_dwDataSize stays 0 and the pack still opens. __GetStoredBytes then
    // refuses each entry with a stored size above 0.
    if (m_dataFile.GetSize() > 0 && m_dataFile.Map(&pvData) > 0)
    {
        m_pbData = static_cast<const BYTE*>(pvData);
        m_dwDataSize = m_dataFile.Size();
    }
    return true;
}

bool CVeskPack::__BuildIndex(CVeskFileDict& rkFileDict, bool bOverwrite)
{
    CMappedFile indexFile;
    const void* pvIndex = nullptr;
    if (!indexFile.Create(m_strIndexFileName.c_str(), &pvIndex))
    {
        TraceTerminalError("Cannot open pack index file! %s", m_strPackName.c_str());
        TellIndexFileName(m_strIndexFileName);
        return false;
    }

    SPackIndexRead read = ReadPackIndex({static_cast<const BYTE*>(pvIndex), indexFile.Size()});
    m_bIsCompressed = read.compressed;
    // Each error returns before m_pFileDict is set and before entries are filed, so a broken index
    // leaves nothing for Destroy to take out of the dictionary. A header count that is too low is
    // not among these errors; the records past it are kept as unlisted ones.
    switch (read.error)
    {
    case EPackIndexError::None:
        break;
    case EPackIndexError::Header:
        TraceTerminalError("Pack index file header error! %s", m_strPackName.c_str());
        TellIndexFileName(m_strIndexFileName);
        return false;
    case EPackIndexError::FourCC:
        TraceTerminalError("Pack index file fourcc error! %s", m_strPackName.c_str());
        TellIndexFileName(m_strIndexFileName);
        return false;
    case EPackIndexError::Decode:
        // The log keeps the decoder's own lines alone; the terminal still hears which index it was.
        TellTerminal("Pack index file cannot be decoded: %s", m_strIndexFileName.c_str());
        return false;
    case EPackIndexError::Version:
        TraceTerminalError("Pack index file version error! %s", m_strPackName.c_str());
        TellIndexFileName(m_strIndexFileName);
        return false;
    case EPackIndexError::Size:
        TraceTerminalError("Pack index file size error! %s, indexCount %d", m_strPackName.c_str(), read.count);
        TellIndexFileName(m_strIndexFileName);
        return false;
    }

    m_pFileDict = &rkFileDict;
    // The entries must reach their final place before the loop below hands out their addresses.
    m_indexes = std::move(read.entries);
    m_indexCount = read.count;
    m_unlistedIndexRecords = read.unlistedRecords;
    m_unlistedNames = std::move(read.unlistedNames);
    m_indexMap.reserve(m_indexes.size());
    rkFileDict.Reserve(m_indexes.size());
    for (SPackIndexEntry& entry : m_indexes)
    {
        // A name CRC of 0 marks a free record. It goes to the free lists and can be found neither
        // through the map nor through the dictionary.
        if (entry.filename_crc == 0)
        {
            __PushFreeIndex(&entry);
            continue;
        }
        // emplace keeps the first entry when two records of this pack share a CRC, so FindIndex
        // returns the earlier one.
        m_indexMap.emplace(entry.filename_crc, &entry);
        if (bOverwrite)
            rkFileDict.UpdateItem(this, &entry);
        else
            rkFileDict.InsertItem(this, &entry);
    }
    return true;
}

bool CVeskPack::__WriteIndex()
{
    CFileBase file;
    if (!file.Create(m_strIndexFileName.c_str(), CFileBase::FILEMODE_WRITE))
        return false;
    const std::vector<BYTE> bytes = WritePlainPackIndex(m_indexes);
    if (!file.Write(bytes.data(), DWORD(bytes.size())))
        return false;
    m_bIsCompressed = false;
    return true;
}

// Sizes are grouped in steps of 32768 bytes: 100000 / 32768 gives list 3. From 512 * 32768 =
// 16777216 bytes upwards the result is held at 512, the last list, which keeps the index inside
// m_freeIndexLists.
int CVeskPack::__GetFreeBlockIndex(DWORD dwSize)
{
    return int(std::min<DWORD>(dwSize / FREE_INDEX_BLOCK_SIZE, FREE_INDEX_LIST_COUNT - 1));
}

void CVeskPack::__PushFreeIndex(SPackIndexEntry* pIndex)
{
    if (pIndex->filename_crc != 0)
    {
        const auto it = m_indexMap.find(pIndex->filename_crc);
        if (it != m_indexMap.end() && it->second == pIndex)
            m_indexMap.erase(it);
        pIndex->filename_crc = 0;
        std::memset(pIndex->filename, 0, sizeof(pIndex->filename));
    }
    m_freeIndexLists[size_t(__GetFreeBlockIndex(pIndex->real_data_size))].push_back(pIndex);
}

size_t CVeskPack::GetFreeIndexCount() const
{
    size_t count = 0;
    for (const auto& list : m_freeIndexLists)
        count += list.size();
    return count;
}

// Hashes a normalised copy of the name on the stack, so "UI\Foo.TGA" and "ui/foo.tga" find the
// same entry. A name of 260 characters still fits; the 261st makes the lookup fail. The copy has
// no terminator, which is why its length goes along to GetCRC32.
SPackIndexEntry* CVeskPack::FindIndex(const char* c_szFileName) const
{
    char szName[MAX_LOOKUP_NAME + 1];
    size_t length = 0;
    for (; c_szFileName[length]; ++length)
    {
        // Longer names are refused, not cut: a cut name could hash to another file.
        if (length == MAX_LOOKUP_NAME)
            return nullptr;
        const char c = c_szFileName[length];
        szName[length] = c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    const auto it = m_indexMap.find(GetCRC32(szName, length));
    return it == m_indexMap.end() ? nullptr : it->second;
}

bool CVeskPack::IsExist(const char* c_szFileName) const
{
    return FindIndex(c_szFileName) != nullptr;
}

// Compares exactly, so a name with capitals or backslashes does not match; the caller must
// normalise it first.
bool CVeskPack::IsUnlisted(std::string_view normalisedName) const
{
    return std::find(m_unlistedNames.begin(), m_unlistedNames.end(), normalisedName) != m_unlistedNames.end();
}

bool CVeskPack::Get(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData)
{
    const SPackIndexEntry* pIndex = FindIndex(c_szFileName);
    return pIndex && Get2(rMappedFile, c_szFileName, pIndex, pData);
}

// An entry of size 0 gets a valid pointer with length 0 and needs no mapped data file, whatever
// its position says.
bool CVeskPack::__GetStoredBytes(const SPackIndexEntry& c_rIndex, std::span<const BYTE>* pStored) const
{
    if (c_rIndex.data_size == 0)
    {
        *pStored = {&c_byEmpty, 0};
        return true;
    }
    // The sum is taken in 64 bits. In 32 bits, position 0xFFFFFFF0 plus size 0x20 would wrap to
    // 0x10 and pass as inside the file.
    if (uint64_t(c_rIndex.data_position) + c_rIndex.data_size > m_dwDataSize)
        return false;
    *pStored = {m_pbData + c_rIndex.data_position, c_rIndex.data_size};
    return true;
}

// Sets *pData only on success, and each failure leaves rMappedFile destroyed. c_szFileName is more
// than a label for messages: the stream and hybrid types also pass it to their decryption, so it
// must be the name the entry was packed under.
bool CVeskPack::Get2(CMappedFile& rMappedFile, const char* c_szFileName, const SPackIndexEntry* c_pIndex,
                     const void** pData)
{
    rMappedFile.Destroy();
    std::span<const BYTE> stored;
    if (!__GetStoredBytes(*c_pIndex, &stored))
    {
        const std::string reason = "the pack is cut short (the entry ends at byte " +
                                   std::to_string(uint64_t(c_pIndex->data_position) + c_pIndex->data_size) + " of " +
                                   std::to_string(m_dwDataSize) + ")";
        __ReportUnreadable({}, {__UnreadableLine(c_szFileName, reason)});
        return false;
    }
    rMappedFile.Link(DWORD(stored.size()), stored.data());

    const BYTE byType = c_pIndex->compressed_type;
    // The checksum covers the bytes as stored, so it is tested before decoding. Only these two
    // types are compared with data_crc; the others go on without this test.
    if ((byType == PACK_TYPE_LZO_CIPHERED || byType == PACK_TYPE_STREAM_CIPHERED) &&
        GetDataCRC32(stored) != c_pIndex->data_crc)
    {
        __ReportUnreadable({}, {__UnreadableLine(c_szFileName, "its stored bytes do not match their checksum")});
        rMappedFile.Destroy();
        return false;
    }

    switch (byType)
    {
    case PACK_TYPE_LZO:
    case PACK_TYPE_LZO_CIPHERED:
    {
        CLZObject& rObject = rMappedFile.PrepareOwnLZObject();
        packvalues::TKey128 key{};
        if (byType == PACK_TYPE_LZO_CIPHERED)
            key = packvalues::GetType2Key();
        // The plain LZO type passes a null key, so the zeroed array above is used only once
        // GetType2Key has filled it.
        if (!rObject.BeginDecompress(stored.data(), stored.size()) ||
            !rObject.Decompress(byType == PACK_TYPE_LZO ? nullptr : key.data()))
        {
            __ReportUnreadable(
                std::string(byType == PACK_TYPE_LZO ? "Failed to decompress : " : "Failed to encrypt : ") +
                    c_szFileName,
                {"Pack data file: " + m_strDataFileName + ", entry " + c_szFileName});
            rMappedFile.Destroy();
            return false;
        }
        rMappedFile.ShowOwnLZObject(false);
        break;
    }
    case PACK_TYPE_STREAM_CIPHERED:
    {
        CLZObject& rObject = rMappedFile.PrepareOwnLZObject();
        // False here means that the pack holds no 32-byte key; nothing is reported for it.
        if (!__DecryptStreamEntry(c_szFileName, c_pIndex, stored.data(), DWORD(stored.size()), rObject))
        {
            rMappedFile.Destroy();
            return false;
        }
        rMappedFile.ShowOwnLZObject(true);
        break;
    }
    case PACK_TYPE_HYBRID:
    case PACK_TYPE_HYBRID_SDB:
    {
        CLZObject& rObject = rMappedFile.PrepareOwnLZObject();
        if (!m_pHybridCrypt->Decrypt(c_szFileName, stored.data(), DWORD(stored.size()), rObject))
        {
            rMappedFile.Destroy();
            return false;
        }
        rMappedFile.ShowOwnLZObject(true);
        // This type needs one more block, which m_pHybridCrypt must already hold for the name. It
        // is appended behind the decrypted bytes, and if it is missing the whole entry fails
        // rather than being delivered short.
        if (byType == PACK_TYPE_HYBRID_SDB)
        {
            const BYTE* pbBlock = nullptr;
            DWORD dwBlockSize = 0;
            if (!m_pHybridCrypt->GetSDBData(c_szFileName, &pbBlock, &dwBlockSize) ||
                !rMappedFile.AppendDataBlock(pbBlock, dwBlockSize))
            {
                rMappedFile.Destroy();
                return false;
            }
        }
        break;
    }
    // Types without a case are delivered as stored, through the link made above.
    default:
        break;
    }
    *pData = rMappedFile.GetCurrentSeekPoint();
    return true;
}

std::string CVeskPack::__UnreadableLine(const char* c_szFileName, const std::string& c_rstrReason) const
{
    return WithForwardSlashes(c_szFileName) + " in " + m_strDataFileName + " cannot be read: " + c_rstrReason;
}

// Only the first failure of a pack reaches the terminal; later ones go to the log alone, and only
// when there is a log line. The old flag is read before it is set, so the first call still sees
// false.
void CVeskPack::__ReportUnreadable(const std::string& c_rstrLogged, std::initializer_list<std::string> told)
{
    const bool isTold = m_isUnreadableTold;
    m_isUnreadableTold = true;
    if (!c_rstrLogged.empty())
    {
        if (isTold)
            TraceError("%s", c_rstrLogged.c_str());
        else
            TraceTerminalError("%s", c_rstrLogged.c_str());
    }
    if (isTold)
        return;
    for (const std::string& c_rstrLine : told)
        TellTerminal("%s", c_rstrLine.c_str());
}

bool CVeskPack::__DecryptStreamEntry(const char* c_szFileName, const SPackIndexEntry* c_pIndex, const BYTE* c_pbStored,
                                     DWORD dwSize, CLZObject& rObject)
{
    // The fixed-size span over m_key below requires exactly 32 bytes.
    if (m_key.size() != PACK_KEY_SIZE)
        return false;

    // The entry key depends on the name alone; two digests per read would cost more than a small entry's cipher.
    std::array<BYTE, PACK_STREAM_KEY_SIZE> nameKey;
    // The cache is keyed by entry, but the key is derived from the name passed in. Another name
    // with the same CRC reaches the same entry, so only the entry's own spelling may read or fill
    // the cache; others derive their key afresh.
    const bool bEntryName = std::strcmp(c_szFileName, c_pIndex->filename) == 0;
    const auto it = bEntryName ? m_entryKeys.find(c_pIndex) : m_entryKeys.end();
    if (it != m_entryKeys.end())
        nameKey = it->second;
    else
    {
        __MakeEntryKey(c_szFileName, nameKey.data(), nameKey.size());
        if (bEntryName)
            m_entryKeys.emplace(c_pIndex, nameKey);
    }

    rObject.AllocBuffer(dwSize);
    CryptPackStreamEntry(nameKey, std::span<const BYTE, PACK_KEY_SIZE>(m_key.data(), PACK_KEY_SIZE),
                         {c_pbStored, dwSize}, rObject.GetBuffer());
    return true;
}

void CVeskPack::__MakeEntryKey(const char* c_szFileName, BYTE* pbKey, size_t keyLength)
{
    MakePackEntryKey(c_szFileName, pbKey, keyLength);
}

// Stream entries are decrypted with m_key as it stands, so a key that needs its mask must get it
// before they are read.
bool CVeskPack::UnmaskKey(DWORD dwValue)
{
    if (m_key.size() != PACK_KEY_SIZE)
        return false;
    // A second mask would change a key that is already complete, so repeated calls succeed without
    // touching it.
    if (m_bKeyCompleted)
        return true;
    ApplyPackKeyMask(std::span<BYTE, PACK_KEY_SIZE>(m_key.data(), PACK_KEY_SIZE), dwValue);
    m_bKeyCompleted = true;
    return true;
}

// For a pack opened as "data/pack/ui" this gives "ui". CVeskPackManager hashes this short name to
// match key blocks to packs.
std::string CVeskPack::GetPackFileName() const
{
    return GetFileNameFromPath(m_strPackName);
}
