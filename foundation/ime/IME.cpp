/*
 * Keeps the text being typed as UTF-16 in a fixed buffer with a cursor, and fills it from typed
 * characters, pasted text and the results of the input method's window messages. These three ways
 * in meet in __InsertString, which refuses whatever would break the length limits. Composition,
 * candidate page and reading string lie beside the text in static state shared by all CIME
 * objects, and GetText puts the composition in at the cursor. Initialize has to run before the
 * input context can be switched or cancelled. A new keyboard layout resets the code pages and may
 * clear the text. The event sink is told of changes and reads the state back.
 */
#include "foundation/ime/IME.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/ime/IMETextTags.h"
#include "foundation/ime/TsfUiLessMode.h"
#include "platform/CodePage.h"
#include "platform/ime/TextServices.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

HWND CIME::ms_hWnd = nullptr;
HIMC CIME::ms_hOldIMC = nullptr;
bool CIME::ms_bInitialized = false;
bool CIME::ms_bCOMInitializedHere = false;
ITfThreadMgrEx* CIME::ms_pThreadMgr = nullptr;
bool CIME::ms_bImm32Unavailable = false;
bool CIME::ms_bCaptureInput = false;
bool CIME::ms_bCancelling = false;
std::array<char16_t, CIME::IMESTR_MAXLEN> CIME::ms_wszText{};
int CIME::ms_textLen = 0;
// Counts UTF-16 units of ms_wszText, tag characters included, and stays between 0 and ms_textLen.
int CIME::ms_curpos = 0;
std::array<char16_t, CIME::IMESTR_MAXLEN> CIME::ms_wszComposition{};
int CIME::ms_compLen = 0;
// The clause being converted, from start up to but not including end, in units of
// ms_wszComposition; both are 0 when there is none.
int CIME::ms_compTargetStart = 0;
int CIME::ms_compTargetEnd = 0;
DWORD CIME::ms_dwCandidateCount = 0;
// The selected candidate counted from the start of the copied page, or -1 where no selection is
// given.
int CIME::ms_iCandListIndexBase = -1;
// The number of entries really copied to ms_wszCandidate, which may be less than the input
// method's page size.
DWORD CIME::ms_dwCandidatePageSize = 0;
std::array<std::u16string, CIME::MAX_CANDLIST> CIME::ms_wszCandidate;
std::u16string CIME::ms_wstrReading;
int CIME::ms_iReadingError = 0;
DWORD CIME::ms_hklCurrent = 0;
// Decodes the bytes that come in, while ms_uCodePage encodes what goes out and measures the byte
// limits. The two can differ, see __RefreshInputLocale.
UINT CIME::ms_uInputCodePage = 0;
UINT CIME::ms_uCodePage = 0;
// 65535 stands for no layout read yet, so that the first refresh does not take the code page for
// unchanged.
UINT CIME::ms_uLastInputCodePage = 65535;
// [0] is the id built by MakeImeId, [1] the low word of the file's versionLS. Both belong to the
// layout in ms_hklLegacyIdOf, and a 0 is remembered as well.
DWORD CIME::ms_dwLegacyImeId[2] = {0, 0};
DWORD CIME::ms_hklLegacyIdOf = 0;
const platform::ImeFile* CIME::ms_pImeFile = nullptr;
GetReadingStringProc CIME::ms_pGetReadingString = nullptr;
ShowReadingWindowProc CIME::ms_pShowReadingWindow = nullptr;
bool CIME::ms_bChineseIME = false;
bool CIME::ms_bUILessMode = false;
IIMEEventSink* CIME::ms_pEvent = nullptr;

namespace
{
// The language fills the low 16 bits, the minor version bits 16 to 23 and the major version the
// bits above: version 4.2 gives 0x04020000 plus the language.
constexpr DWORD MakeImeId(WORD lang, DWORD major, DWORD minor)
{
    return DWORD(lang) | (major << 24) | (minor << 16);
}
constexpr DWORD IMEID_CHT_VER42 = MakeImeId(LANG_CHT, 4, 2);
constexpr DWORD IMEID_CHT_VER43 = MakeImeId(LANG_CHT, 4, 3);
constexpr DWORD IMEID_CHT_VER44 = MakeImeId(LANG_CHT, 4, 4);
constexpr DWORD IMEID_CHT_VER50 = MakeImeId(LANG_CHT, 5, 0);
constexpr DWORD IMEID_CHT_VER51 = MakeImeId(LANG_CHT, 5, 1);
constexpr DWORD IMEID_CHT_VER52 = MakeImeId(LANG_CHT, 5, 2);
constexpr DWORD IMEID_CHT_VER60 = MakeImeId(LANG_CHT, 6, 0);
constexpr DWORD IMEID_CHT_VER70 = MakeImeId(LANG_CHT, 7, 0);
constexpr DWORD IMEID_CHS_VER41 = MakeImeId(LANG_CHS, 4, 1);
constexpr DWORD IMEID_CHS_VER42 = MakeImeId(LANG_CHS, 4, 2);
constexpr DWORD IMEID_CHS_VER53 = MakeImeId(LANG_CHS, 5, 3);

// Takes the calls while no sink is set, so that callers of __Sink need no null test. The false
// from OnProcessKey lets a typed key go on into the text.
class CNullSink final : public IIMEEventSink
{
public:
    bool OnProcessKey(int, LPARAM) override { return false; }
    void OnUpdate() override {}
    void OnChangeCodePage() override {}
    void OnOpenCandidateList() override {}
    void OnCloseCandidateList() override {}
    void OnOpenReadingWnd() override {}
    void OnCloseReadingWnd() override {}
};

std::u16string ToWide(UINT uCodePage, std::string_view text)
{
    std::u16string wide;
    platform::MultiByteToUTF16(uCodePage, text, wide);
    return wide;
}

std::string ToMultiByte(UINT uCodePage, std::u16string_view text)
{
    std::string bytes;
    platform::UTF16ToMultiByte(uCodePage, text, bytes);
    return bytes;
}

// Cuts to at most maxBytes without splitting a double-byte character.
void CutToBytes(UINT uCodePage, std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return;
    size_t end = 0;
    // Three double-byte characters cut to 5 bytes: end goes 0, 2, 4, then 4 + 2 is over 5, and 4
    // bytes stay. The text is longer than maxBytes here, so text[end] exists.
    while (end < maxBytes)
    {
        const size_t step = IsDBCSLeadByteEx(uCodePage, BYTE(text[end])) ? 2 : 1;
        if (end + step > maxBytes)
            break;
        end += step;
    }
    text.resize(end);
}

bool IsFileOneOf(const char* name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return strcasecmp(name, n) == 0; });
}

