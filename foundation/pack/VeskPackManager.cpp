/*
 * Finds a file by name on disk under the data root or in the registered packs, in the order the
 * search mode sets. Names are normalised for pack lookups: one without a separator is looked up in
 * the root pack alone, one with a separator through the dictionary that the packs share. Paths are
 * built when a pack is registered, so the data root must be set before that. Pack reads run under
 * m_lock, but registering changes the same dictionary without it and must not overlap with
 * lookups. A lookup that fails everywhere also checks whether a pack index holds the file past its
 * count.
 */
#include "foundation/pack/VeskPackManager.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/Fnv0.h"
#include "foundation/pack/LookupName.h"
#include "foundation/pack/PackKeyBlocks.h"
#include "platform/File.h"

#include <algorithm>
#include <filesystem>

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Whether one of the '/'- or '\'-separated parts of the name is "..".
bool HasParentComponent(std::string_view name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The words for an index whose count leaves records unread.
std::string ShortCountText(const CVeskPack& c_rkPack)
{
    const int32_t count = c_rkPack.GetIndexCount();
    return "it lists " + std::to_string(count) + (count == 1 ? " entry" : " entries") + " and holds " +
           std::to_string(size_t(count) + c_rkPack.GetUnlistedIndexRecords()) + ": the count in its header is short";
}

// A pack name as start-up or the account server gives it: relative, inside the client folder.
bool IsSafePackName(std::string_view name)
{
    return !name.empty() && name.size() <= CVeskPack::MAX_PACK_NAME && !IsSeparator(name.front()) &&
           name.find(':') == std::string_view::npos && !HasParentComponent(name);
}
} // namespace

CVeskPackManager::CVeskPackManager() = default;

CVeskPackManager::~CVeskPackManager()
{
    // The dictionary goes first so the packs need not unfile their entries one by one.
    m_fileDict.Clear();
    m_packMap.clear();
    m_rootPack.Destroy();
}

// With the root "data", "pack/ui" becomes "data/pack/ui"; a root that already ends in a separator
// gets no second one.
std::string CVeskPackManager::UnderDataRoot(std::string_view relative) const
{
    if (m_strDataRoot.empty())
        return std::string(relative);
    std::string path = m_strDataRoot;
    if (!IsSeparator(path.back()))
        path += '/';
    path += relative;
    return path;
}

bool CVeskPackManager::RegisterPack(const char* c_szName, const char* c_szMountFolder, const BYTE* c_pbKey)
{
    // The match is on the exact spelling, and the mount folder and key of a repeated call are
    // ignored.
    if (m_packMap.contains(std::string_view(c_szName)))
        return true;
    if (!IsSafePackName(c_szName))
    {
        TraceError("CVeskPackManager::RegisterPack - refused pack name %s", c_szName);
        return false;
    }

    auto pPack = std::make_unique<CVeskPack>();
    const std::string path = UnderDataRoot(c_szName);
    // A pack that fails here is not put in the map, so a later call tries again. One with a broken
    // index does count as created and stays registered, though empty.
    if (!pPack->Create(m_fileDict, path.c_str(), c_szMountFolder, true, c_pbKey))
        return false;
    NoteShortIndex(*pPack);
    m_packMap.emplace(c_szName, std::move(pPack));
    return true;
}

bool CVeskPackManager::RegisterRootPack(const char* c_szName)
{
    if (!IsSafePackName(c_szName))
    {
        TraceError("CVeskPackManager::RegisterRootPack - refused pack name %s", c_szName);
        return false;
    }
    const std::string path = UnderDataRoot(c_szName);
    // Opened without a key. Its entries are filed in the shared dictionary too, which is how root
    // files with a folder in their name are found.
    m_bRootPackOpen = m_rootPack.Create(m_fileDict, path.c_str(), "");
    if (!m_bRootPackOpen)
    {
        // Nothing starts without it: the terminal hears which, as of a root pack cut short.
        TraceTerminalError("%s: Pack file does not exist", c_szName);
        return false;
    }
    NoteShortIndex(m_rootPack);
    return true;
}

// The flag is only ever raised. While it is false, FindUnlistingPack can answer a failed lookup
// without scanning the packs.
void CVeskPackManager::NoteShortIndex(const CVeskPack& c_rkPack)
{
    if (c_rkPack.GetUnlistedIndexRecords() > 0)
        m_isAnyIndexShort = true;
}

CVeskPack* CVeskPackManager::FindPack(const char* c_szName)
{
    const auto it = m_packMap.find(std::string_view(c_szName));
    return it == m_packMap.end() ? nullptr : it->second.get();
}

