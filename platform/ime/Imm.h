#pragma once
// The input-method manager (IMM32) headless: keyboard layouts and their code pages, one input context per window
// with composition, result, attributes, candidate list and conversion status, all set by tests through the fake
// below, and the input-method files a layout names.
#include "platform/window/Window.h"

#include <string>
#include <string_view>
#include <vector>

struct HIMC__;
using HIMC = HIMC__*;
struct HKL__;
using HKL = HKL__*;
using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;

#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define MAKELCID(lgid, srtid)                                                                                          \
    (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) |                                         \
                        static_cast<DWORD>(static_cast<WORD>(lgid))))
constexpr WORD SORT_DEFAULT = 0;

constexpr WORD LANG_ARABIC = 0x01;
constexpr WORD LANG_CHINESE = 0x04;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD LANG_KOREAN = 0x12;
constexpr LANGID LANG_CHS = 0x0804; // Chinese simplified, 2052
constexpr LANGID LANG_CHT = 0x0404; // Chinese traditional, 1028

constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;

// Composition string parts
constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD SCS_SETSTR = GCS_COMPREADSTR | GCS_COMPSTR;

// Clause attributes
constexpr BYTE ATTR_INPUT = 0x00;
constexpr BYTE ATTR_TARGET_CONVERTED = 0x01;
constexpr BYTE ATTR_CONVERTED = 0x02;
constexpr BYTE ATTR_TARGET_NOTCONVERTED = 0x03;
constexpr BYTE ATTR_INPUT_ERROR = 0x04;

// ImmNotifyIME
constexpr DWORD NI_OPENCANDIDATE = 0x0010;
constexpr DWORD NI_CLOSECANDIDATE = 0x0011;
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CANCEL = 0x0004;

// WM_IME_NOTIFY commands
constexpr WPARAM IMN_CLOSESTATUSWINDOW = 0x0001;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETCONVERSIONMODE = 0x0006;
constexpr WPARAM IMN_SETSENTENCEMODE = 0x0007;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
constexpr WPARAM IMN_PRIVATE = 0x000E;

// Conversion and sentence modes
constexpr DWORD IME_CMODE_ALPHANUMERIC = 0x0000;
constexpr DWORD IME_CMODE_NATIVE = 0x0001;
constexpr DWORD IME_CMODE_KATAKANA = 0x0002;
constexpr DWORD IME_CMODE_FULLSHAPE = 0x0008;
constexpr DWORD IME_SMODE_NONE = 0x0000;
constexpr DWORD IME_SMODE_AUTOMATIC = 0x0004;

// A candidate list as the manager hands it out: this header, then dwCount offsets (from the start of the list)
// of NUL-terminated UTF-16 strings.
struct CANDIDATELIST
{
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};
constexpr DWORD IME_CAND_READ = 0x0001;

HKL GetKeyboardLayout(DWORD idThread);
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData);

HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);
HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC);
// Sizes in bytes; a buffer length of 0 asks for the size. Attributes are one byte per character.
LONG ImmGetCompositionStringW(HIMC hIMC, DWORD dwIndex, void* lpBuf, DWORD dwBufLen);
BOOL ImmSetCompositionStringW(HIMC hIMC, DWORD dwIndex, const void* lpComp, DWORD dwCompLen, const void* lpRead,
                              DWORD dwReadLen);
BOOL ImmNotifyIME(HIMC hIMC, DWORD dwAction, DWORD dwIndex, DWORD dwValue);
DWORD ImmGetCandidateListW(HIMC hIMC, DWORD deIndex, CANDIDATELIST* lpCandList, DWORD dwBufLen);
BOOL ImmGetConversionStatus(HIMC hIMC, DWORD* lpfdwConversion, DWORD* lpfdwSentence);
BOOL ImmSetConversionStatus(HIMC hIMC, DWORD fdwConversion, DWORD fdwSentence);
UINT ImmGetIMEFileNameA(HKL hKL, char* lpszFileName, UINT uBufLen);
BOOL ImmDisableTextFrameService(DWORD idThread);

// Optional entry points of an input-method file.
using GetReadingStringProc = UINT (*)(HIMC hIMC, UINT uReadingBufLen, char16_t* lpwReadingBuf, INT* pnErrorIndex,
                                      BOOL* pfIsVertical, UINT* puMaxReadingLen);
using ShowReadingWindowProc = BOOL (*)(HIMC hIMC, BOOL bShow);

namespace platform
{
// An input-method file as the loader sees it: its two optional entry points and its file version.
struct ImeFile
{
    std::string fileName;
    GetReadingStringProc getReadingString = nullptr;
    ShowReadingWindowProc showReadingWindow = nullptr;
    DWORD versionMS = 0; // major << 16 | minor
    DWORD versionLS = 0;
};
// Whether the manager's library loads at all.
bool LoadImm32();
// The file of that name (compared without regard to case), or null when none is installed.
const ImeFile* LoadImeFile(std::string_view fileName);

namespace imm
{
// A fresh system: layout 0x04120412 (Korean), no input-method files, empty contexts, the library present.
void Reset();
void SetImm32Present(bool present);
void SetKeyboardLayout(DWORD hkl, std::string imeFileName = {});
void InstallImeFile(ImeFile file);

// The context every window starts with.
HIMC GetDefaultContext();
void SetComposition(std::u16string text, std::vector<BYTE> attributes = {});
// The caret inside the composition (GCS_CURSORPOS), in characters.
void SetCompositionCursor(int cursor);
void SetResult(std::u16string text);
void SetCandidates(std::vector<std::u16string> candidates, DWORD selection, DWORD pageStart, DWORD pageSize);
void ClearCandidates();
std::u16string GetComposition();

// What the program asked of the manager.
int GetCancelCount();
int GetCloseCandidateCount();
HIMC GetAssociatedContext(HWND hWnd);
} // namespace imm
} // namespace platform
