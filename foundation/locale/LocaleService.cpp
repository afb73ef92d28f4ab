/*
 * Keeps the locale name, folder and code page in one static record that starts from built-in
 * defaults. LocaleService_LoadConfig passes the first line of the configuration file to
 * LocaleService_ParseConfigLine, which stores the fields one by one, while
 * LocaleService_ForceSetLocale replaces name and path together. The name and path getters return
 * pointers into the record, so a pointer must not be kept across a change of locale. The guild and
 * skill tables are chosen at each call from the current locale name.
 */
#include "foundation/locale/LocaleService.h"

#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "foundation/text/ScanWord.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

namespace
{
constexpr size_t c_maxText = 255;
constexpr size_t c_maxConfigLine = 254;
constexpr int c_defaultCodePage = 949;
constexpr const char* c_szDefaultLocaleName = "quor";
constexpr const char* c_szServiceName = "EUROPE";
constexpr const char* c_szConfigFileName = "locale.cfg";

struct SLocale
{
    int iUnused = 0;
    int iCodePage = c_defaultCodePage;
    std::string strName = c_szDefaultLocaleName;
    std::string strPath = std::string("locale/") + c_szDefaultLocaleName;
};

SLocale& Locale()
{
    static SLocale s_locale;
    return s_locale;
}

constexpr std::array<int, 21> c_guildExperience = {0,       6000,    18000,   36000,   64000,   94000,   130000,
                                                   172000,  220000,  274000,  334000,  400000,  600000,  840000,
                                                   1120000, 1440000, 1800000, 2600000, 3200000, 4000000, 16800000};
// Each entry is 2.5 times the one in the table above, such as 15000 for 6000, and must stay at the
// same level index.
constexpr std::array<int, 21> c_guildExperienceQUILLAR = {
    0,       15000,   45000,   90000,   160000,  235000,  325000,  430000,  550000,   685000,  835000,
    1000000, 1500000, 2100000, 2800000, 3600000, 4500000, 6500000, 8000000, 10000000, 42000000};

// Levels 42 to 49 stay 0.
constexpr std::array<int, 50> c_skillPower = {0,  5,  6,  8,  10, 12, 14, 16, 18,  20,  22,  24,  26,  28,
                                              30, 32, 34, 36, 38, 40, 50, 52, 54,  56,  58,  60,  63,  66,
                                              69, 72, 82, 85, 88, 91, 94, 98, 102, 106, 110, 115, 125, 125};
constexpr std::array<int, 50> c_skillPowerQUILLAR = {0,  5,  7,  9,  11, 13, 15, 17, 19,  20,  22,  24,  26,  28,
                                                     30, 32, 34, 36, 38, 40, 50, 52, 55,  58,  61,  63,  66,  69,
                                                     72, 75, 80, 82, 84, 87, 90, 95, 100, 110, 120, 130, 150, 150};

// Folds ASCII letters alone, so bytes of multi-byte characters compare unchanged.
int FoldLower(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
}

// The sizes are compared first, so the comparison stays within both views, which need not end in a
// NUL.
bool EqualsCI(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && LocaleService_StringCompareCI(a.data(), b.data(), a.size()) == 0;
}

// The whole word must be a number. The plus sign is removed because std::from_chars does not
// accept one. For "12x" the result is false although *piValue has become 12, so callers read into
// a temporary.
bool ReadInt(std::string_view word, int* piValue)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), *piValue);
    return ec == std::errc() && ptr == word.data() + word.size() && !word.empty();
}

bool HasSeparator(std::string_view text)
{
    return text.find_first_of("/\\") != std::string_view::npos;
}

// A relative path with no ".." part: it stays below the client's folder.
bool IsUsableLocaleName(std::string_view name)
{
    return !name.empty() && name.size() <= c_maxText && !HasSeparator(name) && name != "." && name != ".." &&
           name.find(':') == std::string_view::npos;
}
} // namespace

