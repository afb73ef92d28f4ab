/*
 * Looks a file up by the checksum of its normalised name and has a creator make the resource on a
 * miss. m_resourceMap alone owns the resources; the other tables hold plain pointers or names. A
 * released resource waits in m_deletingMap until Update finds it due. A background request goes
 * from m_requestMap to m_workingMap and, once the loader thread hands back the data, its resource
 * sits in m_heldList with a reference for a while. At shut-down, Destroy comes before
 * __DestroyResourceMap.
 */
#include "graphics/resource/ResourceManager.h"

#include "foundation/base/Crc32.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/FileLoaderThread.h"

#include <algorithm>
#include <cstring>

namespace
{
// The clock wraps: compare by difference.
bool IsDue(DWORD dwNow, DWORD dwTime)
{
    // With dwTime 0x10 and dwNow 0xFFFFFFF0 the difference is -32, so not due, though dwNow is the
    // larger number; at dwNow 0x20 it is 16, so due. This holds while the two lie less than 2^31
    // ms apart.
    return int32_t(dwNow - dwTime) >= 0;
}

constexpr size_t c_uMaxExtensionLength = 8;
} // namespace

CResourceManager::~CResourceManager()
{
    __DestroyResourceMap();
}

void CResourceManager::RegisterResourceCreator(const char* c_szExtension, TResourceCreator creator)
{
    // The key is matched against the end of a normalised name, so it has to be lower case, without
    // the dot and at most 8 characters long to be found.
    m_creatorByExtension[c_szExtension] = std::move(creator);
}

void CResourceManager::RegisterResourceCreator(int iType, TResourceCreator creator)
{
    m_creatorByType[iType] = std::move(creator);
}

// "Tree/Oak.SPT" becomes "tree\oak.spt", so both spellings share one resource. The text lives in a
// member buffer that the next call overwrites: a caller that needs it longer has to copy it.
DWORD CResourceManager::GetResourceNameCRC(const char* c_szFileName, const char** pc_szNormalized)
{
    size_t i = 0;
    for (; c_szFileName[i] && i < c_uMaxNameLength; ++i)
    {
        char c = c_szFileName[i];
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        m_szNormalizedName[i] = c;
    }
    m_szNormalizedName[i] = '\0';
    if (pc_szNormalized)
        *pc_szNormalized = m_szNormalizedName.data();
    // i is the length without the closing NUL, so the checksum covers the characters alone.
    return GetCRC32(m_szNormalizedName.data(), i);
}

CResource* CResourceManager::GetResourcePointer(const char* c_szFileName)
{
    if (!c_szFileName || !*c_szFileName)
    {
        TraceError("CResourceManager::GetResourcePointer: filename error!");
        return nullptr;
    }
    return GetTypeResourcePointer(c_szFileName, -1);
}

CResource* CResourceManager::GetTypeResourcePointer(const char* c_szFileName, int iType)
{
    if (!c_szFileName || !*c_szFileName)
        return nullptr;
    // A longer name would be cut by the normalising, and two long names with the same first 259
    // bytes would then share one checksum and one resource.
    if (std::strlen(c_szFileName) > c_uMaxNameLength)
    {
        TraceError("CResourceManager::GetResourcePointer: filename error!");
        return nullptr;
    }
    const char* c_szNormalized = nullptr;
    const DWORD dwFileCRC = GetResourceNameCRC(c_szFileName, &c_szNormalized);
    // A resource already there is returned whatever iType says; the type matters only when one has
    // to be made.
    if (CResource* pResource = FindResourcePointer(dwFileCRC))
        return pResource;
    return CreateResource(dwFileCRC, c_szNormalized, iType);
}