// "Kept" as given; reads a code page written in decimal, or in hexadecimal after "0x".
UINT ParseCodePage(const char* text)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return UINT(std::strtoul(text + 2, nullptr, 16));
    return UINT(std::strtoul(text, nullptr, 10));
}
} // namespace

IIMEEventSink& CIME::__Sink()
{
    static CNullSink nullSink;
    return ms_pEvent ? *ms_pEvent : nullSink;
}

CIME::CIME()
{
    if (!ms_bInitialized) // a fresh start: the layout will be read again
    {
        ms_uCodePage = GetDefaultCodePage();
        ms_uInputCodePage = ms_uCodePage;
        ms_uLastInputCodePage = 65535;
        ms_hklCurrent = 0;
        ms_hklLegacyIdOf = 0;
    }
    // The text is shared, so making another CIME empties what is being typed.
    __ClearText();
}

// The end of any one CIME shuts input down for all of them. The pointers are cleared again because
// Uninitialize returns early when nothing was initialized.
CIME::~CIME()
{
    Uninitialize();
    ms_pImeFile = nullptr;
    ms_pGetReadingString = nullptr;
    ms_pShowReadingWindow = nullptr;
}

bool CIME::Initialize(HWND hWnd)
{
    // A second call keeps the first window, even when hWnd is another one.
    if (ms_bInitialized)
        return true;
    ms_hWnd = hWnd;

    if (!ms_pThreadMgr)
    {
        // Success includes S_FALSE, COM already open on this thread, which also needs its own
        // CoUninitialize. After a failure, as with another threading model, none may follow.
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
            ms_bCOMInitializedHere = true;
        void* pMgr = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgrEx, &pMgr)))
            ms_pThreadMgr = static_cast<ITfThreadMgrEx*>(pMgr);
    }

    if (platform::LoadImm32())
    {
        ms_bImm32Unavailable = false;
        ImmDisableTextFrameService(DWORD(-1));
    }
    else
        ms_bImm32Unavailable = true;

    // Has to be set before the calls below, since CancelComposition does nothing while it is
    // false.
    ms_bInitialized = true;
    // The window's own context is remembered so that EnableIME and Uninitialize can attach it
    // again after DisableIME has taken it away.
    ms_hOldIMC = ImmGetContext(hWnd);
    ImmReleaseContext(hWnd, ms_hOldIMC);

    // The layout comes first: __LoadImeReadingFunctions looks up the input method's file by
    // ms_hklCurrent.
    __RefreshInputLocale();
    __LoadImeReadingFunctions();
    CancelComposition();
    ms_bUILessMode = CTsfUiLessMode::Start();
    // Does nothing unless the layout changed while the UI-less mode was starting.
    __RefreshInputLocale();
    return true;
}

void CIME::Uninitialize()
{
    if (!ms_bInitialized)
        return;
    CTsfUiLessMode::Stop();
    ms_bUILessMode = false;
    if (ms_hWnd)
        ImmAssociateContext(ms_hWnd, ms_hOldIMC);
    ms_hWnd = nullptr;
    ms_pImeFile = nullptr;
    ms_pGetReadingString = nullptr;
    ms_pShowReadingWindow = nullptr;
    if (ms_pThreadMgr)
    {
        // Must come before CoUninitialize, as a COM object may not be used once COM is closed on
        // its thread.
        ms_pThreadMgr->Release();
        ms_pThreadMgr = nullptr;
    }
    if (ms_bCOMInitializedHere)
    {
        CoUninitialize();
        ms_bCOMInitializedHere = false;
    }
    ms_bInitialized = false;
}

