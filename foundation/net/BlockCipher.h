#pragma once
// The session cipher choices: one block cipher in counter mode per direction, picked by the agreed bytes through the
// cipher table of the settings.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace CryptoPP
{
class SymmetricCipher;
}

// A counter-mode transformation; deciphering is the same pass as enciphering.
using SessionCipher = CryptoPP::SymmetricCipher;

class BlockCipherAlgorithm
{
public:
    virtual ~BlockCipherAlgorithm() = default;

    // Also the length of the counter block.
    virtual size_t GetBlockSize() const = 0;
    virtual size_t GetKeyLength() const = 0;
    virtual const char* GetAlgorithmName() const = 0;
    // The counter block starts as c_pbIV (GetBlockSize bytes) and counts up as one big-endian number.
    virtual std::unique_ptr<SessionCipher> CreateEncoder(const uint8_t* c_pbKey, size_t keyLength,
                                                         const uint8_t* c_pbIV) const = 0;
    virtual std::unique_ptr<SessionCipher> CreateDecoder(const uint8_t* c_pbKey, size_t keyLength,
                                                         const uint8_t* c_pbIV) const = 0;
};

template <class X>
class BlockCipherDetail;

// The cipher of row (index mod 14) of the cipher table.
std::unique_ptr<BlockCipherAlgorithm> CreateBlockCipher(size_t index);
