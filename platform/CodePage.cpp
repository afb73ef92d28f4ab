/*
 * Converts text between code pages by way of UTF-16, with iconv doing the work. A page number is
 * mapped to an iconv name, Converter supplies the thread's cached handle for that page and
 * direction, and Convert runs the input through it, asking a callback what to do with bytes it
 * cannot convert. The Windows-style functions add length checks, size queries and buffer limits,
 * while the platform functions work on whole strings.
 */
#include "platform/CodePage.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace
{
constexpr char16_t kReplacementChar = 0xFFFD;
// The byte order is named explicitly because plain "UTF-16" may make iconv write a byte order
// mark, which would end up in the text.
constexpr const char* kUTF16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const char* CharsetName(UINT uCodePage)
{
    switch (uCodePage)
    {
    // CP_ACP is fixed to 1252 and does not follow the system locale.
    case CP_ACP:
    case 1252:
        return "CP1252";
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case CP_UTF8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

struct IconvCloser
{
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// Opening a converter is costly; keep one per page and direction for the life of the thread.
iconv_t Converter(UINT uCodePage, bool toUTF16)
{
    const char* name = CharsetName(uCodePage);
    if (!name)
        return nullptr;
    thread_local std::map<std::pair<UINT, bool>, IconvHandle> converters;
    auto& handle = converters[{uCodePage, toUTF16}];
    // A failed open leaves the entry empty, so the next request for that page tries again.
    if (!handle)
    {
        iconv_t cd = toUTF16 ? iconv_open(kUTF16, name) : iconv_open(name, kUTF16);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        handle.reset(cd);
    }
    // The handle is reused, and an earlier conversion may have stopped halfway, so its shift state
    // is cleared before each use.
    iconv(static_cast<iconv_t>(handle.get()), nullptr, nullptr, nullptr, nullptr);
    return static_cast<iconv_t>(handle.get());
}

// Runs iconv over the whole input; onError is called at each byte offset iconv cannot convert and returns how many
// input bytes to skip (0 aborts the conversion).
template <typename OnError>
bool Convert(iconv_t cd, const char* input, size_t inputSize, std::string& out, OnError onError)
{
    out.clear();
    char* in = const_cast<char*>(input);
    size_t inLeft = inputSize;
    char buffer[1024];
    while (inLeft > 0)
    {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        // iconv advances in and inLeft past what it converted, so after an error in points at the
        // offending bytes. The output so far is appended first, which keeps any replacement text
        // in the right place.
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (rc != size_t(-1))
            continue;
        // A full buffer is no error: its contents are already saved, and the loop goes on with the
        // remaining input.
        if (errno == E2BIG)
            continue;
        const size_t skip = onError(size_t(in - input), out);
        if (skip == 0 || skip > inLeft)
            return false;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    // Some converters hold back a last character in case a combining mark follows. This call
    // writes it out.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, size_t(outPtr - buffer));
    return true;
}

void AppendUnit(std::string& out, char16_t unit)
{
    char bytes[sizeof(char16_t)];
    std::memcpy(bytes, &unit, sizeof(unit));
    out.append(bytes, sizeof(bytes));
}

bool ToUTF16(UINT uCodePage, std::string_view text, bool strict, std::u16string& out)
{
    out.clear();
    iconv_t cd = Converter(uCodePage, true);
    if (!cd)
        return false;
    std::string bytes;
    const bool ok = Convert(cd, text.data(), text.size(), bytes,
                            [strict](size_t, std::string& converted) -> size_t
                            {
                                if (strict)
                                    return 0;
                                // One byte is replaced and skipped, then the next is tried as a
                                // fresh start. UTF-8 bytes E2 28 A1 become U+FFFD, "(", U+FFFD.
                                AppendUnit(converted, kReplacementChar);
                                return 1;
                            });
    if (!ok)
        return false;
    out.resize(bytes.size() / sizeof(char16_t));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char16_t));
    return true;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool FromUTF16(UINT uCodePage, std::u16string_view text, std::string_view defaultChar, std::string& out,
               bool* usedDefault)
{
    out.clear();
    iconv_t cd = Converter(uCodePage, false);
    if (!cd)
        return false;
    const char* input = reinterpret_cast<const char*>(text.data());
    return Convert(cd, input, text.size() * sizeof(char16_t), out,
                   [&](size_t offset, std::string& converted)
                   {
                       const size_t index = offset / sizeof(char16_t);
                       // The default text is appended as raw bytes, so it must already be in the
                       // target page.
                       converted.append(defaultChar);
                       if (usedDefault)
                           *usedDefault = true;
                       // A surrogate pair is one character and gets one replacement. D83D DE00 in
                       // page 1252 skips 4 bytes and adds a single "?"; a lone surrogate skips 2.
                       const bool pair =
                           index + 1 < text.size() && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]);
                       return (pair ? 2 : 1) * sizeof(char16_t);
                   });
}

// Windows reports a zero-length input as an error.
bool ReadLength(const void* p, int length, size_t& size, size_t unit)
{
    if (!p || length == 0 || length < -1)
        return false;
    if (length == -1)
    {
        size = 0;
        if (unit == 1)
            size = std::strlen(static_cast<const char*>(p)) + 1;
        else
        {
            const char16_t* s = static_cast<const char16_t*>(p);
            while (s[size])
                ++size;
            ++size;
        }
        return true;
    }
    size = size_t(length);
    return true;
}
} // namespace

// Converts everything before looking at the buffer, so a buffer that is too small is left
// unwritten. No terminator is added: "abc" with length 3 yields 3 units without a NUL.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        char16_t* lpWideCharStr, int cchWideChar)
{
    size_t size = 0;
    if (!ReadLength(lpMultiByteStr, cbMultiByte, size, 1) || cchWideChar < 0)
        return 0;
    std::u16string out;
    if (!ToUTF16(CodePage, {lpMultiByteStr, size}, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out))
        return 0;
    if (out.size() > size_t(INT32_MAX))
        return 0;
    if (cchWideChar == 0)
        return int(out.size());
    if (!lpWideCharStr || out.size() > size_t(cchWideChar))
        return 0;
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const char16_t* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    size_t size = 0;
    if (!ReadLength(lpWideCharStr, cchWideChar, size, 2) || cbMultiByte < 0)
        return 0;
    bool usedDefault = false;
    std::string out;
    const std::string_view defaultChar = lpDefaultChar ? std::string_view(lpDefaultChar) : std::string_view("?");
    if (!FromUTF16(CodePage, {lpWideCharStr, size}, defaultChar, out, &usedDefault))
        return 0;
    // Set before the size checks, so a pure size query reports replacements as well.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (out.size() > size_t(INT32_MAX))
        return 0;
    if (cbMultiByte == 0)
        return int(out.size());
    if (!lpMultiByteStr || out.size() > size_t(cbMultiByte))
        return 0;
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return int(out.size());
}

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar)
{
    switch (CodePage)
    {
    case 932:
        // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana of this page.
        return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC);
    case 936:
    case 949:
    case 950:
        return TestChar >= 0x81 && TestChar <= 0xFE;
    default:
        return FALSE;
    }
}

