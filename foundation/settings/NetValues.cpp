/*
 * Provides the cipher table and the packet sequence table, each taken from the chosen values when
 * the loaded bytes pass a check and from a default otherwise. The cipher table is returned as a
 * copy, the sequence table as a view of bytes stored elsewhere. Both checks run on each call, so a
 * bad value is logged each time it is asked for.
 */
#include "foundation/settings/NetValues.h"

#include "foundation/log/Debug.h"
#include "foundation/settings/ChosenValues.h"

#include <algorithm>

namespace chosen
{
namespace
{
// Twofish stands in two rows.
constexpr std::array<uint8_t, SESSION_CIPHER_TABLE_ROWS> c_defaultCipherTable{
    SESSION_CIPHER_TWOFISH, SESSION_CIPHER_SERPENT, SESSION_CIPHER_RC6,      SESSION_CIPHER_CAMELLIA,
    SESSION_CIPHER_MARS,    SESSION_CIPHER_TEA,     SESSION_CIPHER_CAST256,  SESSION_CIPHER_TWOFISH,
    SESSION_CIPHER_IDEA,    SESSION_CIPHER_SEED,    SESSION_CIPHER_DES_EDE2, SESSION_CIPHER_BLOWFISH,
    SESSION_CIPHER_RC5,     SESSION_CIPHER_SHACAL2,
};

// The default sequence table: a fixed xorshift stream, so no 32 KiB literal sits in the source.
const std::array<uint8_t, PACKET_SEQUENCE_TABLE_SIZE>& DefaultSequenceTable()
{
    static const auto table = []
    {
        std::array<uint8_t, PACKET_SEQUENCE_TABLE_SIZE> t{};
        // The start value must not be zero, since xorshift would then produce only zeros. This
        // number, the shifts and their order fix the whole table; changing one on a single end
        // makes the two ends disagree.
        uint32_t x = 0x5EC0E1A5u;
        for (auto& b : t)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Each step gives one byte, the top eight bits of the state.
            b = uint8_t(x >> 24);
        }
        return t;
    }();
    return table;
}

bool IsCipherTable(std::span<const uint8_t> table)
{
    if (table.size() != SESSION_CIPHER_TABLE_ROWS)
        return false;
    // With 14 rows and 13 ciphers, a table that passes names exactly one cipher twice.
    for (uint8_t id = 0; id < SESSION_CIPHER_COUNT; ++id)
        if (std::find(table.begin(), table.end(), id) == table.end())
            return false;
    return std::all_of(table.begin(), table.end(), [](uint8_t id) { return id < SESSION_CIPHER_COUNT; });
}
} // namespace

std::array<uint8_t, SESSION_CIPHER_TABLE_ROWS> GetSessionCipherTable()
{
    const auto loaded = GetBytes(c_szSessionCipherTable, c_defaultCipherTable);
    if (!IsCipherTable(loaded))
    {
        TraceError("%s: needs %zu cipher ids below %d naming every cipher; the default applies", c_szSessionCipherTable,
                   SESSION_CIPHER_TABLE_ROWS, int(SESSION_CIPHER_COUNT));
        return c_defaultCipherTable;
    }
    std::array<uint8_t, SESSION_CIPHER_TABLE_ROWS> table{};
    std::copy(loaded.begin(), loaded.end(), table.begin());
    return table;
}

std::span<const uint8_t, PACKET_SEQUENCE_TABLE_SIZE> GetPacketSequenceTable()
{
    // The default is a static object, so a view of it stays valid after the return.
    const auto& def = DefaultSequenceTable();
    const auto loaded = GetBytes(c_szPacketSequenceTable, def);
    if (loaded.size() != PACKET_SEQUENCE_TABLE_SIZE)
    {
        TraceError("%s: needs %zu bytes, has %zu; the default applies", c_szPacketSequenceTable,
                   PACKET_SEQUENCE_TABLE_SIZE, loaded.size());
        return def;
    }
    // The length was checked above, as the fixed-size view requires. A view of a loaded value ends
    // when that value is replaced or cleared.
    return loaded.first<PACKET_SEQUENCE_TABLE_SIZE>();
}
} // namespace chosen
