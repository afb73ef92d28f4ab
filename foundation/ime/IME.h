/*
 * Declares the text line as an editing engine driven from outside: window messages enter through
 * the WM functions, scripts through the setters and cursor moves, and the getters read the result
 * back. Text, cursor, composition, candidates and reading are static, while length limits, number
 * mode, excepted keys and the paste switch belong to the object. One registered sink receives the
 * events. Text and composition are fixed arrays with separate lengths, so those lengths and the
 * cursor have to change together with the characters.
 */
#pragma once
// The one line of text that the focused edit field shows, with its cursor, and what the input method adds to it:
// composition with its target clause, candidates and reading. Held in UTF-16; converted to the scripts' code page at
// the edges. The state is shared: the program has one text line, whichever window has the focus.
#include "foundation/ime/IMEEventSink.h"
#include "platform/ime/Imm.h"

#include <array>
#include <string>
#include <vector>

// A forward declaration is enough because the class holds only a pointer to it, which keeps the
// declaring header out of every includer.
struct ITfThreadMgrEx;

class CIME
{
public:
    // Sizes both the text and the composition array, in UTF-16 units rather than bytes or visible
    // characters. Code that adds characters has to stay within it, whatever limit SetMax has
    // stored.
    static constexpr int IMESTR_MAXLEN = 1024;
    // Sizes the candidate array, so its valid slots are 0 to 9.
    static constexpr int MAX_CANDLIST = 10;
    static constexpr int MAX_CANDIDATE_LENGTH = 256;

    CIME();
    virtual ~CIME();
    CIME(const CIME&) = delete;
    CIME& operator=(const CIME&) = delete;

    bool Initialize(HWND hWnd);
    void Uninitialize();

    void EnableIME();
    void DisableIME();
    // The flag is static although it is set through an object. CPythonIME reads it to decide
    // whether Tab and Escape are consumed.
    void EnableCaptureInput() { ms_bCaptureInput = true; }
    void DisableCaptureInput() { ms_bCaptureInput = false; }
    void SetMax(int iMax) { m_iMax = iMax; }
    void SetUserMax(int iUserMax) { m_iUserMax = iUserMax; }
    void SetNumberMode() { m_bOnlyNumberMode = true; }
    void SetStringMode() { m_bOnlyNumberMode = false; }
    // Keys are appended without a check for duplicates and stay until ClearExceptKey empties the
    // list.
    void AddExceptKey(char16_t key) { m_exceptKeys.push_back(key); }
    void ClearExceptKey() { m_exceptKeys.clear(); }
    void EnablePaste(bool bFlag) { m_bEnablePaste = bFlag; }
    void UseDefaultIME() { m_bUseDefaultIME = true; }

    // The length is in bytes of multi-byte text, not in characters.
    void SetText(const char* c_szText, int len);
    // Appends to the out text; the result is the number of bytes appended.
    int GetText(std::string& rstrText) const;
    UINT GetCodePage() const { return ms_uCodePage; }

    // Reports the page size, which is held apart from the total in ms_dwCandidateCount.
    int GetCandidateCount() const { return int(ms_dwCandidatePageSize); }
    // Appends "@9999" and the entry in UTF-8; the result is the entry's length in UTF-16 characters.
    int GetCandidate(int iIndex, std::string& rstrText) const;
    int GetCandidateSelection() const { return ms_iCandListIndexBase; }
    int GetReading(std::string& rstrText) const;
    int GetReadingError() const { return ms_iReadingError; }

    DWORD GetInputMode() const;
    void SetInputMode(DWORD dwMode);

    void MoveLeft();
    void MoveRight();
    void MoveHome();
    void MoveEnd();
    void SetCursorPosition(int iPosition);
    void Delete();

    void PasteString(const char* c_szText);
    void PasteTextFromClipBoard();

