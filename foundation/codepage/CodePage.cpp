/*
 * Keeps the process-wide code page and default font face, and maps a code page to a character set
 * and two candidate faces through a table. Setting the page stores it, passes it to the terminal,
 * then asks for the families of the page's character set and takes the first candidate among them.
 */
#include "foundation/codepage/CodePage.h"

#include "platform/Charsets.h"
#include "platform/CodePage.h"
#include "platform/FontFamilies.h"
#include "platform/Terminal.h"

#include <algorithm>
#include <atomic>

namespace
{
// Atomic, so one thread may read the page while another sets it.
std::atomic<UINT> g_uDefaultCodePage{949};

std::string& DefaultFontFace()
{
    // Built on first use, so it is ready even when called during static initialisation elsewhere.
    static std::string face;
    return face;
}

struct SCodePageFont
{
    WORD wCodePage;
    BYTE byCharset;
    const char* c_szNativeFace;
    const char* c_szLatinFace;
};

// Native faces of the East Asian pages are in their own encodings: MS PGothic, SimSun, GulimChe, MingLiU.
constexpr SCodePageFont c_aCodePageFonts[] = {
    {874, THAI_CHARSET, "Tahoma", "Tahoma"},
    {932, SHIFTJIS_CHARSET, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "MS PGothic"},
    {936, GB2312_CHARSET, "\xCB\xCE\xCC\xE5", "SimSun"},
    {949, HANGUL_CHARSET, "\xB1\xBC\xB8\xB2\xC3\xBC", "GulimChe"},
    {950, CHINESEBIG5_CHARSET, "\xB2\xD3\xA9\xFA\xC5\xE9", "MingLiU"},
    {1250, EASTEUROPE_CHARSET, "Arial", "Arial"},
    {1251, RUSSIAN_CHARSET, "Arial", "Arial"},
    {1253, GREEK_CHARSET, "Arial", "Arial"},
    {1254, TURKISH_CHARSET, "Arial", "Arial"},
    {1255, HEBREW_CHARSET, "Arial", "Arial"},
    {1256, ARABIC_CHARSET, "Tahoma", "Tahoma"},
    {1257, BALTIC_CHARSET, "Arial", "Arial"},
    {1258, VIETNAMESE_CHARSET, "Tahoma", "Tahoma"},
};
// Used for a page with no row: 1252, for example, gets DEFAULT_CHARSET and Arial.
constexpr SCodePageFont c_defaultCodePageFont = {0, DEFAULT_CHARSET, "Arial", "Arial"};

const SCodePageFont& FontOf(UINT uCodePage)
{
    // Only the low 16 bits count, so 66485 (65536 + 949) finds the row of 949.
    const WORD wCodePage = WORD(uCodePage);
    for (const SCodePageFont& font : c_aCodePageFonts)
        if (font.wCodePage == wCodePage)
            return font;
    return c_defaultCodePageFont;
}

// Bytes outside 'A'..'Z' must match exactly, which leaves multi-byte UTF-8 characters unfolded.
// The size test comes first because std::equal takes its length from a alone.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The installed families are named in UTF-8; the face is compared in that form.
bool IsFaceInstalled(const std::vector<std::string>& families, UINT uCodePage, const char* c_szFace)
{
    std::string face;
    // When the conversion fails the raw bytes are compared instead.
    if (!platform::MultiByteToUTF8(uCodePage, c_szFace, face))
        face = c_szFace;
    return std::any_of(families.begin(), families.end(),
                       [&](const std::string& family) { return EqualsIgnoreCase(family, face); });
}
} // namespace

bool SetDefaultCodePage(UINT uCodePage)
{
    // Stored before the face is looked up, so the new page stays in force even when false is
    // returned.
    g_uDefaultCodePage = uCodePage;
    platform::SetTerminalCodePage(uCodePage);
    std::string face = GetFontFaceByCodePage(uCodePage);
    // The lookup falls back to the current default face, so this is empty only when neither
    // candidate is installed and no default face is set.
    if (face.empty())
        return false;
    DefaultFontFace() = std::move(face);
    return true;
}

UINT GetDefaultCodePage()
{
    return g_uDefaultCodePage;
}

const char* GetDefaultFontFace()
{
    // The pointer is into the shared string and must not be kept across a change of the face.
    return DefaultFontFace().c_str();
}

void SetDefaultFontFace(const char* c_szFontFace)
{
    DefaultFontFace() = c_szFontFace ? c_szFontFace : "";
}

BYTE GetCharsetByCodePage(UINT uCodePage)
{
    return FontOf(uCodePage).byCharset;
}

std::string GetFontFaceByCodePage(UINT uCodePage)
{
    const SCodePageFont& font = FontOf(uCodePage);
    const std::vector<std::string> families = platform::EnumFontFamilyNames(font.byCharset);
    // The native name goes first and is returned in the page's encoding, not in the UTF-8 form
    // used to compare it.
    if (IsFaceInstalled(families, uCodePage, font.c_szNativeFace))
        return font.c_szNativeFace;
    if (IsFaceInstalled(families, uCodePage, font.c_szLatinFace))
        return font.c_szLatinFace;
    return DefaultFontFace();
}
