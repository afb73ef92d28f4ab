/*
 * Simulates the text services framework and the few COM calls around it, so that tests can play
 * the framework's side against the program's sinks. A client creates the thread manager through
 * CoCreateInstance, queries it for its other interfaces and advises sinks, which land in one
 * process-wide table. The functions in platform::tsf edit that same state and call the advised
 * sinks, which can fetch the announced element back through GetUIElement. Install(true) has to
 * come first, because creation fails without it, and it also drops sinks and elements left from
 * earlier.
 */
#include "platform/ime/TextServices.h"

#include <cstring>
#include <map>

namespace
{
// One live subscription. The pointer came from QueryInterface for iid and carries one reference,
// which whoever removes the entry must release.
struct Advise
{
    GUID iid;
    IUnknown* sink;
};

struct TextServicesState
{
    bool installed = false;
    bool failActivate = false;
    bool activated = false;
    // Outstanding CoInitializeEx calls, the one value Install carries over into the new state.
    int comInits = 0;
    // An id is in candidates or in readings, not in both, because each setter erases it from the
    // other map.
    std::map<DWORD, platform::tsf::CandidateElement> candidates;
    std::map<DWORD, platform::tsf::ReadingElement> readings;
    std::map<DWORD, Advise> advises;
    // Advise calls per interface id, kept after the sink is gone. The list is searched by
    // equality, so GUID needs no ordering.
    std::vector<std::pair<GUID, int>> adviseCalls;
    DWORD nextCookie = 1;
};

TextServicesState& Services()
{
    static TextServicesState state;
    return state;
}

// Returns a borrowed pointer. The map is sorted by cookie, so with two sinks for one id, say under
// cookies 3 and 5, the one under 3 is returned.
IUnknown* AdvisedSink(REFIID riid)
{
    for (const auto& [cookie, advise] : Services().advises)
        if (advise.iid == riid)
            return advise.sink;
    return nullptr;
}

void UnadviseAll()
{
    // The table is emptied before any Release, so a sink that calls UnadviseSink while being
    // destroyed finds no entry instead of changing the map under the loop.
    auto advises = std::move(Services().advises);
    Services().advises.clear();
    for (auto& [cookie, advise] : advises)
        advise.sink->Release();
}

// Reference counting shared by the fake objects.
class CRefCount
{
protected:
    // Virtual because ReleaseImpl deletes through this base, and protected so that outside code
    // has to go through Release.
    virtual ~CRefCount() = default;
    ULONG AddRefImpl() { return ++m_refs; }
    ULONG ReleaseImpl()
    {
        // The count is copied first, since m_refs no longer exists after the delete.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // A new object already belongs to its creator, so it can be handed out without a further
    // AddRef.
    ULONG m_refs = 1;
};

// T must be the exact interface asked for: the void pointer keeps no type, and each base of a
// multiply inherited object can sit at a different address.
template <typename T>
HRESULT Answer(T* object, void** ppv)
{
    *ppv = object;
    object->AddRef();
    return S_OK;
}

// Sink registration shared by the thread manager and the compartments. The table is common to
// both, so a cookie can be unadvised through any source object.
class CSourceBase : public ITfSource
{
public:
    HRESULT AdviseSink(REFIID riid, IUnknown* punk, DWORD* pdwCookie) override
    {
        if (!punk || !pdwCookie)
            return E_INVALIDARG;
        *pdwCookie = TF_INVALID_COOKIE;
        if (!Accepts(riid))
            return E_INVALIDARG;
        // Counted after Accepts but before QueryInterface, so a sink lacking the interface still
        // counts while an unsupported id does not.
        bool counted = false;
        for (auto& [iid, count] : Services().adviseCalls)
            if (iid == riid)
            {
                ++count;
                counted = true;
            }
        if (!counted)
            Services().adviseCalls.emplace_back(riid, 1);
        void* sink = nullptr;
        // The reference taken here is the one the table owns until UnadviseSink or UnadviseAll
        // releases it.
        if (FAILED(punk->QueryInterface(riid, &sink)))
            return E_NOINTERFACE;
        const DWORD cookie = Services().nextCookie++;
        Services().advises[cookie] = Advise{riid, static_cast<IUnknown*>(sink)};
        *pdwCookie = cookie;
        return S_OK;
    }
    HRESULT UnadviseSink(DWORD dwCookie) override
    {
        const auto it = Services().advises.find(dwCookie);
        if (it == Services().advises.end())
            return E_INVALIDARG; // CONNECT_E_NOCONNECTION
        // The pointer is saved because erase destroys the entry, and Release comes last because it
        // may run the sink's destructor.
        IUnknown* sink = it->second.sink;
        Services().advises.erase(it);
        sink->Release();
        return S_OK;
    }

protected:
    virtual bool Accepts(REFIID riid) const = 0;
};

class CFakeCompartment final : public ITfCompartment, public CSourceBase, private CRefCount
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITfCompartment)
            return Answer(static_cast<ITfCompartment*>(this), ppv);
        if (riid == IID_ITfSource)
            return Answer(static_cast<ITfSource*>(this), ppv);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override { return ReleaseImpl(); }

private:
    bool Accepts(REFIID riid) const override { return riid == IID_ITfCompartmentEventSink; }
};

