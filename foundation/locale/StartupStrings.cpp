/*
 * Finds client texts by number and key, in a profile file and in a small built-in table.
 * LocaleString_Load tries its sources in order and stores the result by number, and
 * LocaleString_Get returns a pointer into that store.
 */
#include "foundation/locale/StartupStrings.h"

#include "foundation/locale/LocaleService.h"
#include "platform/profile/Profile.h"

#include <filesystem>
#include <map>
#include <string_view>

namespace
{
constexpr const char* c_szStringFileName = "tesra2client.dat";
constexpr DWORD c_dwMaxText = 511;

std::map<unsigned int, std::string>& Strings()
{
    static std::map<unsigned int, std::string> s_strings;
    return s_strings;
}

std::string ReadProfile(const std::string& path, const char* c_szSection, const char* c_szKey)
{
    // Zeroed and one byte longer than the size passed on, so the text ends in a NUL even when that
    // size is filled.
    char buf[c_dwMaxText + 1] = {};
    GetPrivateProfileStringA(c_szSection, c_szKey, "", buf, c_dwMaxText, path.c_str());
    return buf;
}

// "locale/quor" is the section "quor".
std::string LocaleSection()
{
    std::string section = LocaleService_GetLocalePath();
    constexpr std::string_view c_prefix = "locale/";
    // The prefix matches in any letter case. A path that does not start with it is used whole as
    // the section name.
    if (section.size() >= c_prefix.size() &&
        LocaleService_StringCompareCI(section.c_str(), c_prefix.data(), c_prefix.size()) == 0)
        section.erase(0, c_prefix.size());
    return section;
}
} // namespace

std::string LoadStringResource(unsigned int uID)
{
    switch (uID)
    {
    case 1:
        return "Vesk";
    case 2:
        return "'s";
    case 3:
        return "IDS_WARN_BAD_DRIVER";
    case 4:
        return "IDS_WARN_NO_TNL";
    case 5:
        return "Cannot read %s file";
    case 6:
        return "File '%s' is not latest version. Please launch patcher.";
    case 7:
        return "Please run patcher.";
    default:
        return {};
    }
}

// The order is the locale's section, the built-in text, the section "en", then the key itself.
// Numbers 1 to 7 have built-in texts and so do not reach "en".
const std::string& LocaleString_Load(unsigned int uID, const char* c_szKey)
{
    std::error_code ec;
    // A full path is needed because the profile functions look for a bare file name in the Windows
    // folder.
    const std::string path = (std::filesystem::current_path(ec) / c_szStringFileName).string();
    const char* c_szSafeKey = c_szKey ? c_szKey : "";

    std::string text = ReadProfile(path, LocaleSection().c_str(), c_szSafeKey);
    if (text.empty())
        text = LoadStringResource(uID);
    if (text.empty())
        text = ReadProfile(path, "en", c_szSafeKey);
    if (text.empty())
        text = c_szSafeKey;

    // Stored by number alone: loading the same number again, even with another key, replaces the
    // text and can invalidate pointers from LocaleString_Get. Other entries stay where they are in
    // the map.
    std::string& stored = Strings()[uID];
    stored = std::move(text);
    return stored;
}

const char* LocaleString_Get(unsigned int uID, const char* c_szKey)
{
    return LocaleString_Load(uID, c_szKey).c_str();
}

// Uses the built-in text, not the profile file, so a change of locale does not affect it.
const char* LocaleString_GetPossessiveSuffix()
{
    // Read once: the owner lines of ground items ask for it every time one changes hands.
    static const std::string s_stSuffix = []
    {
        std::string stSuffix = LoadStringResource(2);
        return stSuffix.empty() ? std::string("'s") : stSuffix;
    }();
    return s_stSuffix.c_str();
}
