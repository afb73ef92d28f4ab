/*
 * Declares a class of static members around one framework session, with a nested COM object for
 * the framework to call. Client code brackets the session with Start and Stop, and the sink's
 * three element methods all lead to OnElement. The static pointers, cookies and list count are
 * shared by both sides, so they are valid as a set only between Start and Stop.
 */
#pragma once
// Text services in user-interface-less mode: the input methods show no candidate or reading windows of their own
// and report them as elements, which are read into the text line's lists.
#include "platform/ime/TextServices.h"

class CTsfUiLessMode
{
public:
    // One object serves three sink interfaces and shares a single reference count between them,
    // whichever interface a caller holds.
    class CUIElementSink final : public ITfUIElementSink,
                                 public ITfInputProcessorProfileActivationSink,
                                 public ITfCompartmentEventSink
    {
    public:
        CUIElementSink() = default;

        HRESULT QueryInterface(REFIID riid, void** ppvObj) override;
        ULONG AddRef() override;
        ULONG Release() override;

        HRESULT BeginUIElement(DWORD dwUIElementId, BOOL* pbShow) override;
        HRESULT UpdateUIElement(DWORD dwUIElementId) override;
        HRESULT EndUIElement(DWORD dwUIElementId) override;

        HRESULT OnActivated(DWORD dwProfileType, LANGID langid, REFCLSID clsid, REFGUID catid, REFGUID guidProfile,
                            HKL hkl, DWORD dwFlags) override;

        HRESULT OnChange(REFGUID rguid) override;

    private:
        // Private, so the object has to be made with new and can end only through Release.
        ~CUIElementSink() = default;
        // Starts at 1 for the creator, who must call Release once.
        ULONG m_cRef = 1;
    };

    static bool Start();
    static void Stop();
    static void AdviseElementSink(bool bOn);
    static bool AdviseCompartmentSinks(bool bRemove, ITfCompartment* pOpenMode = nullptr,
                                       ITfCompartment* pConvMode = nullptr);
    static void ReadCompartmentState(bool bReadvise);
    // The caller releases the element.
    static ITfUIElement* FindUIElement(DWORD dwUIElementId);
    static void ReadCandidateElement(ITfCandidateListUIElement* pElement);
    static void ReadReadingElement(ITfReadingInformationUIElement* pElement);

    static int GetOpenCandidateCount() { return ms_nCandidateRefCount; }

private:
    enum class EElementPhase
    {
        Begin,
        Update,
        End
    };
    static HRESULT OnElement(DWORD dwUIElementId, EElementPhase phase);
    static bool GetCompartments(ITfCompartment** ppOpenMode, ITfCompartment** ppConvMode);
    static bool AdviseSinkOn(IUnknown* pSourceOwner, REFIID riid, DWORD& rdwCookie);
    static void UnadviseSinkOn(IUnknown* pSourceOwner, DWORD& rdwCookie);

    static ITfThreadMgrEx* ms_tm;
    static TfClientId ms_clientId;
    static CUIElementSink* ms_pSink;
    // In all four cookies TF_INVALID_COOKIE means that the sink is not advised, and
    // AdviseElementSink reads its current state from that.
    static DWORD ms_dwUIElementSinkCookie;
    static DWORD ms_dwAlpnSinkCookie;
    static DWORD ms_dwOpenModeSinkCookie;
    static DWORD ms_dwConvModeSinkCookie;
    // Candidate lists begun and not yet ended; Stop sets it back to 0.
    static int ms_nCandidateRefCount;
};