HRESULT Out(UINT* p, UINT value)
{
    if (!p)
        return E_INVALIDARG;
    *p = value;
    return S_OK;
}

// Common part of both element kinds. Interface derives from ITfUIElement in a single chain, so one
// pointer answers all three ids; OwnIid supplies the most derived one.
template <typename Interface>
class CFakeElement : public Interface, protected CRefCount
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITfUIElement || riid == OwnIid())
            return Answer(static_cast<Interface*>(this), ppv);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override { return ReleaseImpl(); }
    HRESULT GetGUID(GUID* pguid) override
    {
        if (!pguid)
            return E_INVALIDARG;
        *pguid = GUID_NULL;
        return S_OK;
    }
    HRESULT Show(BOOL) override { return S_OK; }
    HRESULT IsShown(BOOL* pbShow) override
    {
        if (!pbShow)
            return E_INVALIDARG;
        *pbShow = FALSE;
        return S_OK;
    }

protected:
    virtual REFIID OwnIid() const = 0;
};

// Holds its own copy of the data, so a later SetCandidateElement shows only in an element fetched
// afterwards.
class CFakeCandidate final : public CFakeElement<ITfCandidateListUIElement>
{
public:
    explicit CFakeCandidate(platform::tsf::CandidateElement data) : m_data(std::move(data)) {}

    HRESULT GetCount(UINT* puCount) override { return Out(puCount, UINT(m_data.strings.size())); }
    HRESULT GetSelection(UINT* puIndex) override { return Out(puIndex, m_data.selection); }
    HRESULT GetCurrentPage(UINT* puPage) override { return Out(puPage, m_data.currentPage); }
    HRESULT GetString(UINT uIndex, BSTR* pstr) override
    {
        if (!pstr || uIndex >= m_data.strings.size())
            return E_INVALIDARG;
        *pstr = SysAllocString(m_data.strings[uIndex].c_str());
        return S_OK;
    }
    HRESULT GetPageIndex(UINT* pIndex, UINT uSize, UINT* puPageCnt) override
    {
        if (!puPageCnt || m_data.pageIndexFails)
            return E_FAIL;
        *puPageCnt = UINT(m_data.pageStarts.size());
        // With page starts 0, 9 and 18, a null pIndex yields just the count 3. A buffer of 2 is
        // refused below, but the count has been written by then, so the caller can retry with the
        // right size.
        if (!pIndex)
            return S_OK;
        if (uSize < m_data.pageStarts.size())
            return E_INVALIDARG;
        std::memcpy(pIndex, m_data.pageStarts.data(), m_data.pageStarts.size() * sizeof(UINT));
        return S_OK;
    }

private:
    REFIID OwnIid() const override { return IID_ITfCandidateListUIElement; }

    platform::tsf::CandidateElement m_data;
};

class CFakeReading final : public CFakeElement<ITfReadingInformationUIElement>
{
public:
    explicit CFakeReading(platform::tsf::ReadingElement data) : m_data(std::move(data)) {}

