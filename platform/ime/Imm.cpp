/*
 * Provides the Windows input method calls from in-memory state instead of a system input method.
 * The platform::imm functions put text, candidates, layouts and files into one shared State, and
 * the Imm functions hand them out through the usual handles and buffer conventions. A window uses
 * the default context unless ImmAssociateContext gave it another or none. Cancel and close
 * requests clear the matching data and are counted, so a caller can check that they were made.
 * Reset returns everything to its starting values.
 */
#include "platform/ime/Imm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

// What an HIMC points to. The attributes hold one byte per UTF-16 unit of the composition, and the
// code that changes the text keeps both lengths equal.
struct HIMC__
{
    std::u16string composition;
    std::vector<BYTE> attributes;
    int cursor = 0;
    std::u16string result;
    std::vector<std::u16string> candidates;
    DWORD selection = 0;
    DWORD pageStart = 0;
    DWORD pageSize = 0;
    DWORD conversion = IME_CMODE_NATIVE;
    DWORD sentence = IME_SMODE_NONE;
};

namespace
{
struct State
{
    HIMC__ context;
    std::map<HWND, HIMC> associations; // windows not listed have the default context
    DWORD layout = 0x04120412;
    std::map<DWORD, std::string> layoutFiles;
    std::vector<platform::ImeFile> files;
    bool imm32 = true;
    int cancels = 0;
    int closeCandidates = 0;
};

// Built on first use, so it is ready even for calls made while other statics are being
// initialised.
State& S()
{
    static State state;
    return state;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // The cast matters: tolower is undefined for
                                                  // negative values, which a plain char above 127 can
                                                  // be.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// Shared buffer rule: with no buffer or a length of 0 it returns the size needed in bytes,
// otherwise it copies what fits and returns that amount. No terminator is added.
LONG CopyOut(const void* data, size_t bytes, void* lpBuf, DWORD dwBufLen)
{
    if (dwBufLen == 0 || !lpBuf)
        return LONG(bytes);
    const size_t n = std::min<size_t>(bytes, dwBufLen);
    std::memcpy(lpBuf, data, n);
    return LONG(n);
}

// Chinese is matched on the full language id because its variants need different pages: 0x0804
// gives 936 and 0x0404 gives 950. The rest go by primary language, so 0x0412 is reduced to Korean
// and gives 949.
UINT AnsiCodePage(WORD lang)
{
    switch (lang)
    {
    case 0x0804: // Chinese simplified
    case 0x1004: // Singapore
        return 936;
    case 0x0404: // Chinese traditional
    case 0x0c04: // Hong Kong
        return 950;
    default:
        break;
    }
    switch (PRIMARYLANGID(lang))
    {
    case LANG_KOREAN:
        return 949;
    case LANG_JAPANESE:
        return 932;
    case LANG_ARABIC:
    case 0x29: // Farsi
        return 1256;
    case 0x1e: // Thai
        return 874;
    case 0x2a: // Vietnamese
        return 1258;
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x02: // Bulgarian
        return 1251;
    case 0x08: // Greek
        return 1253;
    case 0x1f: // Turkish
        return 1254;
    case 0x0d: // Hebrew
        return 1255;
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return 1257;
    case 0x15: // Polish
    case 0x05: // Czech
    case 0x0e: // Hungarian
    case 0x18: // Romanian
        return 1250;
    default:
        return 1252;
    }
}
} // namespace

HKL GetKeyboardLayout(DWORD)
{
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(S().layout));
}

// Answers only the query for the ANSI code page, as decimal text. Lengths include the terminator:
// "949" returns 4. A length of 0 asks for the size, and a buffer too small gets nothing and
// returns 0.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData)
{
    if (LCType != LOCALE_IDEFAULTANSICODEPAGE)
        return 0;
    char text[16];
    const int n = std::snprintf(text, sizeof(text), "%u", AnsiCodePage(WORD(Locale & 0xffff)));
    if (cchData == 0)
        return n + 1;
    if (!lpLCData || cchData < n + 1)
        return 0;
    std::memcpy(lpLCData, text, size_t(n) + 1);
    return n + 1;
}

HIMC ImmGetContext(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return nullptr;
    const auto it = S().associations.find(hWnd);
    // A window listed with a null context gets null, which differs from one not listed at all.
    return it == S().associations.end() ? &S().context : it->second;
}

