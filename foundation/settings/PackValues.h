#pragma once
// Keys and tables of the pack archive. The pack builder reads the same values, so what it writes the client reads.
#include "platform/Types.h"

#include <array>
#include <cstdint>

namespace packvalues
{
// 128-bit keys as the block decoder takes them: four 32-bit words.
using TKey128 = std::array<DWORD, 4>;

// Digests that derive the key of a stream-ciphered entry.
enum EEntryDigest : uint8_t
{
    DIGEST_WHIRLPOOL = 0,
    DIGEST_TIGER = 1,
    DIGEST_SHA1 = 2,
    DIGEST_RIPEMD128 = 3,
    DIGEST_COUNT = 4,
};

// Block ciphers of server-keyed entries, all in counter mode.
enum EHybridCipher : uint8_t
{
    HYBRID_CAMELLIA = 0,
    HYBRID_TWOFISH = 1,
    HYBRID_XTEA = 2,
    HYBRID_CIPHER_COUNT = 3,
};

// Values file names: "pack.index_key", "pack.type2_key" (16 bytes, four little-endian words each),
// "pack.entry_digests_first", "pack.entry_digests_second" (4 bytes, digest numbers 0-3),
// "pack.unmask_multiplier" (4 bytes, little-endian), "pack.hybrid_ciphers" (3 bytes, cipher numbers 0-2).
// A value of the wrong length or out of range is logged and the default used.
TKey128 GetIndexKey();
TKey128 GetType2Key();
std::array<uint8_t, 4> GetEntryDigestTable(int iTable); // 0: picked by the name's CRC, 1: by the first key byte
DWORD GetUnmaskMultiplier();
std::array<uint8_t, 3> GetHybridCipherTable();
} // namespace packvalues
