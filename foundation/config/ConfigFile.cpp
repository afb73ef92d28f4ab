// "tesra2.cfg": one "KEY value" line per setting, read and written in the layout older clients used.
#include "foundation/config/PythonSystem.h"

#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/text/ScanWord.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

int g_iPreLoadingDelayTime = 20;

namespace
{
constexpr const char* c_szConfigFileName = "tesra2.cfg";
// A line is read in pieces of at most this many characters.
constexpr size_t c_maxLine = 255;

// Leading digits with an optional sign, 0 when there are none; saturates like the C runtime the files were made with.
int ReadDecimal(std::string_view text)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        bNegative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (bNegative)
        value = -value;
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The leading decimal fraction of the text, 0 when there is none.
float ReadFraction(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return (!text.empty() && text.front() == '-') ? -HUGE_VALF : HUGE_VALF;
    return ec == std::errc() ? value : 0.0f;
}

// A value written as "0.500" is the volume itself; an older grade 0..5 is on a logarithmic scale.
float ReadMusicVolume(std::string_view text)
{
    float fVolume = 0.0f;
    if (text.find('.') != std::string_view::npos)
        fVolume = ReadFraction(text);
    else if (const int iGrade = ReadDecimal(text); iGrade != 0)
        fVolume = std::pow(10.0f, float(iGrade) / 5.0f - 1.0f);
    // The volume goes from 0 to 1: a higher grade or fraction would be kept and written back as a gain above full,
    // a lower one (or no number) is silence.
    return fVolume > 1.0f ? 1.0f : fVolume > 0.0f ? fVolume : 0.0f;
}

bool EqualsCI(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && LocaleService_StringCompareCI(a.data(), b.data(), a.size()) == 0;
}

void ApplyKey(std::string_view key, std::string_view value, CPythonSystem::SConfig* pConfig)
{
    CPythonSystem::SConfig& c = *pConfig;
    const auto number = [&] { return ReadDecimal(value); };
    if (EqualsCI(key, "WIDTH"))
        c.dwWidth = DWORD(number());
    else if (EqualsCI(key, "HEIGHT"))
        c.dwHeight = DWORD(number());
    else if (EqualsCI(key, "BPP"))
        c.dwBPP = DWORD(number());
    else if (EqualsCI(key, "FREQUENCY"))
        c.dwFrequency = DWORD(number());
    else if (EqualsCI(key, "SOFTWARE_CURSOR"))
        c.bSoftwareCursor = number() != 0;
    else if (EqualsCI(key, "OBJECT_CULLING"))
        c.bObjectCulling = number() != 0;
    else if (EqualsCI(key, "VISIBILITY"))
        c.iDistance = number();
    else if (EqualsCI(key, "MUSIC_VOLUME"))
        c.fMusicVolume = ReadMusicVolume(value);
    else if (EqualsCI(key, "VOICE_VOLUME"))
        c.bySoundVolume = BYTE(number());
    else if (EqualsCI(key, "GAMMA"))
        c.iGamma = number();
    else if (EqualsCI(key, "IS_SAVE_ID"))
        c.isSaveID = number();
    else if (EqualsCI(key, "SAVE_ID"))
    {
        std::memset(c.szSaveID, 0, sizeof(c.szSaveID));
        std::memcpy(c.szSaveID, value.data(), std::min(value.size(), sizeof(c.szSaveID) - 1));
    }
    else if (EqualsCI(key, "PRE_LOADING_DELAY_TIME"))
        g_iPreLoadingDelayTime = number();
    else if (EqualsCI(key, "WINDOWED"))
        c.bWindowed = number() == 1;
    else if (EqualsCI(key, "USE_DEFAULT_IME"))
        c.bUseDefaultIME = number() == 1;
    else if (EqualsCI(key, "SOFTWARE_TILING"))
        c.bySoftwareTiling = BYTE(number());
    else if (EqualsCI(key, "SHADOW_LEVEL"))
        c.iShadowLevel = number();
    else if (EqualsCI(key, "DECOMPRESSED_TEXTURE"))
        c.bDecompressedTexture = number() == 1;
    else if (EqualsCI(key, "NO_SOUND_CARD"))
        c.bNoSoundCard = number() == 1;
    else if (EqualsCI(key, "VIEW_CHAT"))
        c.bViewChat = number() == 1;
    else if (EqualsCI(key, "ALWAYS_VIEW_NAME"))
        c.bAlwaysShowName = number() == 1;
    else if (EqualsCI(key, "SHOW_DAMAGE"))
        c.bShowDamage = number() == 1;
    else if (EqualsCI(key, "SHOW_SALESTEXT"))
        c.bShowSalesText = number() == 1;
}

// The id goes on one line of its own: control characters and line breaks would corrupt the file.
std::string PrintableSaveID(const char* c_szSaveID)
{
    std::string id;
    for (const char* p = c_szSaveID; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F)
            id.push_back(*p);
    return id;
}

void AppendFormat(std::string* pText, const char* c_szFormat, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string* pText, const char* c_szFormat, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, c_szFormat);
    const int len = std::vsnprintf(buf, sizeof(buf), c_szFormat, args);
    va_end(args);
    if (len > 0)
        pText->append(buf, std::min(size_t(len), sizeof(buf) - 1));
}

// Text mode on the platform the files come from: CR LF is a line end, and Ctrl-Z ends the file.
std::string FromTextMode(std::string_view raw)
{
    raw = raw.substr(0, raw.find('\x1A'));
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text.push_back(raw[i]);
    return text;
}

