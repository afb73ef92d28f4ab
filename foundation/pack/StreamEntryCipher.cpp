/*
 * Derives a 32-byte key from an entry's name and runs the head of the entry through Panama with
 * it. MakePackEntryKey comes first, and its result goes to CryptPackStreamEntry along with the
 * pack key. The name is hashed exactly as given, so writer and reader must spell it the same way.
 */
#include "foundation/pack/StreamEntryCipher.h"

#include "foundation/base/Crc32.h"
#include "foundation/settings/PackValues.h"

#include <cryptopp/panama.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/whrlpool.h>

#include <algorithm>
#include <cstring>

namespace
{
// The digest objects are made once and reused.
struct SEntryDigests
{
    CryptoPP::Whirlpool whirlpool;
    CryptoPP::Tiger tiger;
    CryptoPP::SHA1 sha1;
    CryptoPP::RIPEMD128 ripemd128;

    CryptoPP::HashTransformation& Get(int iDigest)
    {
        switch (iDigest)
        {
        case packvalues::DIGEST_WHIRLPOOL:
            return whirlpool;
        case packvalues::DIGEST_TIGER:
            return tiger;
        case packvalues::DIGEST_SHA1:
            return sha1;
        default:
            return ripemd128;
        }
    }
};

// The first 16 bytes of the digest of the name.
void DigestHalf(int iDigest, std::string_view name, BYTE* pbOut)
{
    // A digest object holds running state, so each thread has its own set. CalculateDigest leaves
    // the object ready for the next name.
    static thread_local SEntryDigests s_digests;
    CryptoPP::HashTransformation& hash = s_digests.Get(iDigest);
    // Whirlpool's 64 bytes are the longest of the four digests and RIPEMD-128's 16 the shortest,
    // so any of them fits and fills the half.
    BYTE digest[CryptoPP::Whirlpool::DIGESTSIZE];
    hash.CalculateDigest(digest, reinterpret_cast<const BYTE*>(name.data()), name.size());
    std::memcpy(pbOut, digest, 16);
}
} // namespace

bool MakePackEntryKey(std::string_view name, BYTE* pbKey, size_t keyLength)
{
    if (keyLength != PACK_STREAM_KEY_SIZE)
        return false;
    const DWORD dwCrc = GetCRC32(name);
    DigestHalf(packvalues::GetEntryDigestTable(0)[dwCrc & 3], name, pbKey);
    // The second digest is picked by the first byte of the half just written, so the order
    // matters: 0x4E & 3 takes entry 2 of table 1.
    DigestHalf(packvalues::GetEntryDigestTable(1)[pbKey[0] & 3], name, pbKey + 16);
    return true;
}

void CryptPackStreamEntry(std::span<const BYTE, PACK_STREAM_KEY_SIZE> entryKey,
                          std::span<const BYTE, PACK_STREAM_KEY_SIZE> packKey, std::span<const BYTE> in, BYTE* pbOut)
{
    CryptoPP::PanamaCipher<CryptoPP::LittleEndian>::Decryption panama;
    panama.SetKeyWithIV(entryKey.data(), entryKey.size(), packKey.data(), packKey.size());
    // An entry of 5,000 bytes has 2,048 ciphered and 2,952 copied.
    const size_t ciphered = std::min(in.size(), PACK_STREAM_CIPHERED_BYTES);
    if (ciphered)
        panama.ProcessData(pbOut, in.data(), ciphered);
    if (in.size() > ciphered)
        std::memcpy(pbOut + ciphered, in.data() + ciphered, in.size() - ciphered);
}