void CIME::EnableIME()
{
    if (!ms_bInitialized || !ms_hWnd)
        return;
    // Without IMM32 a request to enable ends as a request to disable.
    if (ms_bImm32Unavailable)
    {
        DisableIME();
        return;
    }
    ImmAssociateContext(ms_hWnd, ms_hOldIMC);
    // The layout may have changed in the meantime; if its code page did too, this can clear the
    // text.
    __RefreshInputLocale();
    CTsfUiLessMode::AdviseElementSink(true);
}

void CIME::DisableIME()
{
    if (!ms_bInitialized || !ms_hWnd)
        return;
    // A null context cuts the window off from the input method. ms_hOldIMC is kept for EnableIME.
    ImmAssociateContext(ms_hWnd, nullptr);
    CTsfUiLessMode::AdviseElementSink(false);
}

// Only the lengths and positions are reset. The buffers keep their old characters, so nothing may
// be read beyond ms_textLen or ms_compLen.
void CIME::__ClearText()
{
    ms_textLen = 0;
    ms_curpos = 0;
    ms_compLen = 0;
    ms_compTargetStart = 0;
    ms_compTargetEnd = 0;
}

// Replaces the whole text and drops the composition. Bytes before the first code page tag are read
// in ms_uInputCodePage, those after it in the page the tag names. A null text or negative length
// gives an empty text. Only IMESTR_MAXLEN bounds the result, not the byte limits of __IsOverLimit,
// and the cursor moves only when it would lie beyond the new end.
void CIME::SetText(const char* c_szText, int len)
{
    ms_compLen = 0;
    ms_compTargetStart = 0;
    ms_compTargetEnd = 0;
    if (!c_szText || len < 0)
        len = 0;
    const char* end = c_szText + len;
    const IIMETextTags& tags = IIMETextTags::Get();
    const char* tag = len > 0 ? tags.FindCodePageTag(c_szText, end) : end;

    std::u16string text = ToWide(ms_uInputCodePage, std::string_view(c_szText, size_t(tag - c_szText)));
    text.resize(std::min<size_t>(text.size(), IMESTR_MAXLEN));
    if (tag != end)
    {
        // The tag itself takes five bytes and is left out: with 12 bytes and the tag at 3, bytes 0
        // to 2 were converted above and bytes 8 to 11 are converted here.
        std::u16string rest = ToWide(tags.ParseCodePageTag(tag), std::string_view(tag + 5, size_t(end - tag - 5)));
        rest.resize(std::min<size_t>(rest.size(), IMESTR_MAXLEN - text.size()));
        text += rest;
    }
    std::copy(text.begin(), text.end(), ms_wszText.begin());
    ms_textLen = int(text.size());
    ms_curpos = std::min(ms_curpos, ms_textLen);
}

// Appends to rstrText and returns only the number of bytes added. The composition is shown at the
// cursor without being part of ms_wszText, and the three pieces together are cut to IMESTR_MAXLEN
// bytes.
int CIME::GetText(std::string& rstrText) const
{
    std::string text = ToMultiByte(ms_uCodePage, std::u16string_view(ms_wszText.data(), size_t(ms_curpos)));
    text += ToMultiByte(ms_uCodePage, GetCompositionView());
    text +=
        ToMultiByte(ms_uCodePage, std::u16string_view(ms_wszText.data() + ms_curpos, size_t(ms_textLen - ms_curpos)));
    CutToBytes(ms_uCodePage, text, IMESTR_MAXLEN);
    rstrText += text;
    return int(text.size());
}

int CIME::GetCandidate(int iIndex, std::string& rstrText) const
{
    if (iIndex < 0 || iIndex >= MAX_CANDLIST || ms_wszCandidate[size_t(iIndex)].empty())
        return 0;
    const std::u16string& entry = ms_wszCandidate[size_t(iIndex)];
    // Candidates go out as UTF-8 behind this tag, whatever ms_uCodePage is. The return value
    // counts UTF-16 units without the tag, unlike GetReading, which returns bytes with it.
    rstrText += "@9999";
    rstrText += ToMultiByte(CP_UTF8, entry);
    return int(entry.size());
}

int CIME::GetReading(std::string& rstrText) const
{
    if (ms_wstrReading.empty())
        return 0;
    std::string text = ToMultiByte(ms_uCodePage, ms_wstrReading);
    // Cut before the tag goes in front, so the tag stays whole and the result can reach 128 + 5
    // bytes.
    CutToBytes(ms_uCodePage, text, 128);
    text.insert(0, __GetCodePageTag());
    rstrText += text;
    return int(text.size());
}

// Empty for the system's default code page. Otherwise "@" and exactly four digits, so 950 becomes
// "@0950".
std::string CIME::__GetCodePageTag()
{
    if (ms_uCodePage == GetDefaultCodePage())
        return {};
    char tag[16];
    std::snprintf(tag, sizeof(tag), "@%04u", ms_uCodePage % 10000);
    return tag;
}

// Gives 0 when the window has no input context, as after DisableIME.
DWORD CIME::GetInputMode() const
{
    DWORD dwConversion = 0;
    DWORD dwSentence = 0;
    if (const HIMC hImc = ImmGetContext(ms_hWnd))
    {
        ImmGetConversionStatus(hImc, &dwConversion, &dwSentence);
        ImmReleaseContext(ms_hWnd, hImc);
    }
    return dwConversion;
}

