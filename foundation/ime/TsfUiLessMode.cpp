/*
 * Runs a Text Services Framework session in which the client draws the input method's lists
 * itself. Start creates and activates the thread manager and advises one sink object for UI
 * elements, profile activation and two keyboard compartments; Stop undoes this. An element
 * callback goes to OnElement, which looks the element up by its id, finds out its kind, has
 * ReadReadingElement or ReadCandidateElement fill CIME's static fields, and then tells CIME's sink
 * to open the window. The session state is static, so there is one session at a time, and the
 * other functions do no useful work until Start has set ms_tm.
 */
#include "foundation/ime/TsfUiLessMode.h"

#include "foundation/ime/IME.h"

#include <algorithm>

ITfThreadMgrEx* CTsfUiLessMode::ms_tm = nullptr;
TfClientId CTsfUiLessMode::ms_clientId = 0;
CTsfUiLessMode::CUIElementSink* CTsfUiLessMode::ms_pSink = nullptr;
DWORD CTsfUiLessMode::ms_dwUIElementSinkCookie = TF_INVALID_COOKIE;
DWORD CTsfUiLessMode::ms_dwAlpnSinkCookie = TF_INVALID_COOKIE;
DWORD CTsfUiLessMode::ms_dwOpenModeSinkCookie = TF_INVALID_COOKIE;
DWORD CTsfUiLessMode::ms_dwConvModeSinkCookie = TF_INVALID_COOKIE;
int CTsfUiLessMode::ms_nCandidateRefCount = 0;