    HRESULT GetString(BSTR* pstr) override
    {
        if (!pstr)
            return E_INVALIDARG;
        *pstr = m_data.hasString ? SysAllocString(m_data.reading.c_str()) : nullptr;
        return m_data.hasString ? S_OK : E_FAIL;
    }
    HRESULT GetMaxReadingStringLength(UINT* pcchMax) override { return Out(pcchMax, m_data.maxLength); }
    HRESULT GetErrorIndex(UINT* pErrorIndex) override { return Out(pErrorIndex, m_data.errorIndex); }
    HRESULT IsVerticalOrderPreferred(BOOL* pfVertical) override
    {
        if (!pfVertical)
            return E_INVALIDARG;
        *pfVertical = m_data.vertical ? TRUE : FALSE;
        return S_OK;
    }

private:
    REFIID OwnIid() const override { return IID_ITfReadingInformationUIElement; }

    platform::tsf::ReadingElement m_data;
};

// All four interfaces share one reference count, as the single AddRef and Release override those
// of every base.
class CFakeThreadMgr final : public ITfThreadMgrEx,
                             public CSourceBase,
                             public ITfUIElementMgr,
                             public ITfCompartmentMgr,
                             private CRefCount
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        // IUnknown is answered through the same base each time, since COM compares that pointer to
        // establish object identity.
        if (riid == IID_IUnknown || riid == IID_ITfThreadMgrEx)
            return Answer(static_cast<ITfThreadMgrEx*>(this), ppv);
        if (riid == IID_ITfSource)
            return Answer(static_cast<ITfSource*>(this), ppv);
        if (riid == IID_ITfUIElementMgr)
            return Answer(static_cast<ITfUIElementMgr*>(this), ppv);
        if (riid == IID_ITfCompartmentMgr)
            return Answer(static_cast<ITfCompartmentMgr*>(this), ppv);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override { return ReleaseImpl(); }

    HRESULT ActivateEx(TfClientId* ptid, DWORD) override
    {
        if (!ptid)
            return E_INVALIDARG;
        // The injected failure is used up by one call, so the next activation succeeds. A null
        // ptid returns earlier and leaves it armed.
        if (Services().failActivate)
        {
            Services().failActivate = false;
            return E_FAIL;
        }
        Services().activated = true;
        *ptid = 1;
        return S_OK;
    }
    HRESULT Deactivate() override
    {
        Services().activated = false;
        return S_OK;
    }

    // Builds a new object per call and passes its initial reference to the caller, who must
    // release it.
    HRESULT GetUIElement(DWORD id, ITfUIElement** ppElement) override
    {
        if (!ppElement)
            return E_INVALIDARG;
        *ppElement = nullptr;
        if (const auto it = Services().candidates.find(id); it != Services().candidates.end())
            *ppElement = new CFakeCandidate(it->second);
        else if (const auto rt = Services().readings.find(id); rt != Services().readings.end())
            *ppElement = new CFakeReading(rt->second);
        return *ppElement ? S_OK : E_INVALIDARG;
    }

    HRESULT GetCompartment(REFGUID rguid, ITfCompartment** ppcomp) override
    {
        if (!ppcomp)
            return E_INVALIDARG;
        *ppcomp = nullptr;
        if (rguid != GUID_COMPARTMENT_KEYBOARD_OPENCLOSE && rguid != GUID_COMPARTMENT_KEYBOARD_INPUTMODE_CONVERSION)
            return E_INVALIDARG;
        *ppcomp = new CFakeCompartment;
        return S_OK;
    }

private:
    bool Accepts(REFIID riid) const override
    {
        return riid == IID_ITfUIElementSink || riid == IID_ITfInputProcessorProfileActivationSink;
    }
};

// Calls the first sink advised for riid. The cast holds because the stored pointer was obtained by
// querying for that same id, so riid and Sink must match.
template <typename Sink, typename Call>
HRESULT CallSink(REFIID riid, Call call)
{
    auto* sink = static_cast<Sink*>(AdvisedSink(riid));
    return sink ? call(sink) : E_UNEXPECTED;
}
} // namespace

