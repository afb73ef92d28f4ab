/*
 * Turns a file name into a cipher, key and counter, and runs stored bytes through them. ReadKeys
 * and ReadSDBData fill two maps keyed by 32-bit FNV hashes, the first by extension and the second
 * by whole file name. Crypt and Decrypt both go through __GetKeyAndIV, so they fail until a key
 * for the extension has been filed. The supplementary blocks are only stored and handed back here;
 * they take no part in the deciphering.
 */
#include "foundation/pack/PackHybridCrypt.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/ByteReader.h"
#include "foundation/pack/Fnv0.h"
#include "foundation/settings/PackValues.h"

#include <cryptopp/camellia.h>
#include <cryptopp/modes.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>

#include <cstring>

namespace
{
std::string ToLowerAscii(const char* c_szText)
{
    std::string lower(c_szText);
    StringToLower(lower);
    return lower;
}

template <typename TBlockCipher>
void RunCounterMode(const BYTE* c_pbKey, const BYTE* c_pbCounter, std::span<const BYTE> in, BYTE* pbOut)
{
    // The cipher object is new on each call, so the key stream restarts at the given counter and
    // an entry has to be passed whole, not in pieces.
    typename CryptoPP::CTR_Mode<TBlockCipher>::Decryption cipher;
    cipher.SetKeyWithIV(c_pbKey, 16, c_pbCounter, TBlockCipher::BLOCKSIZE);
    if (!in.empty())
        cipher.ProcessData(pbOut, in.data(), in.size());
}
// Camellia and Twofish count over the whole 16-byte vector, XTEA over its first 8 bytes.
bool RunCipher(int iCipher, const BYTE* c_pbKey, const BYTE* c_pbIV, std::span<const BYTE> in, BYTE* pbOut)
{
    switch (iCipher)
    {
    case packvalues::HYBRID_CAMELLIA:
        RunCounterMode<CryptoPP::Camellia>(c_pbKey, c_pbIV, in, pbOut);
        return true;
    case packvalues::HYBRID_TWOFISH:
        RunCounterMode<CryptoPP::Twofish>(c_pbKey, c_pbIV, in, pbOut);
        return true;
    case packvalues::HYBRID_XTEA:
        RunCounterMode<CryptoPP::XTEA>(c_pbKey, c_pbIV, in, pbOut);
        return true;
    default:
        return false;
    }
}
} // namespace

size_t CPackHybridCrypt::ReadKeys(std::span<const BYTE> bytes)
{
    CPackByteReader reader(bytes);
    DWORD dwCount = 0;
    // The product is taken in 64 bits: a count of 0x40000000 times 36 would wrap to 0 in 32 bits
    // and pass the check.
    if (!reader.ReadDword(&dwCount) || uint64_t(dwCount) * KEY_RECORD_SIZE > reader.Left())
    {
        TraceError("CPackHybridCrypt::ReadKeys - a table of %u keys does not fit in %zu bytes", dwCount, bytes.size());
        return 0;
    }
    // A table that fits replaces the old one instead of merging with it. A count of 0 empties the
    // map and still returns 4.
    m_keys.clear();
    for (DWORD i = 0; i < dwCount; ++i)
    {
        const BYTE* p = reader.Current();
        SKeyRecord record;
        std::memcpy(record.key.data(), p + 4, 16);
        std::memcpy(record.iv.data(), p + 20, 16);
        // A record is the extension hash at 0, the key at 4 and the vector at 20. If a hash occurs
        // twice, the later record wins.
        m_keys[LoadLE32(p)] = record;
        reader.Skip(KEY_RECORD_SIZE);
    }
    return reader.Position();
}

size_t CPackHybridCrypt::ReadSDBData(std::span<const BYTE> bytes)
{
    CPackByteReader reader(bytes);
    DWORD dwFileHash = 0;
    BYTE byLength = 0;
    if (!reader.ReadDword(&dwFileHash) || !reader.ReadByte(&byLength) || reader.Left() < byLength)
        return 0;
    // A second record for the same file replaces the first. A length of 0 is stored as an empty
    // block, which GetSDBData reports as none.
    m_sdb[dwFileHash].assign(reader.Current(), reader.Current() + byLength);
    return 5 + size_t(byLength);
}

std::string CPackHybridCrypt::GetLowerExtension(std::string_view lowerName)
{
    // The scan runs from the last character down to index 1, so a dot at index 0 does not count:
    // ".txt" gives "", "a/b.gr2" gives "gr2".
    for (size_t i = lowerName.size(); i-- > 1;)
    {
        if (lowerName[i] == '/')
            break;
        if (lowerName[i] == '.')
            return std::string(lowerName.substr(i + 1));
    }
    return {};
}

bool CPackHybridCrypt::__GetKeyAndIV(const char* c_szFileName, int* piCipher, BYTE* pbKey, BYTE* pbIV) const
{
    const std::string lower = ToLowerAscii(c_szFileName);
    const auto it = m_keys.find(GetFnv0Hash(GetLowerExtension(lower)));
    if (it == m_keys.end())
        return false;

    // The CRC covers the whole lowered name, so files sharing an extension's record still get
    // their own key and vector. It also picks the cipher: a CRC of 11 takes table entry 2.
    const DWORD dwCrc = GetCRC32(lower);
    *piCipher = packvalues::GetHybridCipherTable()[dwCrc % 3];
    for (size_t i = 0; i < 16; i += 4)
    {
        StoreLE32(pbKey + i, LoadLE32(it->second.key.data() + i) ^ dwCrc);
        StoreLE32(pbIV + i, LoadLE32(it->second.iv.data() + i) ^ dwCrc);
    }
    return true;
}

bool CPackHybridCrypt::Crypt(const char* c_szFileName, std::span<const BYTE> in, BYTE* pbOut) const
{
    int iCipher = 0;
    BYTE key[16];
    BYTE iv[16];
    return __GetKeyAndIV(c_szFileName, &iCipher, key, iv) && RunCipher(iCipher, key, iv, in, pbOut);
}

bool CPackHybridCrypt::Decrypt(const char* c_szFileName, const BYTE* c_pbStored, DWORD dwSize, CLZObject& rObject) const
{
    int iCipher = 0;
    BYTE key[16];
    BYTE iv[16];
    if (!__GetKeyAndIV(c_szFileName, &iCipher, key, iv))
        return false;
    // The buffer is allocated only after a key was found, so a name without one leaves the object
    // untouched.
    rObject.AllocBuffer(dwSize);
    return RunCipher(iCipher, key, iv, {c_pbStored, dwSize}, rObject.GetBuffer());
}

bool CPackHybridCrypt::GetSDBData(const char* c_szFileName, const BYTE** ppbData, DWORD* pdwSize) const
{
    // The pointer handed out leads into the map's own vector and holds only until that file's
    // block is replaced or this object is destroyed.
    const auto it = m_sdb.find(GetFnv0Hash(ToLowerAscii(c_szFileName)));
    if (it == m_sdb.end() || it->second.empty())
        return false;
    *ppbData = it->second.data();
    *pdwSize = DWORD(it->second.size());
    return true;
}
