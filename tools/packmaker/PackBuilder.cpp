/*
 * Builds a pack in memory and writes it as an index file (.vix) and a data file (.vpk). AddFile
 * normalises the name, encodes the bytes as the storage type demands and passes them to
 * AddRawEntry, which appends them to the data and records their position. Hybrid types also
 * collect keys per extension and, for one type, file tails that stay out of the pack;
 * BuildKeyBlock and BuildSDBBlock serialise those separately. Files must be added before the index
 * or blocks are built, as these reflect the state at the time of the call.
 */
#include "tools/packmaker/PackBuilder.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/Fnv0.h"
#include "foundation/pack/PackKeyMask.h"
#include "foundation/pack/StreamEntryCipher.h"
#include "foundation/settings/PackValues.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

namespace packmaker
{
namespace
{
template <size_t N>
std::array<BYTE, N> RandomBytes()
{
    std::random_device device;
    std::array<BYTE, N> bytes{};
    for (BYTE& b : bytes)
        b = BYTE(device());
    return bytes;
}

void AppendDword(std::vector<BYTE>& out, DWORD v)
{
    // Kept as an offset because the resize may move the storage.
    const size_t at = out.size();
    out.resize(at + 4);
    StoreLE32(out.data() + at, v);
}

bool WriteBytes(const std::string& path, std::span<const BYTE> bytes, std::string* pError)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so this test covers that as well.
    if (out.good())
        return true;
    *pError = "cannot write " + path;
    return false;
}
} // namespace

TPackKey MaskPackKey(const TPackKey& c_rKey, DWORD dwValue)
{
    // Masks a copy; the caller's key keeps its value.
    TPackKey masked = c_rKey;
    ApplyPackKeyMask(masked, dwValue);
    return masked;
}

// An empty result means failure, and callers test for that. A null key compresses without
// enciphering.
std::vector<BYTE> EncodePackBlock(std::span<const BYTE> data, const DWORD* c_pdwKey)
{
    // The codec's work memory lives in its single instance; a tool without one makes its own for the call.
    std::unique_ptr<CLZO> pOwnCodec;
    if (!CLZO::InstancePtr())
        pOwnCodec = std::make_unique<CLZO>();
    std::vector<BYTE> block;
    if (!CLZO::Instance().CompressMemory(&block, data.data(), DWORD(data.size()), c_pdwKey))
        block.clear();
    return block;
}

CPackBuilder::CPackBuilder() = default;

// The key goes to two places: m_hybridCrypt enciphers with it, while m_hybridKeys holds what
// BuildKeyBlock writes. Set it before adding files of that extension, because entries already
// stored stay enciphered with the old key while the block carries only the latest.
void CPackBuilder::SetHybridKey(std::string_view extension, const CPackHybridCrypt::SKeyRecord& c_rRecord)
{
    std::string lower;
    NormalizePath(extension, &lower);
    m_hybridCrypt.SetKey(GetFnv0Hash(lower), c_rRecord);
    const auto it = std::find_if(m_hybridKeys.begin(), m_hybridKeys.end(),
                                 [&lower](const auto& key) { return key.first == lower; });
    if (it != m_hybridKeys.end())
        it->second = c_rRecord;
    else
        m_hybridKeys.emplace_back(lower, c_rRecord);
}

bool CPackBuilder::SetSDBTail(size_t bytes)
{
    // BuildSDBBlock stores the tail's length in one byte, hence 255 at most.
    if (bytes < 1 || bytes > 255)
        return false;
    m_sdbTail = bytes;
    return true;
}

void CPackBuilder::EnsureHybridKey(std::string_view lowerName)
{
    const std::string extension = CPackHybridCrypt::GetLowerExtension(lowerName);
    const bool known = std::any_of(m_hybridKeys.begin(), m_hybridKeys.end(),
                                   [&extension](const auto& key) { return key.first == extension; });
    // A random key and iv are made for an extension on its first use, so the key block has a
    // record for it.
    if (!known)
        SetHybridKey(extension, {RandomBytes<16>(), RandomBytes<16>()});
}

void CPackBuilder::AddRawEntry(const SPackIndexEntry& c_rEntry, std::span<const BYTE> stored)
{
    SPackIndexEntry entry = c_rEntry;
    // Any position given by the caller is replaced with the current end of the data, where the
    // bytes go next.
    entry.data_position = DWORD(m_data.size());
    m_data.insert(m_data.end(), stored.begin(), stored.end());
    m_entries.push_back(entry);
}

// Adds an index entry only; no bytes are appended to the data.
void CPackBuilder::AddFreeEntry(DWORD dwReservedSize)
{
    SPackIndexEntry entry;
    entry.real_data_size = dwReservedSize;
    entry.data_position = DWORD(m_data.size());
    m_entries.push_back(entry);
}

