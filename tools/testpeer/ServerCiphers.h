#pragma once
// The server's half of the session ciphers, written on Crypto++ alone so that it shares no code path with the
// client's cipher: the agreed value picks and keys the ciphers, the server enciphers with the first and deciphers
// with the second.
#include <crypto++/cryptlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace testpeer
{
class ServerCiphers
{
public:
    // False when the agreed value is too short for the chosen ciphers.
    bool SetUp(std::span<const uint8_t> agreedValue);
    bool IsSetUp() const { return m_encoder && m_decoder; }

    void Encipher(std::span<uint8_t> data);
    void Decipher(std::span<uint8_t> data);

    std::string GetEncoderName() const { return m_encoder ? m_encoder->AlgorithmName() : std::string(); }
    std::string GetDecoderName() const { return m_decoder ? m_decoder->AlgorithmName() : std::string(); }

private:
    std::unique_ptr<CryptoPP::SymmetricCipher> m_encoder;
    std::unique_ptr<CryptoPP::SymmetricCipher> m_decoder;
};

// A bare counter-mode cipher of that id (the ids of the cipher table) with a 16-byte key and a counter block of the
// cipher's block size; nullptr for an unknown id. Also the yardstick of the benchmarks.
std::unique_ptr<CryptoPP::SymmetricCipher> MakeCounterModeCipher(uint8_t id, const uint8_t* key, const uint8_t* iv);
size_t GetCipherBlockSize(uint8_t id);
} // namespace testpeer