void CIME::SetInputMode(DWORD dwMode)
{
    if (const HIMC hImc = ImmGetContext(ms_hWnd))
    {
        // The sentence mode is set to automatic along with it, whatever it was before.
        ImmSetConversionStatus(hImc, dwMode, IME_SMODE_AUTOMATIC);
        ImmReleaseContext(ms_hWnd, hImc);
    }
}

int CIME::GetCursorPosition()
{
    return IIMETextTags::Get().TaggedTextVisibleLength(ms_wszText.data(), ms_curpos);
}

void CIME::MoveLeft()
{
    if (ms_curpos <= 0)
        return;
    // back counts the tag characters to be passed along with the character itself: from 10 with a
    // back of 2 the cursor goes to 10 - 2 - 1 = 7, so it does not stop inside a tag.
    const int back = IIMETextTags::Get().GetTextTagBackwardLength(ms_wszText.data() + ms_curpos - 1, ms_curpos);
    ms_curpos = std::max(0, ms_curpos - back - 1);
}

void CIME::MoveRight()
{
    if (ms_curpos >= ms_textLen)
        return;
    const int forward =
        IIMETextTags::Get().GetTextTagForwardLength(ms_wszText.data() + ms_curpos, ms_textLen - ms_curpos);
    ms_curpos = std::min(ms_textLen, ms_curpos + forward + 1);
}

void CIME::MoveHome()
{
    ms_curpos = 0;
}

void CIME::MoveEnd()
{
    ms_curpos = ms_textLen;
}

void CIME::SetCursorPosition(int iPosition)
{
    // iPosition counts visible characters, while ms_curpos counts tags too. A negative position,
    // or one above the raw length, means the end of the text.
    if (iPosition < 0 || iPosition > ms_textLen)
    {
        ms_curpos = ms_textLen;
        return;
    }
    ms_curpos =
        std::min(ms_textLen, IIMETextTags::Get().TaggedTextVisibleToRawIndex(ms_wszText.data(), ms_textLen, iPosition));
}

// Removes the character at the cursor together with the tag characters before it. Backspace uses
// it too, after a MoveLeft.
void CIME::Delete()
{
    if (ms_curpos >= ms_textLen)
        return;
    const int forward =
        IIMETextTags::Get().GetTextTagForwardLength(ms_wszText.data() + ms_curpos, ms_textLen - ms_curpos);
    const int count = std::min(forward + 1, ms_textLen - ms_curpos);
    // With 10 units, the cursor at 3 and a count of 2, units 5 to 9 move to 3 to 7 and 8 units
    // remain. Copying forward is right because the text moves down.
    std::copy(ms_wszText.begin() + ms_curpos + count, ms_wszText.begin() + ms_textLen, ms_wszText.begin() + ms_curpos);
    ms_textLen -= count;
    ms_curpos = std::min(ms_curpos, ms_textLen);
}

// Tests three limits: the buffer in UTF-16 units, m_iMax in bytes of ms_uCodePage with tags, and
// m_iUserMax in bytes of the visible text alone, where 0 means no such limit. The new part is
// simply added at the end, since its place does not matter here. In code page 950, ten Chinese
// characters make 20 bytes and just fit an m_iMax of 20.
bool CIME::__IsOverLimit(const char16_t* wText, int len) const
{
    if (ms_textLen + len > IMESTR_MAXLEN)
        return true;
    std::u16string all(ms_wszText.data(), size_t(ms_textLen));
    all.append(wText, size_t(len));
    if (int64_t(ToMultiByte(ms_uCodePage, all).size()) > m_iMax)
        return true;
    if (m_iUserMax != 0 && m_iUserMax != m_iMax)
    {
        const IIMETextTags& tags = IIMETextTags::Get();
        const std::u16string visible = tags.TaggedTextToVisibleString(all.data(), int(all.size()));
        if (int64_t(ToMultiByte(ms_uCodePage, visible).size()) > m_iUserMax)
            return true;
    }
    return false;
}

// Takes the string whole or not at all; one that is too long is not shortened.
void CIME::__InsertString(const char16_t* wString, int len)
{
    if (len <= 0 || __IsOverLimit(wString, len))
        return;
    // Copied from the back because the tail moves up over itself. With 6 units, the cursor at 2
    // and a len of 3, units 2 to 5 go to 5 to 8, and the new ones fill 2 to 4. __IsOverLimit has
    // made sure of the room.
    std::copy_backward(ms_wszText.begin() + ms_curpos, ms_wszText.begin() + ms_textLen,
                       ms_wszText.begin() + ms_textLen + len);
    std::copy(wString, wString + len, ms_wszText.begin() + ms_curpos);
    ms_curpos += len;
    ms_textLen += len;
}

