#pragma once
// Keys and per-file blocks that the server sends for a pack's entries of types 4 and 5, and their decoder.
#include "platform/Types.h"

#include <array>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class CLZObject;

class CPackHybridCrypt
{
public:
    static constexpr size_t KEY_RECORD_SIZE = 36;

    struct SKeyRecord
    {
        std::array<BYTE, 16> key{};
        std::array<BYTE, 16> iv{};
    };

    CPackHybridCrypt() = default;
    ~CPackHybridCrypt() = default;
    CPackHybridCrypt(const CPackHybridCrypt&) = delete;
    CPackHybridCrypt& operator=(const CPackHybridCrypt&) = delete;

    // A key table (count, then 36-byte records) at the start of bytes; the bytes it took (4 + 36 x count), or 0
    // when it does not fit, leaving the table as it was.
    size_t ReadKeys(std::span<const BYTE> bytes);
    // One supplementary record from its file hash on (hash, length byte, bytes); the bytes it took, or 0 when the
    // record does not fit.
    size_t ReadSDBData(std::span<const BYTE> bytes);

    // Deciphers a stored entry into the object's buffer; false when the name's extension has no key.
    bool Decrypt(const char* c_szFileName, const BYTE* c_pbStored, DWORD dwSize, CLZObject& rObject) const;
    // The same transform from in to out (counter mode enciphers and deciphers alike); out holds in.size() bytes.
    bool Crypt(const char* c_szFileName, std::span<const BYTE> in, BYTE* pbOut) const;
    // The block sent for this file; false when there is none or it is empty.
    bool GetSDBData(const char* c_szFileName, const BYTE** ppbData, DWORD* pdwSize) const;

    // Writers: the tables as a server holds them.
    void SetKey(DWORD dwExtensionHash, const SKeyRecord& c_rRecord) { m_keys[dwExtensionHash] = c_rRecord; }
    void SetSDBData(DWORD dwFileHash, std::span<const BYTE> data)
    {
        m_sdb[dwFileHash].assign(data.begin(), data.end());
    }
    size_t GetKeyCount() const { return m_keys.size(); }

    // Cipher number (0-2 through the chosen table), key and initial vector of one file.
    bool __GetKeyAndIV(const char* c_szFileName, int* piCipher, BYTE* pbKey, BYTE* pbIV) const;

    // The lower-cased extension after the last '.' that no '/' follows, "" when there is none.
    static std::string GetLowerExtension(std::string_view lowerName);

private:
    std::unordered_map<DWORD, SKeyRecord> m_keys;
    std::unordered_map<DWORD, std::vector<BYTE>> m_sdb;
};
