#pragma once
// The text services framework in the shapes the input code calls: a thread manager activated for user-interface
// elements only, element sinks, profile activation and compartments. Headless the service is not there
// (CoCreateInstance fails); tests install a fake thread manager and drive candidate and reading elements through it.
#include "platform/Com.h"
#include "platform/ime/Imm.h"

#include <string>
#include <vector>

using TfClientId = DWORD;
using BSTR = char16_t*;

BSTR SysAllocString(const char16_t* psz);
void SysFreeString(BSTR bstrString);

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);

constexpr DWORD TF_TMAE_UIELEMENTENABLEDONLY = 0x00000004;
constexpr DWORD TF_INVALID_COOKIE = 0xFFFFFFFF;
constexpr DWORD TF_PROFILETYPE_INPUTPROCESSOR = 0x0001;
constexpr DWORD TF_PROFILETYPE_KEYBOARDLAYOUT = 0x0002;
constexpr DWORD TF_IPSINK_FLAG_ACTIVE = 0x0001;

inline constexpr CLSID CLSID_TF_ThreadMgr = {
    0x529A9E6B, 0x6587, 0x4F23, {0xAB, 0x9E, 0x9C, 0x7D, 0x68, 0x3E, 0x3C, 0x50}};
inline constexpr IID IID_ITfThreadMgrEx = {
    0x3E90ADE3, 0x7594, 0x4CB0, {0xBB, 0x58, 0x69, 0x62, 0x8F, 0x5F, 0x45, 0x8C}};
inline constexpr IID IID_ITfSource = {0x4EA48A35, 0x60AE, 0x446F, {0x8F, 0xD6, 0xE6, 0xA8, 0xD8, 0x24, 0x59, 0xF7}};
inline constexpr IID IID_ITfUIElementMgr = {
    0xEA1EA135, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfUIElementSink = {
    0xEA1EA136, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfUIElement = {0xEA1EA137, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfCandidateListUIElement = {
    0xEA1EA138, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfReadingInformationUIElement = {
    0xEA1EA139, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfInputProcessorProfileActivationSink = {
    0x71C6E74E, 0x0F28, 0x11D8, {0xA8, 0x2A, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr IID IID_ITfCompartmentMgr = {
    0x7DCF57AC, 0x18AD, 0x438B, {0x82, 0x4D, 0x97, 0x9B, 0xFF, 0xB7, 0x4B, 0x7C}};
inline constexpr IID IID_ITfCompartment = {
    0xBB08F7A9, 0x607A, 0x4384, {0x86, 0x23, 0x05, 0x68, 0x92, 0xB6, 0x43, 0x71}};
inline constexpr IID IID_ITfCompartmentEventSink = {
    0x743ABD5F, 0xF26D, 0x48DF, {0x8C, 0xC5, 0x23, 0x84, 0x92, 0x41, 0x9B, 0x64}};
inline constexpr GUID GUID_TFCAT_TIP_KEYBOARD = {
    0x34745C63, 0xB2F0, 0x4784, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};
inline constexpr GUID GUID_COMPARTMENT_KEYBOARD_OPENCLOSE = {
    0x58273AAD, 0x01BB, 0x4164, {0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D}};
inline constexpr GUID GUID_COMPARTMENT_KEYBOARD_INPUTMODE_CONVERSION = {
    0xCCF05DD8, 0x4A87, 0x11D7, {0xA6, 0xE2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct ITfThreadMgrEx : IUnknown
{
    virtual HRESULT ActivateEx(TfClientId* ptid, DWORD dwFlags) = 0;
    virtual HRESULT Deactivate() = 0;
};

struct ITfSource : IUnknown
{
    virtual HRESULT AdviseSink(REFIID riid, IUnknown* punk, DWORD* pdwCookie) = 0;
    virtual HRESULT UnadviseSink(DWORD dwCookie) = 0;
};

struct ITfUIElement : IUnknown
{
    virtual HRESULT GetGUID(GUID* pguid) = 0;
    virtual HRESULT Show(BOOL bShow) = 0;
    virtual HRESULT IsShown(BOOL* pbShow) = 0;
};

struct ITfCandidateListUIElement : ITfUIElement
{
    virtual HRESULT GetCount(UINT* puCount) = 0;
    virtual HRESULT GetSelection(UINT* puIndex) = 0;
    virtual HRESULT GetString(UINT uIndex, BSTR* pstr) = 0;
    // With pIndex null only the page count is returned.
    virtual HRESULT GetPageIndex(UINT* pIndex, UINT uSize, UINT* puPageCnt) = 0;
    virtual HRESULT GetCurrentPage(UINT* puPage) = 0;
};

struct ITfReadingInformationUIElement : ITfUIElement
{
    virtual HRESULT GetString(BSTR* pstr) = 0;
    virtual HRESULT GetMaxReadingStringLength(UINT* pcchMax) = 0;
    virtual HRESULT GetErrorIndex(UINT* pErrorIndex) = 0;
    virtual HRESULT IsVerticalOrderPreferred(BOOL* pfVertical) = 0;
};

struct ITfUIElementMgr : IUnknown
{
    virtual HRESULT GetUIElement(DWORD dwUIELementId, ITfUIElement** ppElement) = 0;
};

struct ITfCompartment : IUnknown
{
};

struct ITfCompartmentMgr : IUnknown
{
    virtual HRESULT GetCompartment(REFGUID rguid, ITfCompartment** ppcomp) = 0;
};

struct ITfUIElementSink : IUnknown
{
    virtual HRESULT BeginUIElement(DWORD dwUIElementId, BOOL* pbShow) = 0;
    virtual HRESULT UpdateUIElement(DWORD dwUIElementId) = 0;
    virtual HRESULT EndUIElement(DWORD dwUIElementId) = 0;
};

struct ITfInputProcessorProfileActivationSink : IUnknown
{
    virtual HRESULT OnActivated(DWORD dwProfileType, LANGID langid, REFCLSID clsid, REFGUID catid, REFGUID guidProfile,
                                HKL hkl, DWORD dwFlags) = 0;
};

struct ITfCompartmentEventSink : IUnknown
{
    virtual HRESULT OnChange(REFGUID rguid) = 0;
};

namespace platform::tsf
{
struct CandidateElement
{
    std::vector<std::u16string> strings;
    UINT selection = 0;
    std::vector<UINT> pageStarts{0};
    UINT currentPage = 0;
    bool pageIndexFails = false;
};

struct ReadingElement
{
    std::u16string reading;
    bool hasString = true;
    UINT maxLength = 0;
    UINT errorIndex = 0;
    bool vertical = false;
};

// Installs (or removes) the fake service; removing it also forgets its elements. The fake thread manager lives
// while the program holds it.
void Install(bool available);
// Fault injection: the next activation fails.
void FailNextActivate();
void SetCandidateElement(DWORD id, CandidateElement element);
void SetReadingElement(DWORD id, ReadingElement element);
void RemoveElement(DWORD id);
// The framework calling the advised element sink; E_UNEXPECTED when none is advised. Begin reports whether the
// client let the element be shown.
HRESULT BeginElement(DWORD id, BOOL* pbShow = nullptr);
HRESULT UpdateElement(DWORD id);
HRESULT EndElement(DWORD id);
// The framework calling the advised activation sink.
HRESULT ActivateProfile(DWORD profileType, LANGID langid, REFGUID catid, DWORD flags);
// Sinks currently advised of each kind, and advise calls made in all.
int GetAdvisedCount(REFIID riid);
int GetAdviseCalls(REFIID riid);
bool IsActivated();
} // namespace platform::tsf