BOOL ImmReleaseContext(HWND, HIMC hIMC)
{
    return hIMC ? TRUE : FALSE;
}

HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC)
{
    if (!IsWindow(hWnd))
        return nullptr;
    // Must be read before the map is changed, so that the caller can restore it later.
    const HIMC previous = ImmGetContext(hWnd);
    S().associations[hWnd] = hIMC;
    return previous;
}

// Sizes are in bytes, so a text of three characters reports 6. The cursor position is returned
// directly and ignores the buffer.
LONG ImmGetCompositionStringW(HIMC hIMC, DWORD dwIndex, void* lpBuf, DWORD dwBufLen)
{
    if (!hIMC)
        return -1; // IMM_ERROR_GENERAL
    switch (dwIndex)
    {
    case GCS_COMPSTR:
        return CopyOut(hIMC->composition.data(), hIMC->composition.size() * sizeof(char16_t), lpBuf, dwBufLen);
    case GCS_RESULTSTR:
        return CopyOut(hIMC->result.data(), hIMC->result.size() * sizeof(char16_t), lpBuf, dwBufLen);
    case GCS_COMPATTR:
        return CopyOut(hIMC->attributes.data(), hIMC->attributes.size(), lpBuf, dwBufLen);
    case GCS_CURSORPOS:
        return hIMC->cursor;
    default:
        return 0;
    }
}

BOOL ImmSetCompositionStringW(HIMC hIMC, DWORD dwIndex, const void* lpComp, DWORD dwCompLen, const void*, DWORD)
{
    if (!hIMC || dwIndex != SCS_SETSTR)
        return FALSE;
    // dwCompLen is in bytes as well, and an odd last byte is dropped. A null text empties the
    // composition.
    hIMC->composition.assign(static_cast<const char16_t*>(lpComp), lpComp ? dwCompLen / sizeof(char16_t) : 0);
    hIMC->attributes.assign(hIMC->composition.size(), ATTR_INPUT);
    return TRUE;
}

BOOL ImmNotifyIME(HIMC hIMC, DWORD dwAction, DWORD dwIndex, DWORD)
{
    if (!hIMC)
        return FALSE;
    // Drops the unfinished text and its attributes together; a finished result stays readable.
    if (dwAction == NI_COMPOSITIONSTR && dwIndex == CPS_CANCEL)
    {
        ++S().cancels;
        hIMC->composition.clear();
        hIMC->attributes.clear();
        return TRUE;
    }
    if (dwAction == NI_CLOSECANDIDATE)
    {
        ++S().closeCandidates;
        hIMC->candidates.clear();
        return TRUE;
    }
    return FALSE;
}

// Packs the candidates into one block: the fixed header, a table of offsets, then the
// zero-terminated strings. Only list 0 exists, and an empty one returns 0.
DWORD ImmGetCandidateListW(HIMC hIMC, DWORD deIndex, CANDIDATELIST* lpCandList, DWORD dwBufLen)
{
    if (!hIMC || deIndex != 0 || hIMC->candidates.empty())
        return 0;
    const auto& c = hIMC->candidates;
    // Space for header and table comes first so that string offsets count from the start of the
    // block. Two candidates of one character each need 24 + 8 bytes, so the strings start at 32
    // and 36 and the total is 40.
    std::vector<BYTE> list(offsetof(CANDIDATELIST, dwOffset) + c.size() * sizeof(DWORD));
    std::vector<DWORD> offsets;
    for (const auto& s : c)
    {
        offsets.push_back(DWORD(list.size()));
        const auto* bytes = reinterpret_cast<const BYTE*>(s.c_str());
        list.insert(list.end(), bytes, bytes + (s.size() + 1) * sizeof(char16_t));
    }
    // Filled in after the strings were appended, so the size covers the whole block.
    CANDIDATELIST head{
        DWORD(list.size()), IME_CAND_READ, DWORD(c.size()), hIMC->selection, hIMC->pageStart, hIMC->pageSize, {0}};
    // Copies only the part before dwOffset; the real offset table follows separately.
    std::memcpy(list.data(), &head, offsetof(CANDIDATELIST, dwOffset));
    std::memcpy(list.data() + offsetof(CANDIDATELIST, dwOffset), offsets.data(), offsets.size() * sizeof(DWORD));
    if (dwBufLen == 0 || !lpCandList)
        return DWORD(list.size());
    // Unlike CopyOut, a short buffer gets nothing, as part of a list would hold offsets pointing
    // past its end.
    if (dwBufLen < list.size())
        return 0;
    std::memcpy(lpCandList, list.data(), list.size());
    return DWORD(list.size());
}

