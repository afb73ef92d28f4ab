#pragma once
// One opened pack: the ".vix" index and the ".vpk" data file of one base name. Delivers an entry's bytes decoded by
// its storage type into a caller's CMappedFile.
#include "foundation/file/MappedFile.h"
#include "foundation/pack/PackHybridCrypt.h"
#include "foundation/pack/PackIndex.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CVeskFileDict;

class CVeskPack
{
public:
    using TIndexMap = std::unordered_map<DWORD, SPackIndexEntry*>;

    static constexpr size_t PACK_KEY_SIZE = 32;
    static constexpr size_t MAX_PACK_NAME = 255;
    static constexpr size_t MAX_LOOKUP_NAME = 260;
    static constexpr int FREE_INDEX_LIST_COUNT = 513;
    static constexpr DWORD FREE_INDEX_BLOCK_SIZE = 32768;

    CVeskPack();
    virtual ~CVeskPack();
    CVeskPack(const CVeskPack&) = delete;
    CVeskPack& operator=(const CVeskPack&) = delete;

    // Opens base name + ".vix" and ".vpk". pbKey: null, or the 32-byte pack key (its entries then take names over in
    // the dictionary). False only when a file is missing; a broken index is logged and leaves the pack empty.
    bool Create(CVeskFileDict& rkFileDict, const char* c_szPackName, const char* c_szMountFolder, bool bReadOnly = true,
                const BYTE* c_pbKey = nullptr);
    void Destroy();

    // The entry of the name's CRC; the name itself is not compared.
    SPackIndexEntry* FindIndex(const char* c_szFileName) const;
    bool IsExist(const char* c_szFileName) const;
    bool Get(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData);
    bool Get2(CMappedFile& rMappedFile, const char* c_szFileName, const SPackIndexEntry* c_pIndex, const void** pData);

    const TIndexMap& GetIndexMap() const { return m_indexMap; }
    CPackHybridCrypt* GetHybridCrypt() { return m_pHybridCrypt.get(); }
    // Completes a 32-byte pack key once; false without one.
    bool UnmaskKey(DWORD dwValue);

    const std::string& GetPackName() const { return m_strPackName; }
    // "<name>.vpk", as the pack's error lines name it.
    const std::string& GetDataFileName() const { return m_strDataFileName; }
    // The name after its last separator, as the server's key blocks name the pack.
    std::string GetPackFileName() const;
    const std::string& GetMountFolder() const { return m_strMountFolder; }
    bool IsIndexCompressed() const { return m_bIsCompressed; }
    int32_t GetIndexCount() const { return m_indexCount; }
    const std::string& GetIndexFileName() const { return m_strIndexFileName; }
    // Whether the index was read; a broken one was told when the pack was opened.
    bool IsIndexRead() const { return m_bIndexRead; }
    size_t GetUnlistedIndexRecords() const { return m_unlistedIndexRecords; }
    // Whether one of those records holds the name (normalised): the file is there, but the count hides it.
    bool IsUnlisted(std::string_view normalisedName) const;
    size_t GetFreeIndexCount() const;

    static int __GetFreeBlockIndex(DWORD dwSize);

private:
    bool __OpenIndexFile();
    bool __OpenDataFile();
    bool __BuildIndex(CVeskFileDict& rkFileDict, bool bOverwrite);
    bool __WriteIndex();
    void __PushFreeIndex(SPackIndexEntry* pIndex);
    bool __DecryptStreamEntry(const char* c_szFileName, const SPackIndexEntry* c_pIndex, const BYTE* c_pbStored,
                              DWORD dwSize, CLZObject& rObject);
    static void __MakeEntryKey(const char* c_szFileName, BYTE* pbKey, size_t keyLength);
    // The entry's stored bytes inside the mapped data file; false when they lie outside it.
    bool __GetStoredBytes(const SPackIndexEntry& c_rIndex, std::span<const BYTE>* pStored) const;
    // An entry that cannot be read. The log keeps only the lines the format defines (none for a cut entry or a
    // checksum that does not match), each time; the pack's first is told on the terminal with what the log leaves
    // out: the reason and the data file.
    std::string __UnreadableLine(const char* c_szFileName, const std::string& c_rstrReason) const;
    void __ReportUnreadable(const std::string& c_rstrLogged, std::initializer_list<std::string> told);

    bool m_bReadOnly = true;
    bool m_bIsCompressed = false;
    bool m_bIndexRead = false;
    int32_t m_indexCount = 0;
    size_t m_unlistedIndexRecords = 0;
    std::vector<std::string> m_unlistedNames;
    std::vector<SPackIndexEntry> m_indexes;

    std::string m_strPackName;
    std::string m_strIndexFileName;
    std::string m_strDataFileName;
    std::string m_strMountFolder;

    CVeskFileDict* m_pFileDict = nullptr; // where the entries are filed
    TIndexMap m_indexMap;
    std::unordered_map<const SPackIndexEntry*, std::array<BYTE, 32>> m_entryKeys; // derived once per entry
    std::array<std::vector<SPackIndexEntry*>, FREE_INDEX_LIST_COUNT> m_freeIndexLists;

    std::vector<BYTE> m_key; // empty or 32 bytes
    bool m_bKeyCompleted = false;
    bool m_isUnreadableTold = false;

    CMappedFile m_dataFile; // the whole data file, mapped once; entries are shown from it
    const BYTE* m_pbData = nullptr;
    DWORD m_dwDataSize = 0;

    std::unique_ptr<CPackHybridCrypt> m_pHybridCrypt;
};
