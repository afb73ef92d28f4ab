// "tesra2.cfg": one "KEY value" line per setting, read and written in the layout older clients used.
#include "foundation/config/PythonSystem.h"

#include "foundation/file/ReplacingFile.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/text/ScanWord.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

int g_iPreLoadingDelayTime = 20;

namespace
{
constexpr const char* c_szConfigFileName = "tesra2.cfg";
constexpr const char* c_szBadConfigFileName = "tesra2.cfg.bad";
// The kept unreadable files: "tesra2.cfg.bad" and "tesra2.cfg.bad.2" up to this number.
constexpr int c_iMaxBadConfigFiles = 99;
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

// Whether a decimal number ("-0.01e-3") lies below 1 in magnitude: the side a value out of a float's range fell
// off. Its order of magnitude is that of its first digit other than 0, moved by the exponent.
bool IsBelowOne(std::string_view number)
{
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    int64_t iIntegerDigits = 0; // from the first digit other than 0 to the point
    int64_t iLeadingZeros = 0;  // after the point, before the first digit other than 0
    bool isSignificant = false;
    bool isAfterPoint = false;
    for (; i < number.size(); ++i)
    {
        const char ch = number[i];
        if (ch == '.')
        {
            isAfterPoint = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            break;
        isSignificant = isSignificant || ch != '0';
        if (!isAfterPoint && isSignificant)
            ++iIntegerDigits;
        else if (isAfterPoint && !isSignificant)
            ++iLeadingZeros;
    }
    const int64_t iMagnitude = iIntegerDigits > 0 ? iIntegerDigits - 1 : -(iLeadingZeros + 1);
    int64_t iExponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
    {
        ++i;
        bool isNegative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            isNegative = number[i++] == '-';
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            iExponent = std::min<int64_t>(iExponent * 10 + (number[i] - '0'), int64_t(1) << 40);
        if (isNegative)
            iExponent = -iExponent;
    }
    return iMagnitude + iExponent < 0;
}

// The leading decimal fraction of the text, 0 when there is none. A value too small for a float is 0 (silence
// for a volume); one too large is endless, which the caller refuses.
float ReadFraction(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
    {
        if (IsBelowOne(std::string_view(text.data(), size_t(ptr - text.data()))))
            return 0.0f;
        return (!text.empty() && text.front() == '-') ? -HUGE_VALF : HUGE_VALF;
    }
    return ec == std::errc() ? value : 0.0f;
}

// A value written as "0.500" is the volume itself; an older grade 0..5 is on a logarithmic scale.
float ReadMusicVolume(std::string_view text)
{
    if (text.find('.') != std::string_view::npos)
        return ReadFraction(text);
    const int iGrade = ReadDecimal(text);
    return iGrade == 0 ? 0.0f : std::pow(10.0f, float(iGrade) / 5.0f - 1.0f);
}

bool EqualsCI(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && LocaleService_StringCompareCI(a.data(), b.data(), a.size()) == 0;
}

// The screen sizes any device and desktop make; a size outside them was never one the client ran at.
constexpr int c_iMinWidth = 640;
constexpr int c_iMinHeight = 480;
constexpr int c_iMaxEdge = 16384;
constexpr int c_iMaxSoundVolume = 5;

// A value outside its setting's range is not kept: written back at exit it would fail every later start the same
// way (a size no device makes) or reach the sound output as a volume it has no grade for. Its default stands
// instead, and the line says which setting was refused.
std::string BadValueLine(std::string_view key, std::string_view value, const char* c_szRange, const std::string& dflt)
{
    return "tesra2.cfg: " + std::string(key) + " " + (value.empty() ? std::string("(no value)") : std::string(value)) +
           " is outside " + c_szRange + "; the default " + dflt + " is used";
}

// Applies a known key's value; false when the key is no setting's.
bool ApplyKey(std::string_view key, std::string_view value, CPythonSystem::SConfig* pConfig,
              std::vector<std::string>* pBadValues)
{
    CPythonSystem::SConfig& c = *pConfig;
    const auto number = [&] { return ReadDecimal(value); };
    const auto size = [&](const char* c_szKey, int iMin, DWORD dwDefault)
    {
        const int n = number();
        if (n >= iMin && n <= c_iMaxEdge)
            return DWORD(n);
        const std::string range = std::to_string(iMin) + " to " + std::to_string(c_iMaxEdge);
        pBadValues->push_back(BadValueLine(c_szKey, value, range.c_str(), std::to_string(dwDefault)));
        return dwDefault;
    };
    if (EqualsCI(key, "WIDTH"))
        c.dwWidth = size("WIDTH", c_iMinWidth, CPythonSystem::DEFAULT_WIDTH);
    else if (EqualsCI(key, "HEIGHT"))
        c.dwHeight = size("HEIGHT", c_iMinHeight, CPythonSystem::DEFAULT_HEIGHT);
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
    {
        // A higher grade or fraction would be a gain above full; NaN is no volume at all.
        c.fMusicVolume = ReadMusicVolume(value);
        if (!(c.fMusicVolume >= 0.0f && c.fMusicVolume <= 1.0f))
        {
            pBadValues->push_back(BadValueLine("MUSIC_VOLUME", value, "0 to 1", "1.000"));
            c.fMusicVolume = CPythonSystem::DEFAULT_MUSIC_VOLUME;
        }
    }
    else if (EqualsCI(key, "VOICE_VOLUME"))
    {
        // Checked before the value is cut to 8 bits: -3 would otherwise become 253.
        const int n = number();
        if (n >= 0 && n <= c_iMaxSoundVolume)
            c.bySoundVolume = BYTE(n);
        else
        {
            pBadValues->push_back(
                BadValueLine("VOICE_VOLUME", value, "0 to 5", std::to_string(CPythonSystem::DEFAULT_SOUND_VOLUME)));
            c.bySoundVolume = CPythonSystem::DEFAULT_SOUND_VOLUME;
        }
    }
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
    else
        return false;
    return true;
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

// Text mode on the platform the files come from: CR LF is a line end. A CR alone ends a line as well: an old editor's
// file ends its lines so, and read as one line it would lose every setting but the first when the file is written
// again at exit. A Ctrl-Z is white space, not taken for the end: the settings after it would be written back as
// defaults at exit, and one a person appends right after it ("\x1AWINDOWED 1") would be no key. A byte-order mark
// that an editor put first is no part of the first key either.
std::string FromTextMode(std::string_view raw)
{
    constexpr std::string_view c_utf8Mark = "\xEF\xBB\xBF";
    if (raw.substr(0, c_utf8Mark.size()) == c_utf8Mark)
        raw.remove_prefix(c_utf8Mark.size());
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '\x1A')
            text.push_back(' ');
        else if (raw[i] != '\r')
            text.push_back(raw[i]);
        else if (i + 1 == raw.size() || raw[i + 1] != '\n')
            text.push_back('\n');
    }
    return text;
}

// Where an unreadable file is kept: "tesra2.cfg.bad", or when an earlier one is kept there, the first free one of
// "tesra2.cfg.bad.2" and on, so the earlier file is not replaced without a word. Empty when every name is taken.
std::string FreeBadConfigFileName()
{
    std::error_code ec;
    if (!std::filesystem::exists(c_szBadConfigFileName, ec) && !ec)
        return c_szBadConfigFileName;
    for (int i = 2; i <= c_iMaxBadConfigFiles; ++i)
    {
        std::string name = std::string(c_szBadConfigFileName) + "." + std::to_string(i);
        if (!std::filesystem::exists(name, ec) && !ec)
            return name;
    }
    return {};
}

// Text of which not one setting could be read is no settings file: it is set aside for the person to look at
// rather than replaced without a word at exit.
void SetAsideUnreadable()
{
    const std::string name = FreeBadConfigFileName();
    if (name.empty())
    {
        TraceTerminalError("tesra2.cfg holds no setting that can be read; %s to %s.%d hold earlier ones, so it is "
                           "not kept and is replaced at exit; the defaults are used",
                           c_szBadConfigFileName, c_szBadConfigFileName, c_iMaxBadConfigFiles);
        return;
    }
    std::error_code ec;
    std::filesystem::rename(c_szConfigFileName, name, ec);
    if (ec)
        TraceTerminalError("tesra2.cfg holds no setting that can be read and cannot be kept as %s: %s; the defaults "
                           "are used",
                           name.c_str(), ec.message().c_str());
    else if (name != c_szBadConfigFileName)
        TraceTerminalError("tesra2.cfg holds no setting that can be read: kept as %s (%s holds an earlier one); the "
                           "defaults are used",
                           name.c_str(), c_szBadConfigFileName);
    else
        TraceTerminalError("tesra2.cfg holds no setting that can be read: kept as %s; the defaults are used",
                           name.c_str());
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

CPythonSystem::SReadReport CPythonSystem::ReadConfigText(std::string_view text, SConfig* pConfig)
{
    SReadReport report;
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

        // A blank line ends nothing: the client's own file ends in one, so a setting a person appends comes below
        // it and would otherwise be ignored, then erased when the file is written again.
        const std::string_view key = ScanWord(line);
        if (key.empty())
            continue;
        const std::string_view word = ScanWord(line);
        if (!word.empty())
            value = word;
        if (ApplyKey(key, value, pConfig, &report.badValues))
            ++report.iKnownKeys;
    }
    return report;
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

    const SReadReport report = ReadConfigText(raw, &m_Config);
    for (const std::string& c_rstrLine : report.badValues)
        TraceTerminalError("%s", c_rstrLine.c_str());
    if (report.iKnownKeys == 0 && std::any_of(raw.begin(), raw.end(), [](char ch) { return !IsScanSpace(ch); }))
    {
        SetAsideUnreadable();
        return false;
    }

    // Off screen there is no desktop to fit on and no frame: the size asked for stands.
    if (m_Config.bWindowed && platform::GetWindowSystem())
    {
        const DWORD dwFullWidth = DWORD(GetSystemMetrics(SM_CXFULLSCREEN));
        const DWORD dwFullHeight = DWORD(GetSystemMetrics(SM_CYFULLSCREEN));
        // The person asked for more than the desktop holds: told, as the size used is what is written back.
        if (m_Config.dwWidth > dwFullWidth || m_Config.dwHeight > dwFullHeight)
            TraceTerminalError("tesra2.cfg: WIDTH %u HEIGHT %u: a window that large does not fit on the desktop; %u x "
                               "%u is used",
                               unsigned(m_Config.dwWidth), unsigned(m_Config.dwHeight),
                               unsigned(std::min(m_Config.dwWidth, dwFullWidth)),
                               unsigned(std::min(m_Config.dwHeight, dwFullHeight)));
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
    // Read and obeyed, so kept as the other choices are: unwritten, a client without sound would look for a sound
    // card again from its second start on.
    if (m_Config.bNoSoundCard)
        AppendFormat(&text, "NO_SOUND_CARD\t\t\t%d\n", 1);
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

    // Written beside the earlier file and put in its place once whole: a write cut part-way (a full disk, a size
    // limit, the client killed) leaves the person's settings as they were. A folder the client cannot write still
    // plays: one line says the settings were not kept.
    CReplacingFile file;
    if (!file.Open(c_szConfigFileName) || !file.Write(ToTextMode(text)) || !file.Commit())
    {
        TraceError("the configuration was not saved: %s: %s", c_szConfigFileName, file.Error().c_str());
        return false;
    }
    return true;
}
