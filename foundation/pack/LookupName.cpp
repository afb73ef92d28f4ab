#include "foundation/pack/LookupName.h"

#include "foundation/base/Crc32Slices.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "words are put together low byte first");

namespace
{
constexpr uint64_t Bytes(uint8_t b)
{
    return 0x0101010101010101ull * b;
}
constexpr uint64_t c_low7 = Bytes(0x7F);
constexpr uint64_t c_high = Bytes(0x80);

// 0x80 in every byte of w equal to b, 0 elsewhere.
uint64_t EqualBytes(uint64_t w, uint8_t b)
{
    const uint64_t x = w ^ Bytes(b);
    return ~(((x & c_low7) + c_low7) | x | c_low7);
}

// Eight bytes a step: names are read on every file access.
uint64_t NormalizeWord(uint64_t w)
{
    const uint64_t low = w & c_low7;
    const uint64_t fromA = low + Bytes(0x80 - 'A');     // high bit: at least 'A'
    const uint64_t pastZ = low + Bytes(0x80 - 'Z' - 1); // high bit: past 'Z'
    const uint64_t upper = fromA & ~pastZ & ~w & c_high;
    w |= upper >> 2; // 0x20
    return w ^ (EqualBytes(w, '\\') >> 7) * ('\\' ^ '/');
}
} // namespace

bool MakeLookupName(const char* c_szFileName, SLookupName* pName)
{
    const size_t length = strnlen(c_szFileName, SLookupName::MAX_LENGTH + 1);
    if (length > SLookupName::MAX_LENGTH)
        return false;
    // Whole words straight from the name; the last, partial one (NUL and zeros after the name) is put together in a
    // register, since a word loaded over bytes just copied would wait for the copy. The CRC goes along: a second pass
    // over the name would cost as much again. Its chain through the words also keeps the loop scalar, which suits
    // names of a few words better than a vector loop's set-up.
    uint64_t separators = 0;
    DWORD crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, c_szFileName + i, 8);
        w = NormalizeWord(w);
        separators |= EqualBytes(w, '/');
        crc = crc32slices::UpdateWord(crc, w);
        std::memcpy(pName->sz + i, &w, 8);
    }
    uint64_t w = 0;
    for (size_t k = 0; i + k < length; ++k)
        w |= uint64_t(uint8_t(c_szFileName[i + k])) << (8 * k);
    w = NormalizeWord(w);
    separators |= EqualBytes(w, '/');
    crc = crc32slices::Update(crc, w, length - i);
    std::memcpy(pName->sz + i, &w, 8);
    pName->length = length;
    pName->crc = crc ^ 0xFFFFFFFFu;
    pName->bSeparator = separators != 0;
    return true;
}
