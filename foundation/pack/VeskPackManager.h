#pragma once
// Every file the client reads comes through here: from the registered packs or from disk under the data root,
// whichever the search mode asks first.
#include "foundation/base/Singleton.h"
#include "foundation/file/MappedFile.h"
#include "foundation/pack/PackKeyBlocks.h"
#include "foundation/pack/VeskFileDict.h"
#include "foundation/pack/VeskPack.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

class CVeskPackManager : public CSingleton<CVeskPackManager>
{
public:
    using TPackMap = std::map<std::string, std::unique_ptr<CVeskPack>, std::less<>>;

    CVeskPackManager();
    ~CVeskPackManager() override;

    // Opens "<name>.vix"/".vpk" under the data root once; a second call with the name is true at once. The name must
    // be relative, without "..", a leading separator or ':'. c_pbKey: null, or the 32-byte pack key.
    bool RegisterPack(const char* c_szName, const char* c_szMountFolder, const BYTE* c_pbKey = nullptr);
    bool RegisterRootPack(const char* c_szName);
    void SetSearchMode(bool bPackFirst) { m_bTryRelativePath = !bPackFirst; }
    bool GetSearchMode() const { return !m_bTryRelativePath; }

    // The folder that disk look-ups and pack names resolve under; "" is the current folder.
    void SetDataRoot(std::string dataRoot) { m_strDataRoot = std::move(dataRoot); }
    const std::string& GetDataRoot() const { return m_strDataRoot; }

    bool Get(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData);
    bool GetFromFile(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData);
    bool GetFromPack(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData);
    bool IsExist(const char* c_szFileName);
    bool IsExistInPack(const char* c_szFileName);
    // The data file of the pack that holds the file ("pack/<name>.vpk"); empty when no pack does.
    std::string FindPackDataFileName(const char* c_szFileName);

    // Lower-cases A-Z and turns '\' into '/'; the number of separators.
    static int ConvertFileName(const char* c_szFileName, std::string& rstrFileName);

    bool UnmaskPackKeys(DWORD dwValue);
    size_t RetrieveHybridCryptPackKeys(std::span<const BYTE> block);
    void RetrieveHybridCryptPackSDB(std::span<const BYTE> block);

    // Why a root-pack name (one without a separator) is found nowhere, for the error line of the caller that needed
    // it, since a lookup that finds nothing tells nothing: the root pack's index does not list it, nor is it in the
    // client folder; an index whose count leaves records unread says so. Empty while no root pack is open or its
    // index could not be read (told when it was opened), and when the lookup told it (below).
    std::string DescribeMissingRootFile(const char* c_szFileName) const;
    // Why a file is found nowhere when an open pack's index holds it past the count in its header: the pack, its
    // index and that count. Empty for any other file. Get and IsExist tell it once a name, on the terminal.
    std::string DescribeUnlistedFile(const char* c_szFileName) const;

    const TPackMap& GetPackMap() const { return m_packMap; }
    CVeskPack* FindPack(const char* c_szName);

    // A disk name made safe: separators unified, drive and leading separators dropped, under the data root;
    // false for a name with a ".." component.
    bool MakeDiskPath(const char* c_szFileName, std::string* pstrPath) const;

private:
    bool IsFileOnDisk(const char* c_szFileName) const;
    // The pack that holds the name past its index's count, null when none does.
    const CVeskPack* FindUnlistingPack(const char* c_szFileName) const;
    void TellUnlistedFile(const char* c_szFileName);
    void NoteShortIndex(const CVeskPack& c_rkPack);
    std::string UnderDataRoot(std::string_view relative) const;
    SHybridCryptTarget FindHybridCryptTarget(DWORD dwPackHash);

    bool m_bTryRelativePath = true; // disk first
    std::string m_strDataRoot;
    CVeskFileDict m_fileDict; // before the packs: they unfile themselves from it when destroyed
    CVeskPack m_rootPack;
    bool m_bRootPackOpen = false;
    TPackMap m_packMap;
    std::atomic<bool> m_isAnyIndexShort = false; // a pack's index holds records past its count
    std::mutex m_toldLock;
    std::set<std::string, std::less<>> m_toldUnlisted;
    // Held only around a pack read in GetFromPack. Nothing under it comes back here (the pack, its ciphers, the
    // released file contents and the error log reach no manager), so it need not be recursive.
    std::mutex m_lock;
};
