/*
 * Chooses, keys and runs a pair of counter-mode ciphers from one agreed value. WithCipherType
 * turns a run-time id into a Crypto++ type, and both the factory and the block size lookup go
 * through it, so they know the same ids. SetUp takes the cipher choice, keys and counter blocks
 * from the agreed value. After that each direction advances its own keystream, so bytes must pass
 * through in the order they travel.
 */
#include "tools/testpeer/ServerCiphers.h"

#include "foundation/settings/NetValues.h"

#include <crypto++/blowfish.h>
#include <crypto++/camellia.h>
#include <crypto++/cast.h>
#include <crypto++/des.h>
#include <crypto++/idea.h>
#include <crypto++/mars.h>
#include <crypto++/modes.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <crypto++/seed.h>
#include <crypto++/serpent.h>
#include <crypto++/shacal2.h>
#include <crypto++/tea.h>
#include <crypto++/twofish.h>

namespace testpeer
{
namespace
{
// Each cipher is given a key of this length, whatever other lengths it supports.
constexpr size_t kKeyLength = 16;

// Calls f with a value of the cipher type of that id; false for an unknown id.
template <class F>
bool WithCipherType(uint8_t id, F&& f)
{
    using namespace CryptoPP;
    // The object handed to f only carries its type: the callers take decltype of it and never use
    // the value. A new id needs a case here to be usable at all.
    switch (id)
    {
    case chosen::SESSION_CIPHER_TWOFISH:
        f(Twofish());
        return true;
    case chosen::SESSION_CIPHER_RC6:
        f(RC6());
        return true;
    case chosen::SESSION_CIPHER_MARS:
        f(MARS());
        return true;
    case chosen::SESSION_CIPHER_SERPENT:
        f(Serpent());
        return true;
    case chosen::SESSION_CIPHER_CAST256:
        f(CAST256());
        return true;
    case chosen::SESSION_CIPHER_IDEA:
        f(IDEA());
        return true;
    case chosen::SESSION_CIPHER_DES_EDE2:
        f(DES_EDE2());
        return true;
    case chosen::SESSION_CIPHER_CAMELLIA:
        f(Camellia());
        return true;
    case chosen::SESSION_CIPHER_SEED:
        f(SEED());
        return true;
    case chosen::SESSION_CIPHER_RC5:
        f(RC5());
        return true;
    case chosen::SESSION_CIPHER_BLOWFISH:
        f(Blowfish());
        return true;
    case chosen::SESSION_CIPHER_TEA:
        f(TEA());
        return true;
    case chosen::SESSION_CIPHER_SHACAL2:
        f(SHACAL2());
        return true;
    default:
        return false;
    }
}
} // namespace

std::unique_ptr<CryptoPP::SymmetricCipher> MakeCounterModeCipher(uint8_t id, const uint8_t* key, const uint8_t* iv)
{
    std::unique_ptr<CryptoPP::SymmetricCipher> cipher;
    // The encryption object serves both directions, since counter mode XORs the same keystream
    // either way. An unknown id leaves the pointer null.
    WithCipherType(id,
                   [&](auto tag)
                   {
                       using X = decltype(tag);
                       cipher = std::make_unique<typename CryptoPP::CTR_Mode<X>::Encryption>(key, kKeyLength, iv);
                   });
    return cipher;
}

// Returns 0 for an unknown id, which SetUp relies on to refuse it.
size_t GetCipherBlockSize(uint8_t id)
{
    size_t size = 0;
    WithCipherType(id, [&](auto tag) { size = decltype(tag)::BLOCKSIZE; });
    return size;
}

bool ServerCiphers::SetUp(std::span<const uint8_t> a)
{
    // Old ciphers go first, so a failed call leaves both directions off instead of on stale keys.
    m_encoder.reset();
    m_decoder.reset();
    const size_t n = a.size();
    if (n < 2)
        return false;
    const auto table = chosen::GetSessionCipherTable();
    // The choice takes two steps: a[0] % n gives a position, and the byte there, modulo the table
    // size, gives the entry. With n = 256, a[0] = 10 and a[10] = 0 the first cipher is table[0].
    const uint8_t first = table[a[a[0] % n] % table.size()];
    const uint8_t second = table[a[a[1] % n] % table.size()];
    const size_t firstBlock = GetCipherBlockSize(first);
    const size_t secondBlock = GetCipherBlockSize(second);
    // These limits keep every pointer below inside the value and stop n - kKeyLength from wrapping
    // around.
    if (!firstBlock || !secondBlock || n < kKeyLength || n < firstBlock || n < secondBlock)
        return false;

    // First: key at the front, counter block at the very end. Second: key after the first key, counter block
    // before the first one (or at the front when there is no room).
    const uint8_t* firstKey = a.data();
    // With n = 256 and 16-byte blocks the keys start at 0 and 16 and the counter blocks at 240 and
    // 224. With n = 24 the second key moves back to 8, overlapping the first, and the second
    // counter block falls back to 0.
    const uint8_t* firstIV = a.data() + n - firstBlock;
    const uint8_t* secondKey = a.data() + std::min(kKeyLength, n - kKeyLength);
    const uint8_t* secondIV = n - firstBlock >= secondBlock ? firstIV - secondBlock : a.data();

    m_encoder = MakeCounterModeCipher(first, firstKey, firstIV);
    m_decoder = MakeCounterModeCipher(second, secondKey, secondIV);
    return IsSetUp();
}

// Works in place and does nothing while no cipher is set. The keystream runs on between calls, so
// two calls of 5 bytes equal one of 10.
void ServerCiphers::Encipher(std::span<uint8_t> data)
{
    if (m_encoder && !data.empty())
        m_encoder->ProcessData(data.data(), data.data(), data.size());
}

void ServerCiphers::Decipher(std::span<uint8_t> data)
{
    if (m_decoder && !data.empty())
        m_decoder->ProcessData(data.data(), data.data(), data.size());
}
} // namespace testpeer