// The pointer must stand on the first byte of a character, because trail bytes can also fall in
// the lead range. In page 949 text B0 A1 41, stepping from B0 reaches 41, but stepping from A1
// would jump over it.
const char* CharNextExA(WORD CodePage, const char* lpCurrentChar, DWORD dwFlags)
{
    if (!lpCurrentChar || *lpCurrentChar == '\0')
        return lpCurrentChar;
    // A lead byte right before the terminator counts as one byte, so a walk cannot step over the
    // end of the string.
    if (IsDBCSLeadByteEx(CodePage, BYTE(*lpCurrentChar)) && lpCurrentChar[1] != '\0')
        return lpCurrentChar + 2;
    return lpCurrentChar + 1;
}

namespace platform
{
bool IsValidCodePage(UINT uCodePage)
{
    return CharsetName(uCodePage) != nullptr;
}

// Unlike MultiByteToWideChar, empty text succeeds here and gives an empty result.
bool MultiByteToUTF16(UINT uCodePage, std::string_view text, std::u16string& out)
{
    return ToUTF16(uCodePage, text, false, out);
}

bool UTF16ToMultiByte(UINT uCodePage, std::u16string_view text, std::string& out)
{
    return FromUTF16(uCodePage, text, "?", out, nullptr);
}

bool MultiByteToUTF8(UINT uCodePage, std::string_view text, std::string& out)
{
    // Cleared first, so a failure in either step leaves out empty. For the same reason text must
    // not view out's own storage.
    out.clear();
    std::u16string wide;
    return MultiByteToUTF16(uCodePage, text, wide) && UTF16ToMultiByte(CP_UTF8, wide, out);
}

bool UTF8ToMultiByte(UINT uCodePage, std::string_view text, std::string& out)
{
    out.clear();
    std::u16string wide;
    return MultiByteToUTF16(CP_UTF8, text, wide) && UTF16ToMultiByte(uCodePage, wide, out);
}
} // namespace platform