CResource* CResourceManager::CreateResource(DWORD dwFileCRC, const char* c_szNormalized, int iType)
{
    const TResourceCreator* pCreator = nullptr;
    if (iType == -1)
    {
        if (const char* c_szDot = std::strrchr(c_szNormalized, '.'))
        {
            // The text after the last dot: "tree\oak.spt" gives "spt". A longer one is cut to 8
            // characters before the lookup, and a name without a dot finds no creator.
            const std::string stExtension(c_szDot + 1, std::min(std::strlen(c_szDot + 1), c_uMaxExtensionLength));
            const auto it = m_creatorByExtension.find(stExtension);
            if (it != m_creatorByExtension.end())
                pCreator = &it->second;
        }
    }
    else
    {
        const auto it = m_creatorByType.find(iType);
        if (it != m_creatorByType.end())
            pCreator = &it->second;
    }
    // The second test guards against an empty std::function, which would throw when called.
    std::unique_ptr<CResource> pResource = pCreator && *pCreator ? (*pCreator)(c_szNormalized) : nullptr;
    if (!pResource)
    {
        TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", c_szNormalized);
        return nullptr;
    }
    return InsertResourcePointer(dwFileCRC, std::move(pResource));
}

CResource* CResourceManager::FindResourcePointer(DWORD dwFileCRC)
{
    const auto it = m_resourceMap.find(dwFileCRC);
    return it == m_resourceMap.end() ? nullptr : it->second.get();
}

CResource* CResourceManager::InsertResourcePointer(DWORD dwFileCRC, std::unique_ptr<CResource> pResource)
{
    const auto it = m_resourceMap.find(dwFileCRC);
    if (it != m_resourceMap.end())
    {
        TraceError("CResource::InsertResourcePointer: %s is already registered\n", pResource->GetFileName());
        // The resource passed in is deleted on return, so the caller must go on with the returned
        // pointer and not with its own.
        return it->second.get();
    }
    CResource* pInserted = pResource.get();
    m_resourceMap.emplace(dwFileCRC, std::move(pResource));
    return pInserted;
}

bool CResourceManager::IsLoadedResource(DWORD dwFileCRC)
{
    const CResource* pResource = FindResourcePointer(dwFileCRC);
    // IsData is also true after a failed load, so a file that failed counts as loaded here and is
    // not requested in the background again.
    return pResource && pResource->IsData();
}

void CResourceManager::LoadStaticCache(const char* c_szFileName)
{
    CResource* pResource = GetResourcePointer(c_szFileName);
    if (!pResource)
    {
        TracenfWithLevel(1, "CResourceManager::LoadStaticCache %s - FAILED", c_szFileName);
        return;
    }
    const DWORD dwCacheCRC = GetCRC32(c_szFileName, std::strlen(c_szFileName));
    if (m_resourceCache.count(dwCacheCRC))
        return;
    // This reference loads the file and is given back in Destroy. The check above keeps it to one
    // for each spelling of the name, or the count would never return to 0.
    pResource->AddReference();
    m_resourceCache.emplace(dwCacheCRC, pResource);
}

void CResourceManager::ReserveDeletingResource(CResource* pResource)
{
    m_deletingMap.emplace(pResource, GetRunningMSec() + c_dwDeletingDelay);
}

void CResourceManager::ReserveBackgroundLoading(const std::set<std::string>& c_rkSet_stFileName)
{
    for (const std::string& c_rstFileName : c_rkSet_stFileName)
    {
        // Requests are keyed by the normalised name but keep the name as given; a second spelling
        // of the same file adds nothing.
        const DWORD dwFileCRC = GetResourceNameCRC(c_rstFileName.c_str());
        if (!IsLoadedResource(dwFileCRC))
            m_requestMap.emplace(dwFileCRC, c_rstFileName);
    }
}

void CResourceManager::Update()
{
    const DWORD dwNow = GetRunningMSec();
    int iDone = 0;
    // The table is ordered by pointer, not by time, so entries not yet due are stepped over and do
    // not count towards the limit. With 100 due at once, four frames take 30, 30, 30 and 10.
    for (auto it = m_deletingMap.begin(); it != m_deletingMap.end() && iDone < c_iMaxDeletionsPerFrame;)
    {
        if (!IsDue(dwNow, it->second))
        {
            ++it;
            continue;
        }
        CResource* pResource = it->first;
        // The entry goes before Clear runs, since Clear may add entries; inserting into a std::map
        // leaves the iterator valid. A resource referenced again in the meantime only loses its
        // entry.
        it = m_deletingMap.erase(it);
        // Emptying may release other resources, which join the table (not yet due).
        if (pResource->IsUnreferenced())
            pResource->Clear();
        ++iDone;
    }
    __UpdateBackgroundLoading();
}