// Does not look the file up itself: the caller must already know that it was found nowhere. A file
// that some index holds past its count gives an empty text here, since DescribeUnlistedFile has
// the words for that case.
std::string CVeskPackManager::DescribeMissingRootFile(const char* c_szFileName) const
{
    if (!m_bRootPackOpen || !m_rootPack.IsIndexRead() || FindUnlistingPack(c_szFileName))
        return {};
    std::string text = std::string(c_szFileName) + " is in neither the root pack " + m_rootPack.GetPackName() +
                       " nor the client folder: the index " + m_rootPack.GetIndexFileName() + " does not list it";
    if (m_rootPack.GetUnlistedIndexRecords() > 0)
        text += " (" + ShortCountText(m_rootPack) + ")";
    return text;
}

const CVeskPack* CVeskPackManager::FindUnlistingPack(const char* c_szFileName) const
{
    if (!m_isAnyIndexShort)
        return nullptr;
    std::string name;
    // Follows the split in GetFromPack: without a separator only the root pack could have served
    // the name. Otherwise the packs are asked in the order of their registered names, and the root
    // pack last.
    if (ConvertFileName(c_szFileName, name) == 0)
        return m_bRootPackOpen && m_rootPack.IsUnlisted(name) ? &m_rootPack : nullptr;
    for (const auto& [c_rName, c_rpPack] : m_packMap)
        if (c_rpPack->IsUnlisted(name))
            return c_rpPack.get();
    // The root pack serves names with a folder as well, through the same dictionary.
    return m_bRootPackOpen && m_rootPack.IsUnlisted(name) ? &m_rootPack : nullptr;
}

std::string CVeskPackManager::DescribeUnlistedFile(const char* c_szFileName) const
{
    const CVeskPack* c_pkPack = FindUnlistingPack(c_szFileName);
    if (!c_pkPack)
        return {};
    return WithForwardSlashes(c_szFileName) + " is not found: the index " + c_pkPack->GetIndexFileName() +
           " of the pack " + c_pkPack->GetPackName() + " holds it past its count (" + ShortCountText(*c_pkPack) + ")";
}

// A lookup that finds nothing tells nothing of its own, and its caller cannot know that the file is there, hidden
// by a count that is short: the terminal hears of it once for each name.
void CVeskPackManager::TellUnlistedFile(const char* c_szFileName)
{
    const std::string text = DescribeUnlistedFile(c_szFileName);
    if (text.empty())
        return;
    std::string name;
    // The normalised name is remembered, so "UI\a.tga" and "ui/a.tga" are told once between them.
    ConvertFileName(c_szFileName, name);
    {
        const std::lock_guard lock(m_toldLock);
        // insert reports false for a name already in the set. The lock ends with this block,
        // before the message is written.
        if (!m_toldUnlisted.insert(std::move(name)).second)
            return;
    }
    TraceTerminalError("%s", text.c_str());
}

// "UI\Icons\a.TGA" becomes "ui/icons/a.tga" and returns 2. Callers use a result of 0 to recognise
// a root-pack name.
int CVeskPackManager::ConvertFileName(const char* c_szFileName, std::string& rstrFileName)
{
    NormalizePath(c_szFileName, &rstrFileName);
    return int(std::count(rstrFileName.begin(), rstrFileName.end(), '/'));
}

bool CVeskPackManager::Get(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData)
{
    const bool isFound =
        m_bTryRelativePath
            ? GetFromFile(rMappedFile, c_szFileName, pData) || GetFromPack(rMappedFile, c_szFileName, pData)
            : GetFromPack(rMappedFile, c_szFileName, pData) || GetFromFile(rMappedFile, c_szFileName, pData);
    if (!isFound)
        TellUnlistedFile(c_szFileName);
    return isFound;
}

bool CVeskPackManager::MakeDiskPath(const char* c_szFileName, std::string* pstrPath) const
{
    std::string_view name(c_szFileName);
    // Names rooted at the old drive folder live under the data root too.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        name.remove_prefix(2);
    while (!name.empty() && IsSeparator(name.front()))
        name.remove_prefix(1);
    if (name.empty() || HasParentComponent(name))
        return false;
    *pstrPath = UnderDataRoot(name);
    return true;
}

bool CVeskPackManager::GetFromFile(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData)
{
    std::string path;
    if (!MakeDiskPath(c_szFileName, &path))
        return false;
    return rMappedFile.Create(path.c_str(), pData, 0, 0);
}