BOOL ImmGetConversionStatus(HIMC hIMC, DWORD* lpfdwConversion, DWORD* lpfdwSentence)
{
    if (!hIMC)
        return FALSE;
    if (lpfdwConversion)
        *lpfdwConversion = hIMC->conversion;
    if (lpfdwSentence)
        *lpfdwSentence = hIMC->sentence;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC hIMC, DWORD fdwConversion, DWORD fdwSentence)
{
    if (!hIMC)
        return FALSE;
    hIMC->conversion = fdwConversion;
    hIMC->sentence = fdwSentence;
    return TRUE;
}

// Returns the length without the terminator; 0 means the layout has no input method file.
UINT ImmGetIMEFileNameA(HKL hKL, char* lpszFileName, UINT uBufLen)
{
    const auto it = S().layoutFiles.find(DWORD(reinterpret_cast<uintptr_t>(hKL)));
    if (it == S().layoutFiles.end() || it->second.empty())
        return 0;
    const std::string& name = it->second;
    if (uBufLen == 0 || !lpszFileName)
        return UINT(name.size());
    // One byte is kept for the terminator: a buffer of 4 receives three characters and a zero.
    const size_t n = std::min<size_t>(name.size(), uBufLen - 1);
    std::memcpy(lpszFileName, name.data(), n);
    lpszFileName[n] = '\0';
    return UINT(n);
}

BOOL ImmDisableTextFrameService(DWORD)
{
    return TRUE;
}

namespace platform
{
bool LoadImm32()
{
    return S().imm32;
}

// The pointer leads into the list of installed files, so InstallImeFile or Reset can invalidate
// it.
const ImeFile* LoadImeFile(std::string_view fileName)
{
    for (const auto& f : S().files)
        if (SameNoCase(f.fileName, fileName))
            return &f;
    return nullptr;
}

namespace imm
{
void Reset()
{
    // Assigns in place, so the default context keeps its address and handles to it stay usable,
    // now showing empty data.
    S() = State{};
}

void SetImm32Present(bool present)
{
    S().imm32 = present;
}

// Makes the layout current and records its file name; an empty name marks a layout without an
// input method.
void SetKeyboardLayout(DWORD hkl, std::string imeFileName)
{
    S().layout = hkl;
    S().layoutFiles[hkl] = std::move(imeFileName);
}

void InstallImeFile(ImeFile file)
{
    S().files.push_back(std::move(file));
}

HIMC GetDefaultContext()
{
    return &S().context;
}

void SetComposition(std::u16string text, std::vector<BYTE> attributes)
{
    // Must come before the text is moved away, as it needs its length. Missing attributes are
    // filled with ATTR_INPUT and extra ones cut.
    attributes.resize(text.size(), ATTR_INPUT);
    S().context.composition = std::move(text);
    S().context.attributes = std::move(attributes);
}

void SetCompositionCursor(int cursor)
{
    // Clamped against the present composition, so set the text first; with an empty one any cursor
    // becomes 0.
    S().context.cursor = std::clamp(cursor, 0, int(S().context.composition.size()));
}

void SetResult(std::u16string text)
{
    S().context.result = std::move(text);
}

void SetCandidates(std::vector<std::u16string> candidates, DWORD selection, DWORD pageStart, DWORD pageSize)
{
    S().context.candidates = std::move(candidates);
    S().context.selection = selection;
    S().context.pageStart = pageStart;
    S().context.pageSize = pageSize;
}

// Leaves the close counter alone, which counts only requests made through ImmNotifyIME.
void ClearCandidates()
{
    S().context.candidates.clear();
}

std::u16string GetComposition()
{
    return S().context.composition;
}

int GetCancelCount()
{
    return S().cancels;
}

int GetCloseCandidateCount()
{
    return S().closeCandidates;
}

HIMC GetAssociatedContext(HWND hWnd)
{
    return ImmGetContext(hWnd);
}
} // namespace imm
} // namespace platform