BSTR SysAllocString(const char16_t* psz)
{
    if (!psz)
        return nullptr;
    const size_t n = std::char_traits<char16_t>::length(psz);
    // Room for the terminator: "ab" takes 3 units, 6 bytes. Allocated with new[], so it must be
    // freed by SysFreeString.
    auto* copy = new char16_t[n + 1];
    std::memcpy(copy, psz, (n + 1) * sizeof(char16_t));
    return copy;
}

void SysFreeString(BSTR bstrString)
{
    delete[] bstrString;
}

HRESULT CoInitializeEx(void*, DWORD)
{
    // Repeat calls return S_FALSE yet still count, so each needs its own CoUninitialize.
    return Services().comInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (Services().comInits > 0)
        --Services().comInits;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter || rclsid != CLSID_TF_ThreadMgr || !Services().installed)
        return REGDB_E_CLASSNOTREG;
    auto* mgr = new CFakeThreadMgr;
    const HRESULT hr = mgr->QueryInterface(riid, ppv);
    // Drops the creation reference. After a successful query the caller's reference remains; after
    // a failed one this destroys the manager.
    mgr->Release();
    return hr;
}

namespace platform::tsf
{
// Resets everything for either argument, including advise counts and a pending activation failure.
void Install(bool available)
{
    // Must precede the assignment below, which would discard the raw sink pointers without
    // releasing them.
    UnadviseAll();
    const int comInits = Services().comInits;
    Services() = TextServicesState{};
    Services().installed = available;
    Services().comInits = comInits;
}

void FailNextActivate()
{
    Services().failActivate = true;
}

// Only stores the data; the client hears of it when BeginElement or UpdateElement is called.
void SetCandidateElement(DWORD id, CandidateElement element)
{
    Services().readings.erase(id);
    Services().candidates[id] = std::move(element);
}

void SetReadingElement(DWORD id, ReadingElement element)
{
    Services().candidates.erase(id);
    Services().readings[id] = std::move(element);
}

void RemoveElement(DWORD id)
{
    Services().candidates.erase(id);
    Services().readings.erase(id);
}

HRESULT BeginElement(DWORD id, BOOL* pbShow)
{
    return CallSink<ITfUIElementSink>(IID_ITfUIElementSink,
                                      [&](ITfUIElementSink* sink)
                                      {
                                          // Starts as TRUE, so a sink that leaves it alone counts
                                          // as allowing display. Without a sink the lambda does
                                          // not run and pbShow stays untouched.
                                          BOOL show = TRUE;
                                          const HRESULT hr = sink->BeginUIElement(id, &show);
                                          if (pbShow)
                                              *pbShow = show;
                                          return hr;
                                      });
}

HRESULT UpdateElement(DWORD id)
{
    return CallSink<ITfUIElementSink>(IID_ITfUIElementSink,
                                      [&](ITfUIElementSink* sink) { return sink->UpdateUIElement(id); });
}

HRESULT EndElement(DWORD id)
{
    return CallSink<ITfUIElementSink>(IID_ITfUIElementSink,
                                      [&](ITfUIElementSink* sink) { return sink->EndUIElement(id); });
}

// The layout passed on is whatever GetKeyboardLayout reports at the time of the call, so set it
// beforehand.
HRESULT ActivateProfile(DWORD profileType, LANGID langid, REFGUID catid, DWORD flags)
{
    return CallSink<ITfInputProcessorProfileActivationSink>(
        IID_ITfInputProcessorProfileActivationSink, [&](ITfInputProcessorProfileActivationSink* sink)
        { return sink->OnActivated(profileType, langid, GUID_NULL, catid, GUID_NULL, GetKeyboardLayout(0), flags); });
}

int GetAdvisedCount(REFIID riid)
{
    int n = 0;
    for (const auto& [cookie, advise] : Services().advises)
        if (advise.iid == riid)
            ++n;
    return n;
}

// Unlike GetAdvisedCount, this does not fall when a sink is unadvised; only Install clears it.
int GetAdviseCalls(REFIID riid)
{
    for (const auto& [iid, count] : Services().adviseCalls)
        if (iid == riid)
            return count;
    return 0;
}

bool IsActivated()
{
    return Services().activated;
}
} // namespace platform::tsf