    static int GetCompositionLength() { return ms_compLen; }
    static int GetCursorPosition();
    static int GetCompositionTargetStart() { return ms_compTargetStart; }
    static int GetCompositionTargetEnd() { return ms_compTargetEnd; }
    // The raw text line and the composition, for the text renderer.
    static std::u16string_view GetTextView() { return {ms_wszText.data(), size_t(ms_textLen)}; }
    // Like the text view, this points into the static array without a copy. A view that is kept
    // sees later edits with its old length, so fetch a new one for each use.
    static std::u16string_view GetCompositionView() { return {ms_wszComposition.data(), size_t(ms_compLen)}; }
    static int GetRawCursorPosition() { return ms_curpos; }

    LRESULT WMChar(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WMStartComposition(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WMComposition(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WMEndComposition(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WMInputLanguage(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WMNotify(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);

    static void CancelComposition();
    static bool IsUILessMode() { return ms_bUILessMode; }
    static bool IsCaptureInput() { return ms_bCaptureInput; }

protected:
    // Only the pointer is stored. CPythonIME registers itself in its constructor and passes null
    // in its destructor, so the pointer does not outlive the object.
    static void SetEventSink(IIMEEventSink* pSink) { ms_pEvent = pSink; }

private:
    // The friend can reach all private state and helpers here, so a change to their meaning has to
    // be checked against that class too.
    friend class CTsfUiLessMode;

    static void __ClearText();
    static void __RefreshInputLocale();
    static void __LoadImeReadingFunctions();
    static void __LanguageChange();
    static DWORD __GetLegacyImeId();
    static void __ReadLegacyReading();
    static void __ReadCandidateList();
    static void __CloseCandidateList();
    static void __CloseReadingWindow();
    static std::string __GetCodePageTag();
    // The low word of a keyboard layout handle is the language identifier: 0x04120412 gives
    // 0x0412.
    static WORD __GetLanguage() { return LOWORD(ms_hklCurrent); }
    // Drops the sublanguage by keeping the low ten bits, so 0x0404 and 0x0804 both give 0x04 and
    // the two forms of Chinese compare equal.
    static WORD __GetPrimaryLanguage() { return PRIMARYLANGID(__GetLanguage()); }
    static IIMEEventSink& __Sink();

    bool __IsOverLimit(const char16_t* wText, int len) const;
    void __InsertString(const char16_t* wString, int len);
    void __InsertChar(char16_t wChar);

    // Per-object settings
    int m_iMax = 0;
    int m_iUserMax = 0;
    bool m_bOnlyNumberMode = false;
    std::vector<char16_t> m_exceptKeys;
    bool m_bEnablePaste = false;
    bool m_bUseDefaultIME = false;

    // Shared state
    static HWND ms_hWnd;
    static HIMC ms_hOldIMC;
    static bool ms_bInitialized;
    static bool ms_bCOMInitializedHere;
    static ITfThreadMgrEx* ms_pThreadMgr;
    static bool ms_bImm32Unavailable;
    static bool ms_bCaptureInput;
    static bool ms_bCancelling;

    static std::array<char16_t, IMESTR_MAXLEN> ms_wszText;
    static int ms_textLen;
    static int ms_curpos;
    static std::array<char16_t, IMESTR_MAXLEN> ms_wszComposition;
    static int ms_compLen;
    static int ms_compTargetStart;
    static int ms_compTargetEnd;

    static DWORD ms_dwCandidateCount;
    static int ms_iCandListIndexBase;
    static DWORD ms_dwCandidatePageSize;
    static std::array<std::u16string, MAX_CANDLIST> ms_wszCandidate;

    static std::u16string ms_wstrReading;
    static int ms_iReadingError;

    static DWORD ms_hklCurrent;
    static UINT ms_uInputCodePage;
    static UINT ms_uCodePage;
    static UINT ms_uLastInputCodePage;

    static DWORD ms_dwLegacyImeId[2];
    static DWORD ms_hklLegacyIdOf;
    static const platform::ImeFile* ms_pImeFile;
    static GetReadingStringProc ms_pGetReadingString;
    static ShowReadingWindowProc ms_pShowReadingWindow;
    static bool ms_bChineseIME;
    static bool ms_bUILessMode;

    static IIMEEventSink* ms_pEvent;
};