// The digit and key filters hold for typed characters only: pasted text and input method results
// go straight to __InsertString.
void CIME::__InsertChar(char16_t wChar)
{
    if (m_bOnlyNumberMode && !(wChar >= u'0' && wChar <= u'9'))
        return;
    if (std::find(m_exceptKeys.begin(), m_exceptKeys.end(), wChar) != m_exceptKeys.end())
        return;
    if (wChar == u'|') // a typed bar never starts a tag
    {
        const char16_t bars[2] = {u'|', u'|'};
        // Both bars go in with one call, so that the limit cannot let a single one through.
        __InsertString(bars, 2);
        return;
    }
    __InsertString(&wChar, 1);
}

void CIME::PasteString(const char* c_szText)
{
    if (!c_szText)
        return;
    std::u16string text = ToWide(ms_uInputCodePage, c_szText);
    text.resize(std::min<size_t>(text.size(), IMESTR_MAXLEN));
    __InsertString(text.data(), int(text.size()));
    // Sent even when the text was refused.
    __Sink().OnUpdate();
}

void CIME::PasteTextFromClipBoard()
{
    // The clipboard is opened last, so each successful opening reaches CloseClipboard below.
    if (!m_bEnablePaste || !OpenClipboard(ms_hWnd))
        return;
    if (const HANDLE hData = GetClipboardData(CF_TEXT))
    {
        // The data stays the clipboard's own: it is read only while locked and is not freed here.
        if (const auto* text = static_cast<const char*>(GlobalLock(hData)))
            PasteString(text);
        GlobalUnlock(hData);
    }
    CloseClipboard();
}

LRESULT CIME::WMChar(HWND, UINT, WPARAM wParam, LPARAM lParam)
{
    const BYTE ch = BYTE(wParam & 0xff);
    if (ch == VK_BACK)
    {
        // Backspace is handled before the sink is asked, so OnProcessKey does not get it from
        // here.
        if (!ms_bCaptureInput)
            return 0;
        if (ms_curpos > 0)
        {
            MoveLeft();
            Delete();
        }
        __Sink().OnUpdate();
        return 0;
    }
    // The sink sees the key even when input is not being captured, and its true keeps the key out
    // of the text.
    if (__Sink().OnProcessKey(ch, lParam))
        return 0;
    if (!ms_bCaptureInput)
        return 0;
    // A lead byte alone is half a character: it cannot be converted, and nothing is inserted for it.
    if (!IsDBCSLeadByteEx(ms_uInputCodePage, ch))
    {
        const char byte = char(ch);
        const std::u16string wide = ToWide(ms_uInputCodePage, std::string_view(&byte, 1));
        if (wide.size() == 1)
            __InsertChar(wide[0]);
    }
    __Sink().OnUpdate();
    return 0;
}

LRESULT CIME::WMStartComposition(HWND, UINT, WPARAM, LPARAM)
{
    return 1;
}