namespace
{
// Releases a COM pointer when it goes out of scope.
template <typename T>
class CComRef
{
public:
    CComRef() = default;
    ~CComRef()
    {
        if (m_p)
            m_p->Release();
    }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;

    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters. The callee writes over the pointer without releasing it, so use this
    // while the holder is still empty.
    T** out() { return &m_p; }
    void** outVoid() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

// The interface found carries a reference that rOut releases. A null pUnknown gives E_POINTER, so
// callers can pass ms_tm without testing it first.
template <typename T>
HRESULT Query(IUnknown* pUnknown, REFIID riid, CComRef<T>& rOut)
{
    return pUnknown ? pUnknown->QueryInterface(riid, rOut.outVoid()) : E_POINTER;
}

// Takes ownership of bstr: it is freed after the copy and must not be used again. Null gives an
// empty text.
std::u16string TakeBstr(BSTR bstr)
{
    std::u16string text = bstr ? std::u16string(bstr) : std::u16string();
    SysFreeString(bstr);
    return text;
}
} // namespace

HRESULT CTsfUiLessMode::CUIElementSink::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
        return E_INVALIDARG;
    *ppvObj = nullptr;
    // Each interface is a different base of this object with its own method table, so the cast
    // must match riid before the pointer becomes a void*. IUnknown is answered with the
    // ITfUIElementSink base each time, because COM compares IUnknown pointers to tell whether two
    // interfaces belong to one object.
    if (riid == IID_IUnknown || riid == IID_ITfUIElementSink)
        *ppvObj = static_cast<ITfUIElementSink*>(this);
    else if (riid == IID_ITfInputProcessorProfileActivationSink)
        *ppvObj = static_cast<ITfInputProcessorProfileActivationSink*>(this);
    else if (riid == IID_ITfCompartmentEventSink)
        *ppvObj = static_cast<ITfCompartmentEventSink*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CTsfUiLessMode::CUIElementSink::AddRef()
{
    return ++m_cRef;
}

ULONG CTsfUiLessMode::CUIElementSink::Release()
{
    // Kept in a local because m_cRef no longer exists after the delete.
    const ULONG left = --m_cRef;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CTsfUiLessMode::CUIElementSink::BeginUIElement(DWORD dwUIElementId, BOOL* pbShow)
{
    const HRESULT hr = OnElement(dwUIElementId, EElementPhase::Begin);
    // FALSE tells the input method not to draw the element itself. It is set for any element that
    // was found, even of a kind OnElement does not read; a failed lookup leaves *pbShow as it
    // came.
    if (SUCCEEDED(hr) && pbShow)
        *pbShow = FALSE;
    return hr;
}

HRESULT CTsfUiLessMode::CUIElementSink::UpdateUIElement(DWORD dwUIElementId)
{
    return OnElement(dwUIElementId, EElementPhase::Update);
}

HRESULT CTsfUiLessMode::CUIElementSink::EndUIElement(DWORD dwUIElementId)
{
    return OnElement(dwUIElementId, EElementPhase::End);
}

// The kind is found by asking for the reading interface first and the candidate interface second;
// an element with neither changes nothing and still gives S_OK. CIME's fields are filled before
// its sink is told, so the handler already sees the new contents.
HRESULT CTsfUiLessMode::OnElement(DWORD dwUIElementId, EElementPhase phase)
{
    CComRef<ITfUIElement> element;
    *element.out() = FindUIElement(dwUIElementId);
    if (!element)
        return E_INVALIDARG;
    CComRef<ITfReadingInformationUIElement> reading;
    CComRef<ITfCandidateListUIElement> candidates;
    if (SUCCEEDED(Query(element.get(), IID_ITfReadingInformationUIElement, reading)))
    {
        if (phase == EElementPhase::End)
            CIME::__CloseReadingWindow();
        else
        {
            ReadReadingElement(reading.get());
            CIME::__Sink().OnOpenReadingWnd();
        }
    }
    else if (SUCCEEDED(Query(element.get(), IID_ITfCandidateListUIElement, candidates)))
    {
        if (phase == EElementPhase::End)
        {
            // Candidate lists can overlap. With two begun, the first End takes the count from 2 to
            // 1 and the list stays open; the second takes it to 0 and closes it. The test for a
            // positive count keeps an End without a Begin from driving it negative.
            if (ms_nCandidateRefCount > 0 && --ms_nCandidateRefCount == 0)
                CIME::__CloseCandidateList();
        }
        else
        {
            if (phase == EElementPhase::Begin)
                ++ms_nCandidateRefCount;
            ReadCandidateElement(candidates.get());
            CIME::__Sink().OnOpenCandidateList();
        }
    }
    return S_OK;
}

HRESULT CTsfUiLessMode::CUIElementSink::OnActivated(DWORD dwProfileType, LANGID, REFCLSID, REFGUID catid, REFGUID, HKL,
                                                    DWORD dwFlags)
{
    if (catid != GUID_TFCAT_TIP_KEYBOARD || !(dwFlags & TF_IPSINK_FLAG_ACTIVE))
        return S_OK;
    // The compartment sinks are advised anew only for a text service profile; the language change
    // is announced either way.
    if (dwProfileType & TF_PROFILETYPE_INPUTPROCESSOR)
        ReadCompartmentState(true);
    CIME::__LanguageChange();
    return S_OK;
}

HRESULT CTsfUiLessMode::CUIElementSink::OnChange(REFGUID)
{
    return S_OK;
}

// The cookie is what UnadviseSinkOn later needs to take the sink back. One already held in
// rdwCookie is overwritten, so unadvise it before calling.
bool CTsfUiLessMode::AdviseSinkOn(IUnknown* pSourceOwner, REFIID riid, DWORD& rdwCookie)
{
    CComRef<ITfSource> source;
    if (FAILED(Query(pSourceOwner, IID_ITfSource, source)))
        return false;
    void* pSinkInterface = nullptr;
    if (FAILED(ms_pSink->QueryInterface(riid, &pSinkInterface)))
        return false;
    const HRESULT hr = source->AdviseSink(riid, static_cast<IUnknown*>(pSinkInterface), &rdwCookie);
    // A successful AdviseSink takes its own reference, so the one from QueryInterface is given
    // back in both cases.
    static_cast<IUnknown*>(pSinkInterface)->Release();
    if (FAILED(hr))
        rdwCookie = TF_INVALID_COOKIE;
    return SUCCEEDED(hr);
}

void CTsfUiLessMode::UnadviseSinkOn(IUnknown* pSourceOwner, DWORD& rdwCookie)
{
    if (rdwCookie == TF_INVALID_COOKIE)
        return;
    CComRef<ITfSource> source;
    if (SUCCEEDED(Query(pSourceOwner, IID_ITfSource, source)))
        source->UnadviseSink(rdwCookie);
    // Cleared even if the source could not be reached, so a repeated call does nothing.
    rdwCookie = TF_INVALID_COOKIE;
}

// COM must already be initialised on the calling thread. A call while a session is running changes
// nothing and returns true.
bool CTsfUiLessMode::Start()
{
    if (ms_tm)
        return true;
    void* pMgr = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgrEx, &pMgr)))
        return false;
    ms_tm = static_cast<ITfThreadMgrEx*>(pMgr);
    if (FAILED(ms_tm->ActivateEx(&ms_clientId, TF_TMAE_UIELEMENTENABLEDONLY)))
    {
        // Back to the stopped state, so that a later Start tries again from the beginning.
        ms_tm->Release();
        ms_tm = nullptr;
        return false;
    }
    // The object starts with a count of 1, and that reference belongs to ms_pSink.
    ms_pSink = new CUIElementSink;
    const bool bElement = AdviseSinkOn(ms_tm, IID_ITfUIElementSink, ms_dwUIElementSinkCookie);
    const bool bActivation = AdviseSinkOn(ms_tm, IID_ITfInputProcessorProfileActivationSink, ms_dwAlpnSinkCookie);
    const bool bCompartments = AdviseCompartmentSinks(false);
    // False here means that some sink was not advised, but the manager is active and ms_tm is set,
    // so Stop is still needed to end the session.
    return bElement && bActivation && bCompartments;
}

