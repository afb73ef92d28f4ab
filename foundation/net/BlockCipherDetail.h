/*
 * Binds a block cipher type to counter mode: the getters take block size and name from X, and the
 * two factories build streams that start at the given counter block.
 */
#pragma once
// BlockCipherDetail<X>: the session cipher choice for one Crypto++ block cipher X, at its default round count.
#include "foundation/net/BlockCipher.h"

#include <crypto++/modes.h>

template <class X>
class BlockCipherDetail final : public BlockCipherAlgorithm
{
public:
    // The same for every X, so X must accept a 16-byte key; __SetUpCiphers takes this many bytes
    // of the agreed value for a direction.
    static constexpr size_t c_keyLength = 16;

    size_t GetBlockSize() const override { return X::BLOCKSIZE; }
    size_t GetKeyLength() const override { return c_keyLength; }
    const char* GetAlgorithmName() const override { return X::StaticAlgorithmName(); }

    std::unique_ptr<SessionCipher> CreateEncoder(const uint8_t* c_pbKey, size_t keyLength,
                                                 const uint8_t* c_pbIV) const override
    {
        return std::make_unique<typename CryptoPP::CTR_Mode<X>::Encryption>(c_pbKey, keyLength, c_pbIV);
    }
    std::unique_ptr<SessionCipher> CreateDecoder(const uint8_t* c_pbKey, size_t keyLength,
                                                 const uint8_t* c_pbIV) const override
    {
        return std::make_unique<typename CryptoPP::CTR_Mode<X>::Decryption>(c_pbKey, keyLength, c_pbIV);
    }
};
