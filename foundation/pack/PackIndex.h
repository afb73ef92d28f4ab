#pragma once
// The ".vix" index of a pack: a header and 192-byte entries, plain or inside one enciphered compressed block.
#include "platform/Types.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

constexpr size_t PACK_FILENAME_SIZE = 161;

enum EPackStorageType : BYTE
{
    PACK_TYPE_STORED = 0,
    PACK_TYPE_LZO = 1,
    PACK_TYPE_LZO_CIPHERED = 2,
    PACK_TYPE_STREAM_CIPHERED = 3,
    PACK_TYPE_HYBRID = 4,
    PACK_TYPE_HYBRID_SDB = 5,
};

struct SPackIndexEntry
{
    DWORD id = 0;                           // not read
    char filename[PACK_FILENAME_SIZE] = {}; // normalised, always NUL-terminated in memory
    DWORD filename_crc = 0;                 // 0: a free entry
    DWORD real_data_size = 0;               // reserved space in the data file
    DWORD data_size = 0;                    // stored bytes
    DWORD data_crc = 0;                     // CRC-32 of the stored bytes
    DWORD data_position = 0;                // offset of the stored bytes in the data file
    BYTE compressed_type = PACK_TYPE_STORED;
};

constexpr DWORD PACK_INDEX_FOURCC = DWORD('V') | DWORD('P') << 8 | DWORD('K') << 16 | DWORD('D') << 24;
constexpr DWORD PACK_INDEX_VERSION = 2;
constexpr size_t PACK_INDEX_HEADER_SIZE = 12;
constexpr size_t PACK_INDEX_ENTRY_SIZE = 192;
static_assert(4 + PACK_FILENAME_SIZE + 3 + 5 * 4 + 1 + 3 == PACK_INDEX_ENTRY_SIZE, "index entry layout");

enum class EPackIndexError
{
    None,
    Header,  // fewer than 12 bytes
    FourCC,  // neither the plain code nor a compressed block
    Decode,  // the compressed block did not decode (its own log line says why)
    Version, // not version 2
    Size,    // the count does not fit the bytes (negative counts included)
};

struct SPackIndexRead
{
    EPackIndexError error = EPackIndexError::None;
    bool compressed = false;
    int32_t count = 0; // as read from the header
    // Whole records that follow the listed ones and are not read: a count short of what the index holds (or what
    // a rewrite that did not shorten the file left behind).
    size_t unlistedRecords = 0;
    // The names those records hold (free ones aside), for the line that tells why such a file is not found.
    std::vector<std::string> unlistedNames;
    std::vector<SPackIndexEntry> entries;
};

// One 192-byte record; the name's last byte is forced to NUL.
void ReadPackIndexEntry(const BYTE* c_pbRecord, SPackIndexEntry* pEntry);
void WritePackIndexEntry(const SPackIndexEntry& c_rEntry, BYTE* pbRecord);

// The plain form of an index with these entries.
std::vector<BYTE> WritePlainPackIndex(std::span<const SPackIndexEntry> entries);

// Reads a whole index file: the plain form, or one compressed block enciphered with the index key.
SPackIndexRead ReadPackIndex(std::span<const BYTE> file);
// Reads the plain form; the first four bytes are checked only when checkFourCC is set.
SPackIndexRead ReadPlainPackIndex(std::span<const BYTE> bytes, bool checkFourCC);
