/*
 * Serves the pack archive's keys and tables, each from the chosen values or a default. Every
 * getter goes through Get, which checks length and range and returns a copy, so results don't
 * depend on later loads. Keys and the multiplier then pass through Word, which joins bytes into
 * little-endian words.
 */
#include "foundation/settings/PackValues.h"

#include "foundation/log/Debug.h"
#include "foundation/settings/ChosenValues.h"

#include <algorithm>
#include <span>

namespace
{
// The reverse of Word, run at compile time so that defaults written as words match the byte form
// of loaded values: 0x04030201 becomes 01 02 03 04.
constexpr std::array<uint8_t, 16> KeyBytes(const packvalues::TKey128& words)
{
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    return bytes;
}

constexpr std::array<uint8_t, 16> c_abyIndexKey = KeyBytes({83605716, 20498537, 359017462, 8046735});
constexpr std::array<uint8_t, 16> c_abyType2Key = KeyBytes({30617059, 914086153, 5098317, 203915867});
constexpr std::array<uint8_t, 4> c_abyDigestsFirst = {packvalues::DIGEST_WHIRLPOOL, packvalues::DIGEST_TIGER,
                                                      packvalues::DIGEST_SHA1, packvalues::DIGEST_RIPEMD128};
constexpr std::array<uint8_t, 4> c_abyDigestsSecond = {packvalues::DIGEST_SHA1, packvalues::DIGEST_RIPEMD128,
                                                       packvalues::DIGEST_WHIRLPOOL, packvalues::DIGEST_TIGER};
constexpr std::array<uint8_t, 4> c_abyUnmaskMultiplier = {0x5B, 0xD1, 0xE9, 0x95}; // 0x95E9D15B
constexpr std::array<uint8_t, 3> c_abyHybridCiphers = {packvalues::HYBRID_CAMELLIA, packvalues::HYBRID_TWOFISH,
                                                       packvalues::HYBRID_XTEA};

// The loaded value when it has the default's length and every byte is below bound (0: any), else the default.
template <size_t N>
std::array<uint8_t, N> Get(const char* c_szName, const std::array<uint8_t, N>& def, unsigned bound = 0)
{
    const std::span<const uint8_t> got = chosen::GetBytes(c_szName, def);
    // With a bound of 4, bytes 0 to 3 pass and a 4 rejects the whole value. Repeated numbers are
    // accepted.
    const bool inRange = bound == 0 || std::all_of(got.begin(), got.end(), [bound](uint8_t b) { return b < bound; });
    // The length check must come before the copy below, which would otherwise overrun the array.
    if (got.size() != N || !inRange)
    {
        TraceError("packvalues: %s must be %zu bytes%s; using the default", c_szName, N,
                   bound ? " of valid numbers" : "");
        return def;
    }
    std::array<uint8_t, N> out{};
    std::copy(got.begin(), got.end(), out.begin());
    return out;
}

DWORD Word(const uint8_t* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

packvalues::TKey128 Key(const char* c_szName, const std::array<uint8_t, 16>& def)
{
    const auto bytes = Get(c_szName, def);
    // Bytes 0 to 3 form the first word and bytes 12 to 15 the last.
    return {Word(&bytes[0]), Word(&bytes[4]), Word(&bytes[8]), Word(&bytes[12])};
}
} // namespace

namespace packvalues
{
TKey128 GetIndexKey()
{
    return Key("pack.index_key", c_abyIndexKey);
}

TKey128 GetType2Key()
{
    return Key("pack.type2_key", c_abyType2Key);
}

std::array<uint8_t, 4> GetEntryDigestTable(int iTable)
{
    // Any number other than 0 selects the second table.
    if (iTable == 0)
        return Get("pack.entry_digests_first", c_abyDigestsFirst, DIGEST_COUNT);
    return Get("pack.entry_digests_second", c_abyDigestsSecond, DIGEST_COUNT);
}

DWORD GetUnmaskMultiplier()
{
    // The temporary array lives until the end of this full expression, so Word reads valid bytes.
    return Word(Get("pack.unmask_multiplier", c_abyUnmaskMultiplier).data());
}

std::array<uint8_t, 3> GetHybridCipherTable()
{
    // The bound keeps each entry a valid EHybridCipher number, 0 to 2.
    return Get("pack.hybrid_ciphers", c_abyHybridCiphers, HYBRID_CIPHER_COUNT);
}
} // namespace packvalues
