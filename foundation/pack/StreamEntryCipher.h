#pragma once
// Entries of type 3: the first 2,048 bytes under Panama (little-endian variant), keyed from the file name, with the
// pack key as initial vector.
#include "platform/Types.h"

#include <cstddef>
#include <span>
#include <string_view>

constexpr size_t PACK_STREAM_KEY_SIZE = 32;
constexpr size_t PACK_STREAM_CIPHERED_BYTES = 2048;

// 32 bytes from the name alone (two digests picked by the chosen tables); nothing is written for another length.
bool MakePackEntryKey(std::string_view name, BYTE* pbKey, size_t keyLength);
// Enciphers or deciphers (the same) the first min(size, 2,048) bytes of in into out under the entry's key and the
// pack key, and copies the rest.
void CryptPackStreamEntry(std::span<const BYTE, PACK_STREAM_KEY_SIZE> entryKey,
                          std::span<const BYTE, PACK_STREAM_KEY_SIZE> packKey, std::span<const BYTE> in, BYTE* pbOut);