bool CPackBuilder::AddFile(std::string_view name, std::span<const BYTE> data, BYTE byType, std::string* pError)
{
    std::string lower;
    NormalizePath(name, &lower);
    // The length must stay below PACK_FILENAME_SIZE to leave room for the terminating zero copied
    // with the name.
    if (lower.empty() || lower.size() >= PACK_FILENAME_SIZE)
    {
        *pError = "name must be 1 to 160 bytes: " + std::string(name);
        return false;
    }
    // Positions and sizes are 32-bit in the index. The sum is made in 64 bits so it cannot wrap,
    // with 64 KiB kept spare.
    if (m_data.size() + uint64_t(data.size()) + 65536 > UINT32_MAX)
    {
        *pError = "the data file would pass 4 GiB at " + lower;
        return false;
    }

    std::vector<BYTE> stored;
    switch (byType)
    {
    case PACK_TYPE_STORED:
        stored.assign(data.begin(), data.end());
        break;
    case PACK_TYPE_LZO:
        stored = EncodePackBlock(data, nullptr);
        break;
    case PACK_TYPE_LZO_CIPHERED:
    {
        const packvalues::TKey128 key = packvalues::GetType2Key();
        stored = EncodePackBlock(data, key.data());
        break;
    }
    case PACK_TYPE_STREAM_CIPHERED:
        // One pack key serves all stream-ciphered entries. It is made when first needed unless
        // already set.
        if (!m_packKey)
            m_packKey = RandomBytes<32>();
        {
            std::array<BYTE, PACK_STREAM_KEY_SIZE> entryKey;
            // The entry key is derived from the normalised name, so an entry cannot be renamed
            // without enciphering it again.
            MakePackEntryKey(lower, entryKey.data(), entryKey.size());
            stored.resize(data.size());
            CryptPackStreamEntry(entryKey, *m_packKey, data, stored.data());
            break;
        }
    case PACK_TYPE_HYBRID:
    case PACK_TYPE_HYBRID_SDB:
    {
        size_t keep = data.size();
        if (byType == PACK_TYPE_HYBRID_SDB)
        {
            if (data.empty())
            {
                *pError = "a type-5 file cannot be empty: " + lower;
                return false;
            }
            // The minimum keeps the subtraction from wrapping. With a tail of 100, a 1000-byte
            // file keeps 900 bytes in the pack and a 60-byte file keeps none.
            const size_t tail = std::min(m_sdbTail, data.size());
            keep = data.size() - tail;
            m_sdb.push_back({GetFnv0Hash(lower), {data.begin() + ptrdiff_t(keep), data.end()}});
        }
        // Has to come before Crypt, which needs a key for this extension.
        EnsureHybridKey(lower);
        stored.resize(keep);
        m_hybridCrypt.Crypt(lower.c_str(), data.first(keep), stored.data());
        m_bHasHybrid = true;
        break;
    }
    default:
        *pError = "unknown storage type " + std::to_string(byType);
        return false;
    }
    // Only for the compressed types does an empty result mean failure; a stored file may well be
    // empty.
    if ((byType == PACK_TYPE_LZO || byType == PACK_TYPE_LZO_CIPHERED) && stored.empty())
    {
        *pError = "cannot compress " + lower;
        return false;
    }

    SPackIndexEntry entry;
    std::memcpy(entry.filename, lower.c_str(), lower.size() + 1);
    entry.filename_crc = GetCRC32(lower);
    // Both sizes count the bytes as stored, after compression and without a split-off tail. The
    // checksum below covers the same bytes, so it can be checked before decoding.
    entry.real_data_size = DWORD(stored.size());
    entry.data_size = DWORD(stored.size());
    entry.data_crc = GetCRC32(reinterpret_cast<const char*>(stored.data()), stored.size());
    entry.compressed_type = byType;
    AddRawEntry(entry, stored);
    return true;
}

std::vector<BYTE> CPackBuilder::BuildIndex() const
{
    std::vector<BYTE> plain = WritePlainPackIndex(m_entries);
    if (!m_bIndexCompressed)
        return plain;
    const packvalues::TKey128 key = packvalues::GetIndexKey();
    return EncodePackBlock(plain, key.data());
}

bool CPackBuilder::Write(const std::string& basePath, std::string* pError) const
{
    // Built before either file is opened, so a failed compression leaves existing files alone.
    const std::vector<BYTE> index = BuildIndex();
    if (index.empty())
    {
        *pError = "cannot compress the index of " + basePath;
        return false;
    }
    return WriteBytes(basePath + ".vix", index, pError) && WriteBytes(basePath + ".vpk", m_data, pError);
}

std::vector<BYTE> CPackBuilder::BuildKeyBlock(std::string_view packFileName) const
{
    std::vector<BYTE> block;
    AppendDword(block, 1);
    // Counts what follows this field: pack hash, record count and records. A record is 4 bytes of
    // hash, 16 of key and 16 of iv, so two extensions give 8 + 72 = 80.
    AppendDword(block, DWORD(4 + 4 + m_hybridKeys.size() * CPackHybridCrypt::KEY_RECORD_SIZE));
    AppendDword(block, GetFnv0Hash(packFileName));
    AppendDword(block, DWORD(m_hybridKeys.size()));
    for (const auto& [extension, record] : m_hybridKeys)
    {
        AppendDword(block, GetFnv0Hash(extension));
        block.insert(block.end(), record.key.begin(), record.key.end());
        block.insert(block.end(), record.iv.begin(), record.iv.end());
    }
    return block;
}

std::vector<BYTE> CPackBuilder::BuildSDBBlock(std::string_view packFileName) const
{
    std::vector<BYTE> block;
    AppendDword(block, DWORD(m_sdb.size()));
    for (const SSDBRecord& record : m_sdb)
    {
        // The pack's hash is repeated in each record, unlike in the key block. A record takes 9
        // bytes plus its tail.
        AppendDword(block, GetFnv0Hash(packFileName));
        AppendDword(block, record.dwFileHash);
        block.push_back(BYTE(record.bytes.size()));
        block.insert(block.end(), record.bytes.begin(), record.bytes.end());
    }
    return block;
}
} // namespace packmaker