bool CVeskPackManager::GetFromPack(CMappedFile& rMappedFile, const char* c_szFileName, const void** pData)
{
    static_assert(SLookupName::MAX_LENGTH == CVeskPack::MAX_LOOKUP_NAME);
    // ConvertFileName on the stack; a longer name is in no pack.
    SLookupName name;
    if (!MakeLookupName(c_szFileName, &name))
        return false;

    // Covers the whole read, because Get2 changes the pack's key cache and its told flag. The name
    // is prepared before the lock is taken.
    const std::lock_guard lock(m_lock);
    // A root pack that is not open has an empty map, so the name is simply not found.
    if (!name.bSeparator)
        return m_rootPack.Get(rMappedFile, name.sz, pData);
    const CVeskFileDict::SItem* pItem = m_fileDict.GetItem(name.crc, name.sz, name.length);
    return pItem && pItem->pkPack->Get2(rMappedFile, name.sz, pItem->pkInfo, pData);
}

bool CVeskPackManager::IsFileOnDisk(const char* c_szFileName) const
{
    std::string path;
    if (!MakeDiskPath(c_szFileName, &path))
        return false;
    std::error_code ec;
    // The error_code overload returns false where the other would throw, so an unreadable path
    // counts as missing.
    return std::filesystem::exists(platform::ResolvePath(path), ec);
}

bool CVeskPackManager::IsExist(const char* c_szFileName)
{
    const bool isFound = m_bTryRelativePath ? IsFileOnDisk(c_szFileName) || IsExistInPack(c_szFileName)
                                            : IsExistInPack(c_szFileName) || IsFileOnDisk(c_szFileName);
    if (!isFound)
        TellUnlistedFile(c_szFileName);
    return isFound;
}

// Splits names as GetFromPack does but reads no data, so true does not promise that the entry can
// be decoded.
bool CVeskPackManager::IsExistInPack(const char* c_szFileName)
{
    std::string name;
    if (ConvertFileName(c_szFileName, name) == 0)
        return m_rootPack.IsExist(name.c_str());
    const CVeskFileDict::SItem* pItem = m_fileDict.GetItem(GetCRC32(name), name.c_str());
    return pItem && pItem->pkPack->IsExist(name.c_str());
}

// Asks the packs only. In disk-first mode Get may still serve the same name from a loose file.
std::string CVeskPackManager::FindPackDataFileName(const char* c_szFileName)
{
    std::string name;
    if (ConvertFileName(c_szFileName, name) == 0)
        return m_rootPack.IsExist(name.c_str()) ? m_rootPack.GetDataFileName() : std::string();
    const CVeskFileDict::SItem* pItem = m_fileDict.GetItem(GetCRC32(name), name.c_str());
    return pItem && pItem->pkPack->IsExist(name.c_str()) ? pItem->pkPack->GetDataFileName() : std::string();
}

// The results are ignored because packs without a key return false as a matter of course. Packs
// registered later need another call, which leaves completed keys alone. The root pack is left
// out, as it is opened without a key.
bool CVeskPackManager::UnmaskPackKeys(DWORD dwValue)
{
    for (auto& [name, pPack] : m_packMap)
        pPack->UnmaskKey(dwValue);
    return true;
}

// Matches the hash of the pack's name without its folder. If two packs in different folders share
// that name, the first in map order is taken; if none matches, the target is empty.
SHybridCryptTarget CVeskPackManager::FindHybridCryptTarget(DWORD dwPackHash)
{
    for (auto& [name, pPack] : m_packMap)
    {
        std::string packFileName = pPack->GetPackFileName();
        if (GetFnv0Hash(packFileName) == dwPackHash)
            return {pPack->GetHybridCrypt(), std::move(packFileName)};
    }
    return {};
}

// Hashes are resolved while the block is read, so the packs it names must be registered by then.
size_t CVeskPackManager::RetrieveHybridCryptPackKeys(std::span<const BYTE> block)
{
    return ReadHybridCryptKeyBlock(block, [this](DWORD dwPackHash) { return FindHybridCryptTarget(dwPackHash); });
}

// Fills the same CPackHybridCrypt objects from which Get2 takes the extra block of
// PACK_TYPE_HYBRID_SDB entries, so this must run before those entries are read.
void CVeskPackManager::RetrieveHybridCryptPackSDB(std::span<const BYTE> block)
{
    ReadHybridCryptSDBBlock(block, [this](DWORD dwPackHash) { return FindHybridCryptTarget(dwPackHash); });
}