// Stops at the first field that is missing or bad and keeps what was stored before it. "0 1252"
// changes the code page and leaves the locale name alone; "0 1252 ab" also sets the name to "ab"
// and the path to "locale/ab".
void LocaleService_ParseConfigLine(std::string_view line)
{
    // The line is a C text: it ends at its first NUL.
    line = line.substr(0, std::min({line.size(), c_maxConfigLine, line.find('\0')}));
    SLocale& locale = Locale();

    int iUnused = 0;
    if (!ReadInt(ScanWord(line), &iUnused))
        return;
    locale.iUnused = iUnused;

    int iCodePage = 0;
    if (!ReadInt(ScanWord(line), &iCodePage))
        return;
    locale.iCodePage = iCodePage;

    const std::string_view name = ScanWord(line);
    if (name.empty())
        return;
    if (!IsUsableLocaleName(name))
    {
        TraceError("LocaleService_LoadConfig - unusable locale name %.*s", int(name.size()), name.data());
        return;
    }
    locale.strName = name;
    locale.strPath = "locale/" + locale.strName;
}

void LocaleService_LoadConfig()
{
    FILE* fp = std::fopen(c_szConfigFileName, "rb");
    if (!fp)
        return;

    std::string line;
    // The length is tested before a character is read, so an overlong line is cut at 254
    // characters.
    for (int ch; line.size() < c_maxConfigLine && (ch = std::fgetc(fp)) != EOF && ch != '\n';)
        line.push_back(char(ch));
    const bool bEmpty = line.empty() && std::feof(fp);
    std::fclose(fp);

    if (!bEmpty)
        LocaleService_ParseConfigLine(line);
}

// Both texts are checked before either is stored, so a refusal leaves the old pair in place. The
// path is taken as given and need not match the name.
bool LocaleService_ForceSetLocale(const char* c_szName, const char* c_szPath)
{
    const std::string_view name = c_szName ? c_szName : "";
    const std::string_view path = c_szPath ? c_szPath : "";
    if (!IsUsableLocaleName(name) || path.size() > c_maxText || !IsInsideClientFolder(path))
    {
        TraceError("LocaleService_ForceSetLocale - refused locale %.*s at %.*s", int(std::min<size_t>(name.size(), 64)),
                   name.data(), int(std::min<size_t>(path.size(), 64)), path.data());
        return false;
    }
    Locale().strName = name;
    Locale().strPath = path;
    return true;
}

int LocaleService_GetCodePage()
{
    return Locale().iCodePage;
}

const char* LocaleService_GetLocaleName()
{
    return Locale().strName.c_str();
}

const char* LocaleService_GetLocalePath()
{
    return Locale().strPath.c_str();
}

const char* LocaleService_GetServiceName()
{
    return c_szServiceName;
}

bool LocaleService_IsEUROPE()
{
    return EqualsCI(LocaleService_GetServiceName(), "EUROPE");
}

// The service name is a constant that does not match, so the locale name decides. With the default
// name this is true, and LocaleService_IsEUROPE is true at the same time.
bool LocaleService_IsQuor()
{
    return EqualsCI(LocaleService_GetServiceName(), "QUOR") || EqualsCI(Locale().strName, "quor");
}

bool LocaleService_IsQUILLAR()
{
    return LocaleService_IsQuor();
}

// For level 5 the default locale gives 235000, and a locale with another name gives 94000.
int LocaleService_GetGuildExperience(int iLevel)
{
    if (iLevel < 0 || iLevel >= int(c_guildExperience.size()))
        return 0;
    return LocaleService_IsQUILLAR() ? c_guildExperienceQUILLAR[size_t(iLevel)] : c_guildExperience[size_t(iLevel)];
}

int LocaleService_GetSkillPower(unsigned int uLevel)
{
    if (uLevel >= c_skillPower.size())
        return 0;
    return LocaleService_IsQUILLAR() ? c_skillPowerQUILLAR[uLevel] : c_skillPower[uLevel];
}

// Looks at the high bit alone and not at the code page. A trail byte with that bit set also
// answers true, so text has to be walked from its start.
bool LocaleService_IsLeadByte(char chByte)
{
    return (static_cast<unsigned char>(chByte) & 0x80) != 0;
}

// Bytes are compared as unsigned, so those from 0x80 up sort after ASCII. "abC" against "abd"
// gives -1. The comparison ends early at a NUL common to both texts.
int LocaleService_StringCompareCI(const char* c_szLeft, const char* c_szRight, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const int left = FoldLower(static_cast<unsigned char>(c_szLeft[i]));
        const int right = FoldLower(static_cast<unsigned char>(c_szRight[i]));
        if (left != right)
            return left - right;
        if (left == 0)
            break;
    }
    return 0;
}

namespace locale_service
{
void Reset()
{
    Locale() = SLocale{};
}
} // namespace locale_service
