/*
 * Drives the resource manager through name look-up, creation, reference counting, timed emptying,
 * the static cache and background loading. SetUp registers a creator for "txt" that builds text
 * resources, and these count their own loads and deletions so that a test can tell a kept resource
 * from one that was read again or destroyed. A typical path writes a file, gets the resource,
 * takes and drops references, moves the clock with Advance and then calls Update, because timed
 * work shows only after an Update. The last test needs no manager and covers plain
 * reference-counted objects.
 */
#include "graphics/resource/FileLoaderThread.h"
#include "tests/graphics/ResourceFixture.h"

#include <string>

namespace
{
// Keeps the bytes it was loaded with; refuses a missing file and text starting with "bad".
class CTextResource : public CResource
{
public:
    // The counter is borrowed and optional. The destructor writes through it, so a counter that is
    // passed in must outlive the resource.
    explicit CTextResource(const char* c_szFileName, int* piDeleted = nullptr)
        : CResource(c_szFileName), m_piDeleted(piDeleted)
    {
    }
    ~CTextResource() override
    {
        if (m_piDeleted)
            ++*m_piDeleted;
    }

    bool OnLoad(int iSize, const void* c_pvBuf) override
    {
        // Counted before the buffer is looked at, so a load without a file is an attempt too; the
        // failed-load test relies on this to see exactly one.
        ++m_iLoads;
        if (!c_pvBuf)
            return false;
        // The length comes from iSize, so the buffer needs no terminating zero.
        m_stText.assign(static_cast<const char*>(c_pvBuf), size_t(iSize));
        // With a start position of 0, rfind can match only at the front, which makes this a prefix
        // test: "bad contents" gives 0 and is refused, "alpha" gives npos and is accepted. Refused
        // text has already been stored by then.
        return m_stText.rfind("bad", 0) != 0;
    }

    int m_iLoads = 0;
    std::string m_stText;

protected:
    void OnClear() override { m_stText.clear(); }
    // Only the text decides, so a load of zero bytes would leave the resource empty as well. The
    // files written by these tests therefore hold at least one byte.
    bool OnIsEmpty() const override { return m_stText.empty(); }
    bool OnIsType(TType type) const override { return CResource::IsTypeOfResource(type); }

private:
    int* m_piDeleted;
};

class ResourceManagerTest : public ResourceFixture
{
protected:
    // The base set-up has to come first, because the creator is registered on m_manager. The
    // lambda captures this, so it may run only while the fixture lives.
    void SetUp() override
    {
        ResourceFixture::SetUp();
        m_manager->RegisterResourceCreator("txt", [this](const char* c_szName) { return New(c_szName); });
    }

    // Each object made here adds one to m_iCreated and later one to m_iDeleted, so equal counters
    // mean that none is left.
    std::unique_ptr<CResource> New(const char* c_szName)
    {
        ++m_iCreated;
        return std::make_unique<CTextResource>(c_szName, &m_iDeleted);
    }

    // The cast is unchecked. It holds because the creators registered in these tests build only
    // CTextResource; a null result stays null.
    CTextResource* Get(const char* c_szName)
    {
        return static_cast<CTextResource*>(m_manager->GetResourcePointer(c_szName));
    }

