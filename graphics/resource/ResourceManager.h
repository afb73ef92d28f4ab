#pragma once
// Every resource of the program, keyed by the CRC of its normalised file name ('/' as '\', lower case): made by the
// creator of its extension, loaded by its first reference, emptied 30 s after its last release (at most 30 a frame)
// and deleted only at shut-down.
#include "foundation/base/Singleton.h"
#include "graphics/resource/Resource.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CResourceManager : public CSingleton<CResourceManager>
{
public:
    // Makes a resource of the given (normalised) name, not loaded.
    using TResourceCreator = std::function<std::unique_ptr<CResource>(const char* c_szFileName)>;

    static constexpr DWORD c_dwDeletingDelay = 30000;
    static constexpr int c_iMaxDeletionsPerFrame = 30;
    static constexpr size_t c_uMaxNameLength = 259;

    CResourceManager() = default;
    ~CResourceManager() override;

    // A later creator for the same extension replaces the earlier.
    void RegisterResourceCreator(const char* c_szExtension, TResourceCreator creator);
    void RegisterResourceCreator(int iType, TResourceCreator creator);

    // Finds or creates the resource of a file; neither loaded nor referenced. Null (logged) for an empty name, a
    // name of 260 bytes or more, or an extension without a creator.
    CResource* GetResourcePointer(const char* c_szFileName);
    // The same; iType -1 picks the creator by extension, any other from the integer-keyed creators. An empty name
    // gives null without a message.
    CResource* GetTypeResourcePointer(const char* c_szFileName, int iType = -1);
    CResource* FindResourcePointer(DWORD dwFileCRC);
    // Keeps the one already there (and deletes the new one) when the CRC is taken.
    CResource* InsertResourcePointer(DWORD dwFileCRC, std::unique_ptr<CResource> pResource);
    bool IsLoadedResource(DWORD dwFileCRC);

    // Referenced for the whole run; keyed by the name exactly as given.
    void LoadStaticCache(const char* c_szFileName);
    // Keeps an earlier release time.
    void ReserveDeletingResource(CResource* pResource);
    void ReserveBackgroundLoading(const std::set<std::string>& c_rkSet_stFileName);

    void Update();

    // First step of shut-down: static cache released, due and pending deletions emptied.
    void Destroy();
    // Last step: every resource emptied and deleted.
    void __DestroyResourceMap();

    // Normalises into the manager's 260-byte buffer (longer names are cut) and returns the CRC of the result.
    DWORD GetResourceNameCRC(const char* c_szFileName, const char** pc_szNormalized = nullptr);

    size_t GetResourceCount() const { return m_resourceMap.size(); }
    size_t GetDeletingCount() const { return m_deletingMap.size(); }
    size_t GetStaticCacheCount() const { return m_resourceCache.size(); }
    size_t GetHeldCount() const { return m_heldList.size(); }

private:
    CResource* CreateResource(DWORD dwFileCRC, const char* c_szNormalized, int iType);
    void __DestroyDeletingResourceMap();
    void __UpdateBackgroundLoading();

    std::map<DWORD, std::unique_ptr<CResource>> m_resourceMap;
    std::map<DWORD, CResource*> m_resourceCache;
    std::map<std::string, TResourceCreator> m_creatorByExtension;
    std::map<int, TResourceCreator> m_creatorByType;
    std::map<CResource*, DWORD> m_deletingMap;
    std::map<DWORD, std::string> m_requestMap;
    std::map<DWORD, std::string> m_workingMap;
    std::vector<std::pair<DWORD, CResource*>> m_heldList;
    std::array<char, c_uMaxNameLength + 1> m_szNormalizedName{};
};

// Whether the pack manager finds the file.
bool ResourceCreateFileExists(const char* c_szFileName);