LRESULT CIME::WMComposition(HWND hWnd, UINT, WPARAM, LPARAM lParam)
{
    if (!ms_bCaptureInput)
        return 0;
    const HIMC hImc = ImmGetContext(hWnd);
    if (!hImc)
    {
        __Sink().OnUpdate();
        return 0;
    }
    std::array<char16_t, IMESTR_MAXLEN> buffer{};
    const auto readString = [&](DWORD part)
    {
        // The length comes back in bytes, 8 for four units, and negative on an error, which counts
        // as an empty string.
        const LONG bytes = ImmGetCompositionStringW(hImc, part, buffer.data(), DWORD(sizeof(buffer)));
        return bytes > 0 ? std::min(int(bytes / LONG(sizeof(char16_t))), IMESTR_MAXLEN) : 0;
    };

    // The result is handled first: it lengthens the text and moves the cursor, and a composition
    // in the same message is then measured against the longer text.
    if (lParam & GCS_RESULTSTR)
    {
        const int len = readString(GCS_RESULTSTR);
        if (len > 0)
            __InsertString(buffer.data(), len);
    }
    if (lParam & GCS_COMPATTR)
    {
        std::array<BYTE, IMESTR_MAXLEN> attributes{};
        const LONG count = std::min<LONG>(
            ImmGetCompositionStringW(hImc, GCS_COMPATTR, attributes.data(), DWORD(attributes.size())), IMESTR_MAXLEN);
        // There is one attribute per character. Two plain ones, three ATTR_TARGET_CONVERTED and a
        // plain one give start 2 and end 5. With no target clause, or a negative count, the range
        // becomes 0, 0.
        int start = 0;
        while (start < count && attributes[size_t(start)] != ATTR_TARGET_CONVERTED &&
               attributes[size_t(start)] != ATTR_TARGET_NOTCONVERTED)
            ++start;
        int end = start;
        while (end < count && attributes[size_t(end)] == attributes[size_t(start)])
            ++end;
        ms_compTargetStart = start < count ? start : 0;
        ms_compTargetEnd = start < count ? end : 0;
    }
    if (lParam & GCS_COMPSTR)
    {
        bool keep = true;
        int len = 0;
        // In this case only the text already entered is measured, and it must be shorter than
        // m_iMax; the composition may run over. In all others text and composition together have
        // to fit.
        if (ms_uCodePage == 950 && (lParam & GCS_COMPATTR))
        {
            const std::u16string text(ms_wszText.data(), size_t(ms_textLen));
            keep = int64_t(ToMultiByte(ms_uCodePage, text).size()) < m_iMax;
            if (keep)
                len = readString(GCS_COMPSTR);
        }
        else
        {
            len = readString(GCS_COMPSTR);
            keep = !__IsOverLimit(buffer.data(), len);
        }
        if (keep)
        {
            std::copy(buffer.begin(), buffer.begin() + len, ms_wszComposition.begin());
            ms_compLen = len;
        }
        else
        {
            // The input method is told as well, or it would go on with a composition that is no
            // longer kept here.
            ImmNotifyIME(hImc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
            ms_compLen = 0;
        }
    }
    ImmReleaseContext(hWnd, hImc);
    __Sink().OnUpdate();
    return 0;
}

LRESULT CIME::WMEndComposition(HWND, UINT, WPARAM, LPARAM)
{
    ms_compLen = 0;
    ms_compTargetStart = 0;
    ms_compTargetEnd = 0;
    __Sink().OnUpdate();
    return 0;
}

LRESULT CIME::WMInputLanguage(HWND, UINT, WPARAM, LPARAM)
{
    __LanguageChange();
    return 0;
}

void CIME::__LanguageChange()
{
    // Read before the refresh, because the comparison below needs the language of the old layout.
    const WORD previous = __GetLanguage();
    __RefreshInputLocale();
    __LoadImeReadingFunctions();
    if (__GetLanguage() != previous && __GetPrimaryLanguage() == LANG_KOREAN)
        CancelComposition();
    __Sink().OnChangeCodePage();
}

LRESULT CIME::WMNotify(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam)
{
    if (!ms_bCaptureInput)
        return 0;
    // In UI-less mode the candidate notices are passed over here, except for the input methods
    // that set ms_bChineseIME.
    const bool listsFromImm = !ms_bUILessMode || ms_bChineseIME;
    switch (wParam)
    {
    case IMN_CHANGECANDIDATE: // 3 and 5 alike
    case IMN_OPENCANDIDATE:
        if (listsFromImm)
        {
            __ReadCandidateList();
            // When the default window shows the list, the sink is not told to open one, though the
            // candidates have been read.
            if (m_bUseDefaultIME)
                return DefWindowProcA(hWnd, uiMsg, wParam, lParam);
            __Sink().OnOpenCandidateList();
        }
        break;
    case IMN_CLOSECANDIDATE:
        if (listsFromImm)
        {
            if (m_bUseDefaultIME)
                return DefWindowProcA(hWnd, uiMsg, wParam, lParam);
            __CloseCandidateList();
        }
        break;
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS:
        if (!ms_bUILessMode)
            __RefreshInputLocale();
        break;
    case IMN_PRIVATE:
        if (!ms_bUILessMode)
        {
            __ReadLegacyReading();
            const DWORD id = __GetLegacyImeId();
            const bool old = id == IMEID_CHS_VER41 || id == IMEID_CHS_VER42 || id == IMEID_CHT_VER42 ||
                             id == IMEID_CHT_VER43 || id == IMEID_CHT_VER44;
            const bool newer = id == IMEID_CHT_VER50 || id == IMEID_CHT_VER51 || id == IMEID_CHT_VER52 ||
                               id == IMEID_CHT_VER60 || id == IMEID_CHS_VER53;
            // For these notices the handler ends with 1 and without OnUpdate. The sink has already
            // heard from __ReadLegacyReading, which opens or closes the reading window whenever
            // the id is not 0.
            if ((old && (lParam == 1 || lParam == 2)) ||
                (newer && (lParam == 16 || lParam == 17 || lParam == 26 || lParam == 27 || lParam == 28)))
                return 1;
        }
        break;
    default:
        break;
    }
    __Sink().OnUpdate();
    return 0;
}

void CIME::CancelComposition()
{
    // Cancelling makes the input method send messages, and handling them could lead back here; the
    // flag ends such a nested call at once.
    if (!ms_bInitialized || ms_bCancelling)
        return;
    ms_bCancelling = true;
    if (const HIMC hImc = ImmGetContext(ms_hWnd))
    {
        ImmNotifyIME(hImc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        if (ms_bUILessMode)
        {
            const char16_t empty[1] = {0};
            ImmSetCompositionStringW(hImc, SCS_SETSTR, empty, sizeof(char16_t), empty, sizeof(char16_t));
        }
        ImmNotifyIME(hImc, NI_CLOSECANDIDATE, 0, 0);
        ImmReleaseContext(ms_hWnd, hImc);
    }
    // Done without an input context too, so no old candidates remain. ms_compLen is not touched
    // here.
    __CloseCandidateList();
    ms_bCancelling = false;
}

void CIME::__RefreshInputLocale()
{
    // Only the low 32 bits are kept. On 64-bit systems the handle can be sign-extended, and
    // 0xFFFFFFFFE0080404 then still equals the 0xE0080404 that __GetLegacyImeId looks for.
    const DWORD hkl = DWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
    if (hkl == ms_hklCurrent)
        return;
    ms_hklCurrent = hkl;

    char szCodePage[8] = {};
    if (!GetLocaleInfoA(MAKELCID(__GetLanguage(), SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, szCodePage,
                        int(sizeof(szCodePage))))
        return;
    const UINT uCodePage = ParseCodePage(szCodePage);
    // Switching between layouts with the same code page ends here and keeps the text.
    if (uCodePage == ms_uLastInputCodePage)
        return;
    ms_uLastInputCodePage = uCodePage;
    ms_uInputCodePage = uCodePage;
    // An ms_uCodePage of 1256 stays, and with it the text; only the input code page follows the
    // layout.
    if (ms_uCodePage != 1256)
    {
        ms_uCodePage = uCodePage;
        __ClearText();
    }
}

void CIME::__LoadImeReadingFunctions()
{
    // Cleared first, so that each early return below leaves no function of the former layout's
    // input method.
    ms_pGetReadingString = nullptr;
    ms_pShowReadingWindow = nullptr;
    ms_bChineseIME = false;

    char szImeFile[260] = {};
    if (!ImmGetIMEFileNameA(reinterpret_cast<HKL>(uintptr_t(ms_hklCurrent)), szImeFile, sizeof(szImeFile)))
        return;
    ms_bChineseIME = IsFileOneOf(szImeFile, {"QQPINYIN.IME", "SOGOUPY.IME", "GOOGLEPINYIN2.IME"});
    if (ms_bUILessMode)
        return;
    ms_pImeFile = platform::LoadImeFile(szImeFile);
    if (!ms_pImeFile)
        return;
    ms_pGetReadingString = ms_pImeFile->getReadingString;
    ms_pShowReadingWindow = ms_pImeFile->showReadingWindow;
    if (ms_pShowReadingWindow)
    {
        if (const HIMC hImc = ImmGetContext(ms_hWnd))
        {
            // Hides the input method's own reading window, as the reading is passed to the sink
            // instead.
            ms_pShowReadingWindow(hImc, FALSE);
            ImmReleaseContext(ms_hWnd, hImc);
        }
    }
}

DWORD CIME::__GetLegacyImeId()
{
    if (ms_hklLegacyIdOf == ms_hklCurrent && ms_hklCurrent != 0)
        return ms_dwLegacyImeId[0];
    ms_hklLegacyIdOf = ms_hklCurrent;
    ms_dwLegacyImeId[0] = ms_dwLegacyImeId[1] = 0;

    // Taken as version 7.0 without looking at the input method's file.
    if (ms_bUILessMode && __GetLanguage() == LANG_CHT)
    {
        ms_dwLegacyImeId[0] = IMEID_CHT_VER70;
        return ms_dwLegacyImeId[0];
    }
    switch (ms_hklCurrent)
    {
    case 0xE0080404:
    case 0xE0090404:
    case 0xE00A0404:
    case 0xE00B0404:
    case 0xE00E0804:
        break;
    default:
        return 0;
    }
    char szImeFile[260] = {};
    if (!ImmGetIMEFileNameA(reinterpret_cast<HKL>(uintptr_t(ms_hklCurrent)), szImeFile, sizeof(szImeFile)))
        return 0;
    const platform::ImeFile* file = platform::LoadImeFile(szImeFile);
    if (!file)
        return 0;
    // A file with a reading function is accepted whatever its name and version. One without it
    // needs a name from this list and, further down, a known version.
    if (!file->getReadingString &&
        !IsFileOneOf(szImeFile, {"TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME", "PINTLGNT.IME", "MSSCIPYA.IME"}))
        return 0;
    // A versionMS of 0x00050001 gives major 5 and minor 1.
    const DWORD major = HIWORD(file->versionMS);
    const DWORD minor = LOWORD(file->versionMS);
    const DWORD id = MakeImeId(__GetLanguage(), major, minor);
    if (!file->getReadingString)
    {
        const DWORD known[] = {IMEID_CHT_VER42, IMEID_CHT_VER43, IMEID_CHT_VER44, IMEID_CHT_VER50, IMEID_CHT_VER51,
                               IMEID_CHT_VER52, IMEID_CHT_VER60, IMEID_CHS_VER41, IMEID_CHS_VER42, IMEID_CHS_VER53};
        if (std::find(std::begin(known), std::end(known), id) == std::end(known))
            return 0;
    }
    ms_dwLegacyImeId[0] = id;
    ms_dwLegacyImeId[1] = LOWORD(file->versionLS);
    return id;
}

void CIME::__ReadLegacyReading()
{
    // For other input methods the reading and its window stay as they are.
    if (!__GetLegacyImeId())
        return;
    ms_wstrReading.clear();
    // Without the reading function the reading sits in the input method's private data, which is not read here.
    if (ms_pGetReadingString)
    {
        if (const HIMC hImc = ImmGetContext(ms_hWnd))
        {
            INT iError = 0;
            BOOL bVertical = FALSE;
            UINT uMaxLen = 0;
            // A first call with length 0 only asks for the size. A reading longer than
            // IMESTR_MAXLEN is not fetched, so it counts as empty and the window closes.
            const UINT uLen = ms_pGetReadingString(hImc, 0, nullptr, &iError, &bVertical, &uMaxLen);
            if (uLen > 0 && uLen <= IMESTR_MAXLEN)
            {
                std::u16string reading(uLen, u'\0');
                const UINT got = ms_pGetReadingString(hImc, uLen, reading.data(), &iError, &bVertical, &uMaxLen);
                reading.resize(std::min(got, uLen));
                ms_wstrReading = reading;
                ms_iReadingError = iError;
            }
            ImmReleaseContext(ms_hWnd, hImc);
        }
    }
    if (ms_wstrReading.empty())
        __CloseReadingWindow();
    else
        __Sink().OnOpenReadingWnd();
}

void CIME::__ReadCandidateList()
{
    const HIMC hImc = ImmGetContext(ms_hWnd);
    if (!hImc)
        return;
    const DWORD dwSize = ImmGetCandidateListW(hImc, 0, nullptr, 0);
    std::vector<BYTE> buffer(dwSize);
    constexpr size_t kHead = offsetof(CANDIDATELIST, dwOffset);
    if (dwSize < kHead || ImmGetCandidateListW(hImc, 0, reinterpret_cast<CANDIDATELIST*>(buffer.data()), dwSize) == 0)
    {
        ImmReleaseContext(ms_hWnd, hImc);
        return;
    }
    ImmReleaseContext(ms_hWnd, hImc);

    // The six DWORDs before dwOffset are size, style, count, selection, page start and page size.
    // They take 24 bytes, which the test against kHead has shown to be there.
    DWORD head[6];
    std::memcpy(head, buffer.data(), sizeof(head));
    const DWORD count = head[2], selection = head[3], listPageStart = head[4], listPageSize = head[5];
    // Worked out in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass. From here on each offset below count lies inside the buffer.
    if (uint64_t(kHead) + uint64_t(count) * sizeof(DWORD) > dwSize)
        return;
    // The candidate strings, each checked to lie inside the list.
    const auto candidate = [&](DWORD i) -> std::u16string
    {
        DWORD offset = 0;
        std::memcpy(&offset, buffer.data() + kHead + i * sizeof(DWORD), sizeof(offset));
        std::u16string text;
        // Ends at the null or at the end of the buffer; an offset outside the list gives an empty
        // string.
        for (uint64_t at = offset; at + sizeof(char16_t) <= dwSize; at += sizeof(char16_t))
        {
            char16_t c;
            std::memcpy(&c, buffer.data() + at, sizeof(c));
            if (!c)
                break;
            text.push_back(c);
        }
        return text;
    };

    ms_iCandListIndexBase = int(selection);
    ms_dwCandidateCount = count;

    DWORD pageStart = 0;
    DWORD pageSize = 0;
    // Here pages are made by width: each candidate takes its length plus 1, and a page holds up to
    // 36. With candidates of 10 characters, three take 33 and the fourth opens a new page. For
    // selection 4 the page starts at 3, the loop stops at 6, and pageSize is 3.
    if (__GetLanguage() == LANG_CHS)
    {
        DWORD sum = 0;
        DWORD stop = count;
        for (DWORD i = 0; i < count; ++i)
        {
            const DWORD length = DWORD(candidate(i).size()) + 1;
            sum += length;
            if (sum > 36)
            {
                if (selection < i)
                {
                    stop = i;
                    break;
                }
                pageStart = i;
                sum = length;
            }
        }
        pageSize = std::min<DWORD>(stop - pageStart, MAX_CANDLIST);
    }
    else
    {
        pageSize = std::min<DWORD>(listPageSize, MAX_CANDLIST);
        // Outside UI-less mode the page start is the selection rounded down to a multiple of nine:
        // 13 gives 9, and the index within the page is 4.
        pageStart = ms_bUILessMode ? listPageStart : (selection / 9) * 9;
    }

    ms_iCandListIndexBase = int(selection) - int(pageStart);
    if (__GetLanguage() == LANG_CHS && !__GetLegacyImeId())
        ms_iCandListIndexBase = -1;

    for (auto& entry : ms_wszCandidate)
        entry.clear();
    DWORD copied = 0;
    // The second test shortens the last page: with 20 candidates, a start of 18 and a size of 9,
    // two are copied.
    for (DWORD i = 0; i < pageSize && pageStart + i < count; ++i, ++copied)
    {
        std::u16string text = candidate(pageStart + i);
        text.resize(std::min<size_t>(text.size(), MAX_CANDIDATE_LENGTH - 1));
        ms_wszCandidate[i] = std::move(text);
    }
    ms_dwCandidatePageSize = copied;

    if (__GetPrimaryLanguage() == LANG_KOREAN || (__GetLanguage() == LANG_CHT && !__GetLegacyImeId()))
        ms_iCandListIndexBase = -1;
}

void CIME::__CloseCandidateList()
{
    for (auto& entry : ms_wszCandidate)
        entry.clear();
    ms_dwCandidateCount = 0;
    ms_dwCandidatePageSize = 0;
    // Told last, so a sink that reads the candidates now finds none.
    __Sink().OnCloseCandidateList();
}

// Changes no state itself: __ReadLegacyReading calls it once ms_wstrReading is already empty.
void CIME::__CloseReadingWindow()
{
    __Sink().OnCloseReadingWnd();
}