std::string ToTextMode(std::string_view text)
{
    std::string raw;
    raw.reserve(text.size() + text.size() / 8);
    for (const char ch : text)
    {
        if (ch == '\n')
            raw.push_back('\r');
        raw.push_back(ch);
    }
    return raw;
}
} // namespace

void CPythonSystem::ReadConfigText(std::string_view text, SConfig* pConfig)
{
    const std::string translated = FromTextMode(text);
    std::string_view rest = translated;
    // A key alone on its line takes the value of the line before.
    std::string value;
    while (!rest.empty())
    {
        size_t len = std::min(rest.size(), c_maxLine);
        const size_t newline = rest.substr(0, len).find('\n');
        if (newline != std::string_view::npos)
            len = newline + 1;
        std::string_view line = rest.substr(0, len);
        rest.remove_prefix(len);
        line = line.substr(0, line.find('\0'));

        const std::string_view key = ScanWord(line);
        if (key.empty())
            break;
        const std::string_view word = ScanWord(line);
        if (!word.empty())
            value = word;
        ApplyKey(key, value, pConfig);
    }
}

bool CPythonSystem::LoadConfig()
{
    FILE* fp = std::fopen(c_szConfigFileName, "rb");
    if (!fp)
        return false;
    std::string raw;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof(buf), fp)) > 0;)
        raw.append(buf, n);
    std::fclose(fp);

    ReadConfigText(raw, &m_Config);

    if (m_Config.bWindowed)
    {
        const DWORD dwFullWidth = DWORD(GetSystemMetrics(SM_CXFULLSCREEN));
        const DWORD dwFullHeight = DWORD(GetSystemMetrics(SM_CYFULLSCREEN));
        if (m_Config.dwWidth >= dwFullWidth)
            m_Config.dwWidth = dwFullWidth;
        if (m_Config.dwHeight >= dwFullHeight)
            m_Config.dwHeight = dwFullHeight;
    }

    m_OldConfig = m_Config;
    return true;
}

bool CPythonSystem::SaveConfig()
{
    std::string text;
    AppendFormat(&text,
                 "WIDTH\t\t\t\t\t\t%d\nHEIGHT\t\t\t\t\t\t%d\nBPP\t\t\t\t\t\t%d\nFREQUENCY\t\t\t\t\t%d\n"
                 "SOFTWARE_CURSOR\t\t\t%d\nOBJECT_CULLING\t\t\t\t%d\nVISIBILITY\t\t\t\t\t%d\nMUSIC_VOLUME\t\t\t\t%.3f\n"
                 "VOICE_VOLUME\t\t\t\t%d\nGAMMA\t\t\t\t\t\t%d\nIS_SAVE_ID\t\t\t\t\t%d\nSAVE_ID\t\t\t\t\t%s\n"
                 "PRE_LOADING_DELAY_TIME\t\t%d\nDECOMPRESSED_TEXTURE\t\t%d\n",
                 int(m_Config.dwWidth), int(m_Config.dwHeight), int(m_Config.dwBPP), int(m_Config.dwFrequency),
                 int(m_Config.bSoftwareCursor), int(m_Config.bObjectCulling), m_Config.iDistance,
                 double(m_Config.fMusicVolume), int(m_Config.bySoundVolume), m_Config.iGamma, m_Config.isSaveID,
                 PrintableSaveID(m_Config.szSaveID).c_str(), g_iPreLoadingDelayTime,
                 int(m_Config.bDecompressedTexture));
    if (m_Config.bWindowed)
        AppendFormat(&text, "WINDOWED\t\t\t\t%d\n", 1);
    if (!m_Config.bViewChat)
        AppendFormat(&text, "VIEW_CHAT\t\t\t\t%d\n", 0);
    if (!m_Config.bAlwaysShowName)
        AppendFormat(&text, "ALWAYS_VIEW_NAME\t\t%d\n", int(m_Config.bAlwaysShowName));
    if (!m_Config.bShowDamage)
        AppendFormat(&text, "SHOW_DAMAGE\t\t%d\n", 0);
    if (!m_Config.bShowSalesText)
        AppendFormat(&text, "SHOW_SALESTEXT\t\t%d\n", 0);
    AppendFormat(&text, "USE_DEFAULT_IME\t\t%d\n", int(m_Config.bUseDefaultIME));
    AppendFormat(&text, "SOFTWARE_TILING\t\t%d\n", int(m_Config.bySoftwareTiling));
    AppendFormat(&text, "SHADOW_LEVEL\t\t\t%d\n", m_Config.iShadowLevel);
    text += "\n";

    // A folder the client cannot write still plays: one line says the settings were not kept.
    FILE* fp = std::fopen(c_szConfigFileName, "wb");
    if (!fp)
    {
        TraceError("the configuration was not saved: %s: %s", c_szConfigFileName, std::strerror(errno));
        return false;
    }
    const std::string raw = ToTextMode(text);
    const bool bWritten = std::fwrite(raw.data(), 1, raw.size(), fp) == raw.size();
    const int iWriteError = bWritten ? 0 : errno;
    if (std::fclose(fp) != 0 || !bWritten)
    {
        TraceError("the configuration was not saved: %s: %s", c_szConfigFileName,
                   std::strerror(bWritten ? errno : iWriteError));
        return false;
    }
    return true;
}