void CResourceManager::__UpdateBackgroundLoading()
{
    CFileLoaderThread& rLoader = GetFileLoaderThread();
    for (const auto& [dwFileCRC, stFileName] : m_requestMap)
    {
        // A file still in flight is not asked for twice.
        if (IsLoadedResource(dwFileCRC) || m_workingMap.count(dwFileCRC))
            continue;
        rLoader.Request(stFileName);
        m_workingMap.emplace(dwFileCRC, stFileName);
    }
    m_requestMap.clear();

    const DWORD dwNow = GetRunningMSec();
    while (std::unique_ptr<CFileLoaderThread::TData> pData = rLoader.Fetch())
    {
        CResource* pResource = GetResourcePointer(pData->stFileName.c_str());
        // Someone may have loaded the resource while the thread was reading; its data are then
        // left alone and the fetched copy is dropped.
        if (pResource && pResource->IsEmpty())
        {
            pResource->OnLoad(int(pData->dwSize), pData->pvBuf);
            // AddReference at a count of 0 would run Load and read the file a second time. The
            // reference held here gives a user time to take its own.
            pResource->AddReferenceOnly();
            m_heldList.emplace_back(dwNow, pResource);
        }
        // The entry went in under the normalised name's checksum: a plain checksum of the name as the record
        // carries it would miss a name in other case or with other separators, and leave it in flight for good,
        // so that the file would never be requested again.
        m_workingMap.erase(GetResourceNameCRC(pData->stFileName.c_str()));
    }

    std::erase_if(m_heldList,
                  [dwNow](const std::pair<DWORD, CResource*>& held)
                  {
                      // The unsigned difference stays right when the clock wraps. If nobody else
                      // took a reference, the release starts the deletion delay, so the data last
                      // about 60 s in all.
                      if (dwNow - held.first <= c_dwDeletingDelay)
                          return false;
                      held.second->Release();
                      return true;
                  });
}

void CResourceManager::Destroy()
{
    // Set first, so that the releases below empty their resources at once instead of entering them
    // for a later Update.
    CResource::SetDeleteImmediately(true);
    for (auto& [dwCRC, pResource] : m_resourceCache)
        pResource->Release();
    m_resourceCache.clear();
    __DestroyDeletingResourceMap();
}

void CResourceManager::__DestroyDeletingResourceMap()
{
    Tracenf("CResourceManager::__DestroyDeletingResourceMap %d", int(m_deletingMap.size()));
    // Emptying one may enter others: take the table first.
    while (!m_deletingMap.empty())
    {
        std::map<CResource*, DWORD> deleting;
        deleting.swap(m_deletingMap);
        for (auto& [pResource, dwTime] : deleting)
            pResource->Clear();
    }
}

void CResourceManager::__DestroyResourceMap()
{
    Tracenf("CResourceManager::__DestroyResourceMap %d", int(m_resourceMap.size()));
    // Empty all before deleting any: emptying a resource may release another.
    for (auto& [dwCRC, pResource] : m_resourceMap)
        pResource->Clear();
    // These tables point into m_resourceMap and go before the objects are deleted. They are
    // cleared after the loop because a Clear in it may still enter resources for deletion. A
    // second call, as from the destructor, finds everything empty.
    m_deletingMap.clear();
    m_heldList.clear();
    m_resourceCache.clear();
    m_resourceMap.clear();
}

bool ResourceCreateFileExists(const char* c_szFileName)
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    return pPackManager && pPackManager->IsExist(c_szFileName);
}