void CTsfUiLessMode::Stop()
{
    if (!ms_tm)
        return;
    // The sinks are taken back first, while ms_tm and ms_pSink are both set:
    // AdviseCompartmentSinks returns early without either of them, and the cookies would then
    // outlive the session.
    UnadviseSinkOn(ms_tm, ms_dwUIElementSinkCookie);
    UnadviseSinkOn(ms_tm, ms_dwAlpnSinkCookie);
    AdviseCompartmentSinks(true);
    ms_tm->Deactivate();
    ms_tm->Release();
    ms_tm = nullptr;
    if (ms_pSink)
    {
        // Drops the class's own reference; the sink deletes itself once the sources have released
        // theirs as well.
        ms_pSink->Release();
        ms_pSink = nullptr;
    }
    ms_nCandidateRefCount = 0;
}

// Turns element reports on or off within a running session. Asking for the state already in force
// does nothing, so a second advise cannot overwrite a live cookie.
void CTsfUiLessMode::AdviseElementSink(bool bOn)
{
    if (!ms_tm || !ms_pSink)
        return;
    const bool bAdvised = ms_dwUIElementSinkCookie != TF_INVALID_COOKIE;
    if (bOn == bAdvised)
        return;
    if (bOn)
        AdviseSinkOn(ms_tm, IID_ITfUIElementSink, ms_dwUIElementSinkCookie);
    else
        UnadviseSinkOn(ms_tm, ms_dwUIElementSinkCookie);
}

// All or nothing: on true the caller owns a reference to both compartments, on false it owns none.
bool CTsfUiLessMode::GetCompartments(ITfCompartment** ppOpenMode, ITfCompartment** ppConvMode)
{
    CComRef<ITfCompartmentMgr> mgr;
    if (FAILED(Query(ms_tm, IID_ITfCompartmentMgr, mgr)))
        return false;
    if (FAILED(mgr->GetCompartment(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE, ppOpenMode)))
        return false;
    if (FAILED(mgr->GetCompartment(GUID_COMPARTMENT_KEYBOARD_INPUTMODE_CONVERSION, ppConvMode)))
    {
        (*ppOpenMode)->Release();
        *ppOpenMode = nullptr;
        return false;
    }
    return true;
}

// Pass both compartments or neither: if one is null, both are fetched here. The old cookies are
// given back before any new advise, so repeated calls do not leave the sink advised twice, and
// bRemove stops after that step.
bool CTsfUiLessMode::AdviseCompartmentSinks(bool bRemove, ITfCompartment* pOpenMode, ITfCompartment* pConvMode)
{
    if (!ms_tm || !ms_pSink)
        return false;
    CComRef<ITfCompartment> openMode, convMode;
    if (!pOpenMode || !pConvMode)
    {
        if (!GetCompartments(openMode.out(), convMode.out()))
            return false;
        pOpenMode = openMode.get();
        pConvMode = convMode.get();
    }
    // Cookies belong to the compartment that gave them: the framework's compartments are the same objects each
    // time, so the old cookie is unadvised through the one at hand.
    UnadviseSinkOn(pOpenMode, ms_dwOpenModeSinkCookie);
    UnadviseSinkOn(pConvMode, ms_dwConvModeSinkCookie);
    if (bRemove)
        return true;
    const bool bOpen = AdviseSinkOn(pOpenMode, IID_ITfCompartmentEventSink, ms_dwOpenModeSinkCookie);
    const bool bConv = AdviseSinkOn(pConvMode, IID_ITfCompartmentEventSink, ms_dwConvModeSinkCookie);
    return bOpen && bConv;
}

void CTsfUiLessMode::ReadCompartmentState(bool bReadvise)
{
    CComRef<ITfCompartment> openMode, convMode;
    if (!GetCompartments(openMode.out(), convMode.out()))
        return;
    // Handing over the compartments just fetched saves a second lookup. They stay owned by the
    // local holders.
    if (bReadvise)
        AdviseCompartmentSinks(false, openMode.get(), convMode.get());
}

ITfUIElement* CTsfUiLessMode::FindUIElement(DWORD dwUIElementId)
{
    CComRef<ITfUIElementMgr> mgr;
    if (FAILED(Query(ms_tm, IID_ITfUIElementMgr, mgr)))
        return nullptr;
    ITfUIElement* pElement = nullptr;
    if (FAILED(mgr->GetUIElement(dwUIElementId, &pElement)))
        return nullptr;
    return pElement;
}