    int m_iCreated = 0;
    int m_iDeleted = 0;
};

TEST_F(ResourceManagerTest, NamesAreNormalisedBeforeLookUp)
{
    m_manager->RegisterResourceCreator("dds", [this](const char* c_szName) { return New(c_szName); });
    CResource* pResource = m_manager->GetResourcePointer("ui/Button.DDS");
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(m_manager->GetResourcePointer("UI\\button.dds"), pResource);
    EXPECT_STREQ(pResource->GetFileName(), "ui\\button.dds");
    // The second spelling found the entry of the first, so the creator did not run again.
    EXPECT_EQ(m_iCreated, 1);
    EXPECT_FALSE(pResource->IsData()); // not loaded until referenced
}

TEST_F(ResourceManagerTest, CreatorIsChosenByTheFirstEightCharactersOfTheExtension)
{
    m_manager->RegisterResourceCreator("toolonge", [this](const char* c_szName) { return New(c_szName); });
    // The extension "toolongext" is cut to "toolonge", its first eight characters, which is the
    // key registered above.
    EXPECT_NE(m_manager->GetResourcePointer("a.toolongext"), nullptr);
    // An extension registered with a null creator is treated like an unknown one, as the "a.nul"
    // case below shows.
    m_manager->RegisterResourceCreator("nul", nullptr);

    // 255 characters plus ".txt" make 259, the longest name accepted here; the last case adds one
    // more and is refused as a filename error.
    const std::string stLongest = std::string(255, 'a') + ".txt";
    EXPECT_NE(m_manager->GetResourcePointer(stLongest.c_str()), nullptr);

    struct Case
    {
        std::string name;
        const char* message;
    };
    // Unsupported names are logged in their normalised form, so "Picture.PNG" appears as
    // "picture.png".
    const Case cases[] = {
        {"noextension", "ResourceManager::GetResourcePointer: NOT SUPPORT FILE noextension"},
        {"Picture.PNG", "ResourceManager::GetResourcePointer: NOT SUPPORT FILE picture.png"},
        {"a.nul", "ResourceManager::GetResourcePointer: NOT SUPPORT FILE a.nul"},
        {"", "CResourceManager::GetResourcePointer: filename error!"},
        {stLongest + "x", "CResourceManager::GetResourcePointer: filename error!"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_manager->GetResourcePointer(c.name.c_str()), nullptr) << c.name;
        EXPECT_TRUE(m_log->Has(c.message)) << c.message;
    }
    EXPECT_EQ(m_manager->GetResourcePointer(nullptr), nullptr);
    EXPECT_EQ(m_manager->GetTypeResourcePointer("", -1), nullptr);

    // A creator under a number is chosen by that number and not by the extension: "bin" has no
    // creator of its own, yet 7 succeeds and 8 finds nothing.
    m_manager->RegisterResourceCreator(7, [this](const char* c_szName) { return New(c_szName); });
    EXPECT_NE(m_manager->GetTypeResourcePointer("keyed.bin", 7), nullptr);
    EXPECT_EQ(m_manager->GetTypeResourcePointer("keyed2.bin", 8), nullptr);
}

TEST_F(ResourceManagerTest, SecondInsertUnderOneKeyKeepsTheFirst)
{
    CResource* pFirst = Get("a.txt");
    const DWORD dwCRC = m_manager->GetResourceNameCRC("a.txt");
    // The manager takes ownership of the newcomer and destroys it when the key is taken, hence one
    // deletion. The caller has to go on with the returned pointer.
    EXPECT_EQ(m_manager->InsertResourcePointer(dwCRC, New("other.txt")), pFirst);
    EXPECT_EQ(m_iDeleted, 1);
    EXPECT_TRUE(m_log->Has("CResource::InsertResourcePointer: other.txt is already registered"));
}

TEST_F(ResourceManagerTest, ReleasedResourceIsEmptiedThirtySecondsLater)
{
    WriteData("a.txt", "alpha");
    CTextResource* pResource = Get("a.txt");
    // Getting the resource does not read the file; the first reference does.
    pResource->AddReference();
    EXPECT_EQ(pResource->m_stText, "alpha");
    pResource->Release();
    // One millisecond short of the 30000 ms delay, so the Update must leave the text alone.
    Advance(29999);
    m_manager->Update();
    EXPECT_TRUE(pResource->IsData());

    // Referenced again in time: kept, not read again, and the due entry leaves without emptying it.
    pResource->AddReference();
    Advance(1);
    m_manager->Update();
    EXPECT_EQ(m_manager->GetDeletingCount(), 0u);
    EXPECT_EQ(pResource->m_stText, "alpha");
    EXPECT_EQ(pResource->m_iLoads, 1);

    pResource->Release();
    pResource->Release(); // already at 0: hands it over again, the first time stays
    Advance(30000);
    m_manager->Update();
    EXPECT_FALSE(pResource->IsData());
    EXPECT_TRUE(pResource->IsUnreferenced());

    // A cleared resource reads its file again on the next reference.
    pResource->AddReference();
    // The count goes from 1 to 2 because the emptied text had to be read again.
    EXPECT_EQ(pResource->m_iLoads, 2);
    pResource->Release();
}

TEST_F(ResourceManagerTest, AtMostThirtyDeletionsAFrame)
{
    std::vector<CTextResource*> resources;
    // One resource more than the limit of 30. All are released at the same clock time and so fall
    // due together.
    for (int i = 0; i < 31; ++i)
    {
        const std::string name = "r" + std::to_string(i) + ".txt";
        WriteData(name, "x");
        resources.push_back(Get(name.c_str()));
        resources.back()->AddReference();
        resources.back()->Release();
    }
    Advance(30000);
    m_manager->Update();
    EXPECT_EQ(m_manager->GetDeletingCount(), 1u);
    // The clock has not moved: the one left over was already due and only waited for another
    // Update.
    m_manager->Update();
    EXPECT_EQ(m_manager->GetDeletingCount(), 0u);
    for (CTextResource* pResource : resources)
        EXPECT_FALSE(pResource->IsData());
}

TEST_F(ResourceManagerTest, ReleaseTimeSurvivesTheClockWrapping)
{
    m_now = 0xffffffff - 1000 + m_now; // running clock 1000 ms before the wrap
    WriteData("a.txt", "alpha");
    CTextResource* pResource = Get("a.txt");
    pResource->AddReference();
    pResource->Release();
    // The release time plus 30000 lands about 29000 ms past the wrap and becomes a small number.
    // Comparing the clock with that sum directly would find the entry due at once, so the elapsed
    // time must decide.
    Advance(29999);
    m_manager->Update();
    EXPECT_TRUE(pResource->IsData());
    Advance(1);
    m_manager->Update();
    EXPECT_FALSE(pResource->IsData());
}

TEST_F(ResourceManagerTest, FailedLoadIsLoggedOnceAndNotRetried)
{
    CTextResource* pMissing = Get("missing.txt");
    WriteData("bad.txt", "bad contents");
    CTextResource* pBad = Get("bad.txt");
    // The second round references both resources again after their failure; neither the load
    // counts nor the log may grow.
    for (int i = 0; i < 2; ++i)
    {
        pMissing->AddReference();
        pMissing->Release();
        pBad->AddReference();
        pBad->Release();
    }
    EXPECT_EQ(pMissing->GetState(), CResource::STATE_ERROR);
    EXPECT_EQ(pMissing->m_iLoads, 1);
    EXPECT_EQ(pBad->m_iLoads, 1);
    EXPECT_EQ(CountOf(m_log->LogText(), "CResource::Load file not exist missing.txt"), 1u);
    EXPECT_EQ(CountOf(m_log->LogText(), "CResource::Load Error bad.txt"), 1u);

    WriteData("missing.txt", "here now");
    // Reload tries again in spite of the error state, and does so without a reference being held.
    pMissing->Reload();
    EXPECT_EQ(pMissing->GetState(), CResource::STATE_EXIST);
    EXPECT_EQ(pMissing->m_stText, "here now");
}

TEST_F(ResourceManagerTest, StaticCacheKeysTheNameAsGiven)
{
    WriteData("a.txt", "alpha");
    // "A.txt" and "a.TXT" are two cache entries that each hold a reference to the same resource.
    // The repeated "A.txt" adds nothing, and "a.png" fails because no creator is registered for
    // it.
    m_manager->LoadStaticCache("A.txt");
    m_manager->LoadStaticCache("a.TXT");
    m_manager->LoadStaticCache("A.txt");
    m_manager->LoadStaticCache("a.png");
    CTextResource* pResource = Get("a.txt");
    EXPECT_EQ(pResource->GetReferenceCount(), 2);
    EXPECT_EQ(m_manager->GetStaticCacheCount(), 2u);
    EXPECT_TRUE(m_log->LogText().find("CResourceManager::LoadStaticCache a.png - FAILED") != std::string::npos);

    // Shut-down: the cache goes, what reaches 0 is emptied at once, pending deletions are emptied.
    WriteData("b.txt", "beta");
    CTextResource* pPending = Get("b.txt");
    pPending->AddReference();
    pPending->Release();
    m_manager->Destroy();
    EXPECT_FALSE(pResource->IsData());
    EXPECT_FALSE(pPending->IsData());
    EXPECT_EQ(m_manager->GetDeletingCount(), 0u);
    EXPECT_TRUE(m_log->LogText().find("CResourceManager::__DestroyDeletingResourceMap 1") != std::string::npos);

    // Destroy only empties the resources. The objects live until this call, after which pResource
    // and pPending must no longer be used.
    m_manager->__DestroyResourceMap();
    EXPECT_EQ(m_iDeleted, m_iCreated);
    EXPECT_EQ(m_manager->GetResourceCount(), 0u);
}

TEST_F(ResourceManagerTest, BackgroundRequestsWaitForAWorker)
{
    WriteData("a.txt", "alpha");
    m_manager->ReserveBackgroundLoading({"a.txt", "A.TXT"});
    m_manager->Update();
    EXPECT_TRUE(m_log->Has("CFileLoaderThread::Request: ReleaseSemaphore error"));
    // The request stays queued although signalling the semaphore failed.
    EXPECT_EQ(GetFileLoaderThread().GetPendingCount(), 1u); // one resource under two spellings

    // Served by hand as a worker would: loaded, held for 30 s, then released.
    while (GetFileLoaderThread().ServeOne())
    {
    }
    m_manager->Update();
    CTextResource* pResource = Get("a.txt");
    EXPECT_EQ(pResource->m_stText, "alpha");
    // The only reference is the manager's own hold, since Get adds none.
    EXPECT_EQ(pResource->GetReferenceCount(), 1);
    EXPECT_EQ(m_manager->GetHeldCount(), 1u);
    Advance(30001);
    m_manager->Update();
    EXPECT_EQ(m_manager->GetHeldCount(), 0u);
    EXPECT_TRUE(pResource->IsUnreferenced());
    // The end of the hold and the release happen in one Update, so the resource now begins its own
    // wait for deletion.
    EXPECT_EQ(m_manager->GetDeletingCount(), 1u);
}

TEST(ReferenceObject, LastReleaseDeletesAPlainObject)
{
    struct CCounted : CReferenceObject
    {
        explicit CCounted(bool* pbDeleted) : m_pbDeleted(pbDeleted) {}
        // The flag lives outside the object, because the object cannot be asked once it is gone.
        ~CCounted() override { *m_pbDeleted = true; }
        bool* m_pbDeleted;
    };
    bool bDeleted = false;
    // It has to be allocated with new and never deleted by hand, since the last Release does that.
    auto* pObject = new CCounted(&bDeleted);
    pObject->AddReference();
    // Counts like AddReference, so two releases are needed.
    pObject->AddReferenceOnly();
    pObject->Release();
    EXPECT_FALSE(bDeleted);
    EXPECT_FALSE(pObject->IsUnreferenced());
    pObject->Release();
    EXPECT_TRUE(bDeleted);
}
} // namespace
