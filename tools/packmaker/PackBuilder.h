#pragma once
// Builds a pack (".vix" index and ".vpk" data) with entries of any storage type, and the server's key and
// supplementary blocks for its entries of types 4 and 5. Keys and tables come from the client's values module.
#include "foundation/pack/PackHybridCrypt.h"
#include "foundation/pack/PackIndex.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packmaker
{
using TPackKey = std::array<BYTE, 32>;

class CPackBuilder
{
public:
    CPackBuilder();

    // The completed key that type-3 entries are enciphered under (a random one is made when none is set).
    void SetPackKey(const TPackKey& c_rKey) { m_packKey = c_rKey; }
    const std::optional<TPackKey>& GetPackKey() const { return m_packKey; }
    // Key and initial vector of one extension (lower case, no dot) for types 4 and 5 (random when not set).
    void SetHybridKey(std::string_view extension, const CPackHybridCrypt::SKeyRecord& c_rRecord);
    // How many trailing bytes of a type-5 file the server sends instead of the pack (1-255).
    bool SetSDBTail(size_t bytes);
    void SetIndexCompressed(bool bCompressed) { m_bIndexCompressed = bCompressed; }

    // Adds a file under its normalised name; false with a reason when it cannot be stored that way.
    bool AddFile(std::string_view name, std::span<const BYTE> data, BYTE byType, std::string* pError);
    // A free entry of that reserved size.
    void AddFreeEntry(DWORD dwReservedSize);
    // An entry exactly as given (tests of broken packs); its position is set to where the bytes land.
    void AddRawEntry(const SPackIndexEntry& c_rEntry, std::span<const BYTE> stored);

    std::vector<BYTE> BuildIndex() const;
    const std::vector<BYTE>& GetData() const { return m_data; }
    // Writes "<base>.vix" and "<base>.vpk".
    bool Write(const std::string& basePath, std::string* pError) const;

    // The server's blocks for this pack; packFileName is the pack's name after its last separator, as registered.
    std::vector<BYTE> BuildKeyBlock(std::string_view packFileName) const;
    std::vector<BYTE> BuildSDBBlock(std::string_view packFileName) const;
    bool HasHybridEntries() const { return m_bHasHybrid; }

private:
    struct SSDBRecord
    {
        DWORD dwFileHash;
        std::vector<BYTE> bytes;
    };

    void EnsureHybridKey(std::string_view lowerName);

    std::vector<SPackIndexEntry> m_entries;
    std::vector<BYTE> m_data;
    std::optional<TPackKey> m_packKey;
    std::vector<std::pair<std::string, CPackHybridCrypt::SKeyRecord>> m_hybridKeys;
    CPackHybridCrypt m_hybridCrypt;
    std::vector<SSDBRecord> m_sdb;
    size_t m_sdbTail = 16;
    bool m_bIndexCompressed = true;
    bool m_bHasHybrid = false;
};

// The key the login server sends before the value v completes it (the completion is its own inverse).
TPackKey MaskPackKey(const TPackKey& c_rKey, DWORD dwValue);
// One compressed object block of the data, enciphered when a key is given.
std::vector<BYTE> EncodePackBlock(std::span<const BYTE> data, const DWORD* c_pdwKey);
} // namespace packmaker