void CTsfUiLessMode::ReadCandidateElement(ITfCandidateListUIElement* pElement)
{
    UINT uSelection = 0, uCount = 0, uCurrentPage = 0;
    // The three reads must succeed before any CIME field is touched, so a failure keeps the
    // previous list whole.
    if (!pElement || FAILED(pElement->GetSelection(&uSelection)) || FAILED(pElement->GetCount(&uCount)) ||
        FAILED(pElement->GetCurrentPage(&uCurrentPage)))
        return;
    CIME::ms_iCandListIndexBase = int(uSelection);
    CIME::ms_dwCandidateCount = uCount;

    UINT uPageStart = 0, uPageEnd = 0; // an unreadable page table gives an empty page
    UINT uPageCount = 0;
    // The call without a buffer asks for the number of pages. A count above uCount + 1 is rejected
    // before it sizes the vector; the extra one lets an empty list have a single page.
    if (SUCCEEDED(pElement->GetPageIndex(nullptr, 0, &uPageCount)) && uPageCount > 0 && uPageCount <= uCount + 1)
    {
        std::vector<UINT> pageStarts(uPageCount);
        if (SUCCEEDED(pElement->GetPageIndex(pageStarts.data(), uPageCount, &uPageCount)) &&
            uCurrentPage < pageStarts.size())
        {
            // A page runs to the start of the next one, and the last page to the end of the list.
            // With starts 0, 9, 18 and 20 candidates, page 1 covers 9 to 18 and page 2 covers 18
            // to 20. The clamping keeps uPageEnd - uPageStart from wrapping around when the starts
            // are out of order or too large.
            uPageStart = std::min(pageStarts[uCurrentPage], uCount);
            uPageEnd = uCurrentPage + 1 < pageStarts.size() ? std::min(pageStarts[uCurrentPage + 1], uCount) : uCount;
            uPageEnd = std::max(uPageEnd, uPageStart);
        }
    }

    // From here the selection is relative to the page: selection 11 on a page starting at 9
    // becomes 2.
    CIME::ms_iCandListIndexBase = int(uSelection) - int(uPageStart);
    const UINT uPageSize = std::min<UINT>(uPageEnd - uPageStart, CIME::MAX_CANDLIST);
    CIME::ms_dwCandidatePageSize = uPageSize;
    // The whole array is cleared, so rows past a shorter page, and rows whose GetString fails
    // below, are empty instead of showing old text.
    for (auto& entry : CIME::ms_wszCandidate)
        entry.clear();
    for (UINT i = 0; i < uPageSize; ++i)
    {
        BSTR bstr = nullptr;
        if (FAILED(pElement->GetString(uPageStart + i, &bstr)))
            continue;
        std::u16string text = TakeBstr(bstr);
        text.resize(std::min<size_t>(text.size(), CIME::MAX_CANDIDATE_LENGTH - 1));
        CIME::ms_wszCandidate[i] = std::move(text);
    }
    // For Korean the index computed above is replaced by -1, which matches no row.
    if (CIME::__GetPrimaryLanguage() == LANG_KOREAN)
        CIME::ms_iCandListIndexBase = -1;
}

void CTsfUiLessMode::ReadReadingElement(ITfReadingInformationUIElement* pElement)
{
    if (!pElement)
        return;
    // Cleared before the string is asked for, so an element without one leaves an empty reading.
    CIME::ms_wstrReading.clear();
    UINT uMaxLength = 0, uErrorIndex = 0;
    BOOL bVertical = FALSE;
    pElement->GetMaxReadingStringLength(&uMaxLength);
    pElement->GetErrorIndex(&uErrorIndex);
    pElement->IsVerticalOrderPreferred(&bVertical);
    CIME::ms_iReadingError = int(uErrorIndex);

    BSTR bstr = nullptr;
    if (FAILED(pElement->GetString(&bstr)) || !bstr)
        return;
    CIME::ms_wstrReading = TakeBstr(bstr);

    // A vertical reading borrows the candidate fields, one character to a row. Two characters with
    // a maximum length of 4 fill rows 0 and 1, leave the rest empty and give a count of 4.
    if (bVertical)
    {
        CIME::ms_dwCandidatePageSize = CIME::MAX_CANDLIST;
        // The error index counts from 1 and 0 means none: 3 marks row 2, and 0 gives -1.
        CIME::ms_iCandListIndexBase = uErrorIndex == 0 ? -1 : int(uErrorIndex) - 1;
        CIME::ms_dwCandidateCount = uMaxLength;
        for (auto& entry : CIME::ms_wszCandidate)
            entry.clear();
        for (UINT i = 0; i < uMaxLength && i < UINT(CIME::MAX_CANDLIST); ++i)
            if (i < CIME::ms_wstrReading.size())
                CIME::ms_wszCandidate[i] = CIME::ms_wstrReading.substr(i, 1);
    }
}
