/*
 * Converts a pack index between its bytes and SPackIndexEntry records. ReadPackIndex looks at the
 * first four bytes, unwraps a compressed block if there is one, and leaves the parsing to
 * ReadPlainPackIndex. Failures come back in the error field of the result, not as exceptions or
 * log lines from here. The writing side produces only the plain form.
 */
#include "foundation/pack/PackIndex.h"

#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/settings/PackValues.h"

#include <cstring>

namespace
{
constexpr size_t c_offName = 4;
constexpr size_t c_offNameCrc = 168;
constexpr size_t c_offReservedSize = 172;
constexpr size_t c_offDataSize = 176;
constexpr size_t c_offDataCrc = 180;
constexpr size_t c_offPosition = 184;
constexpr size_t c_offType = 188;
// The name ends at 4 + 161 = 165, and three padding bytes bring the next field to 168. The fields
// are copied one by one at these offsets, so the struct's own layout in memory does not matter.
static_assert(c_offName + PACK_FILENAME_SIZE + 3 == c_offNameCrc);
static_assert(c_offType + 4 == PACK_INDEX_ENTRY_SIZE);
} // namespace

void ReadPackIndexEntry(const BYTE* c_pbRecord, SPackIndexEntry* pEntry)
{
    pEntry->id = LoadLE32(c_pbRecord);
    std::memcpy(pEntry->filename, c_pbRecord + c_offName, PACK_FILENAME_SIZE);
    // A record may fill all 161 bytes; without this, later string use of the name would run on
    // into the next fields.
    pEntry->filename[PACK_FILENAME_SIZE - 1] = '\0';
    pEntry->filename_crc = LoadLE32(c_pbRecord + c_offNameCrc);
    pEntry->real_data_size = LoadLE32(c_pbRecord + c_offReservedSize);
    pEntry->data_size = LoadLE32(c_pbRecord + c_offDataSize);
    pEntry->data_crc = LoadLE32(c_pbRecord + c_offDataCrc);
    pEntry->data_position = LoadLE32(c_pbRecord + c_offPosition);
    // The type is taken as it stands, so a value outside EPackStorageType reaches the caller.
    pEntry->compressed_type = c_pbRecord[c_offType];
}

void WritePackIndexEntry(const SPackIndexEntry& c_rEntry, BYTE* pbRecord)
{
    // Clearing first gives the padding at 165 to 167 and 189 to 191 a fixed value, so equal
    // entries give equal bytes.
    std::memset(pbRecord, 0, PACK_INDEX_ENTRY_SIZE);
    StoreLE32(pbRecord, c_rEntry.id);
    std::memcpy(pbRecord + c_offName, c_rEntry.filename, PACK_FILENAME_SIZE);
    StoreLE32(pbRecord + c_offNameCrc, c_rEntry.filename_crc);
    StoreLE32(pbRecord + c_offReservedSize, c_rEntry.real_data_size);
    StoreLE32(pbRecord + c_offDataSize, c_rEntry.data_size);
    StoreLE32(pbRecord + c_offDataCrc, c_rEntry.data_crc);
    StoreLE32(pbRecord + c_offPosition, c_rEntry.data_position);
    pbRecord[c_offType] = c_rEntry.compressed_type;
}

std::vector<BYTE> WritePlainPackIndex(std::span<const SPackIndexEntry> entries)
{
    std::vector<BYTE> bytes(PACK_INDEX_HEADER_SIZE + entries.size() * PACK_INDEX_ENTRY_SIZE);
    StoreLE32(bytes.data(), PACK_INDEX_FOURCC);
    StoreLE32(bytes.data() + 4, PACK_INDEX_VERSION);
    StoreLE32(bytes.data() + 8, DWORD(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        WritePackIndexEntry(entries[i], bytes.data() + PACK_INDEX_HEADER_SIZE + i * PACK_INDEX_ENTRY_SIZE);
    return bytes;
}

SPackIndexRead ReadPlainPackIndex(std::span<const BYTE> bytes, bool checkFourCC)
{
    SPackIndexRead read;
    if (bytes.size() < PACK_INDEX_HEADER_SIZE)
    {
        read.error = EPackIndexError::Header;
        return read;
    }
    if (checkFourCC && LoadLE32(bytes.data()) != PACK_INDEX_FOURCC)
    {
        read.error = EPackIndexError::FourCC;
        return read;
    }
    if (LoadLE32(bytes.data() + 4) != PACK_INDEX_VERSION)
    {
        read.error = EPackIndexError::Version;
        return read;
    }
    read.count = int32_t(LoadLE32(bytes.data() + 8));
    // The count is widened before multiplying, so even the largest one, times 192, cannot wrap. On
    // failure count keeps the header's value while entries stays empty.
    if (read.count < 0 || PACK_INDEX_HEADER_SIZE + uint64_t(read.count) * PACK_INDEX_ENTRY_SIZE > bytes.size())
    {
        read.error = EPackIndexError::Size;
        return read;
    }
    read.entries.resize(size_t(read.count));
    // An index of 972 bytes holds (972 - 12) / 192 = 5 records; with a count of 3, two are
    // unlisted. The division drops a partial record at the end, and the size check above keeps the
    // subtraction from going below zero.
    read.unlistedRecords = (bytes.size() - PACK_INDEX_HEADER_SIZE) / PACK_INDEX_ENTRY_SIZE - read.entries.size();
    for (size_t i = 0; i < read.entries.size(); ++i)
        ReadPackIndexEntry(bytes.data() + PACK_INDEX_HEADER_SIZE + i * PACK_INDEX_ENTRY_SIZE, &read.entries[i]);
    for (size_t i = read.entries.size(); i < read.entries.size() + read.unlistedRecords; ++i)
    {
        SPackIndexEntry unlisted;
        ReadPackIndexEntry(bytes.data() + PACK_INDEX_HEADER_SIZE + i * PACK_INDEX_ENTRY_SIZE, &unlisted);
        // Free records are counted in unlistedRecords but add no name, so the two numbers may
        // differ.
        if (unlisted.filename_crc != 0)
            read.unlistedNames.emplace_back(unlisted.filename);
    }
    return read;
}

SPackIndexRead ReadPackIndex(std::span<const BYTE> file)
{
    SPackIndexRead read;
    if (file.size() < PACK_INDEX_HEADER_SIZE)
    {
        read.error = EPackIndexError::Header;
        return read;
    }
    const DWORD fourCC = LoadLE32(file.data());
    if (fourCC == PACK_INDEX_FOURCC)
        return ReadPlainPackIndex(file, true);
    if (fourCC != CLZObject::ms_dwFourCC)
    {
        read.error = EPackIndexError::FourCC;
        return read;
    }

    CLZObject block;
    const packvalues::TKey128 key = packvalues::GetIndexKey();
    // BeginDecompress has to succeed before Decompress runs. A block that decodes to fewer than 12
    // bytes is reported as Decode, not Header; the inner four-byte code is not compared at all.
    if (!block.BeginDecompress(file.data(), file.size()) || !block.Decompress(key.data()) ||
        block.GetSize() < PACK_INDEX_HEADER_SIZE)
        read.error = EPackIndexError::Decode;
    else
        read = ReadPlainPackIndex({block.GetBuffer(), block.GetSize()}, false);
    // Set after the branches because the assignment from ReadPlainPackIndex overwrites the whole
    // result. A block that failed to decode is marked compressed too.
    read.compressed = true;
    return read;
}
