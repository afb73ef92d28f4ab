#pragma once
// The chosen values of the network stream: which session cipher each of the 14 cipher-table rows selects, and the
// packet sequence table by which the server recognises the client's packets. Both ends read them from here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace chosen
{
// Cipher ids, as the cipher table stores them.
enum ESessionCipher : uint8_t
{
    SESSION_CIPHER_TWOFISH,
    SESSION_CIPHER_RC6,
    SESSION_CIPHER_MARS,
    SESSION_CIPHER_SERPENT,
    SESSION_CIPHER_CAST256,
    SESSION_CIPHER_IDEA,
    SESSION_CIPHER_DES_EDE2,
    SESSION_CIPHER_CAMELLIA,
    SESSION_CIPHER_SEED,
    SESSION_CIPHER_RC5,
    SESSION_CIPHER_BLOWFISH,
    SESSION_CIPHER_TEA,
    SESSION_CIPHER_SHACAL2,
    SESSION_CIPHER_COUNT,
};

inline constexpr size_t SESSION_CIPHER_TABLE_ROWS = 14;
inline constexpr size_t PACKET_SEQUENCE_TABLE_SIZE = 32768;

// Value names in the values file.
inline constexpr char c_szSessionCipherTable[] = "net.session_cipher_table";
inline constexpr char c_szPacketSequenceTable[] = "net.packet_sequence_table";

// A loaded table replaces the default only when it has the right length (and, for the cipher table, only known ids
// with every cipher present); else the error is logged and the default applies.
std::array<uint8_t, SESSION_CIPHER_TABLE_ROWS> GetSessionCipherTable();
std::span<const uint8_t, PACKET_SEQUENCE_TABLE_SIZE> GetPacketSequenceTable();
} // namespace chosen
