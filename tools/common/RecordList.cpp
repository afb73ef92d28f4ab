/*
 * Turns text record lists and command-line options into values for table writers, and runs the
 * read, convert and write steps around them. ReadOptions fills the caller's option slots and finds
 * the first operand. WriteTableFile loads a list, hands its text to the make callback and writes
 * the bytes it returns. ParseRecords splits such text into fields and passes them to callbacks, so
 * it knows no field names itself. Results leave through pointers, callbacks and return codes.
 */
#include "tools/common/RecordList.h"

#include "foundation/settings/ChosenValues.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace recordlist
{
std::optional<int64_t> ParseNumber(std::string_view text)
{
    bool bNegative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        bNegative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare 0x is too short to count as a prefix, so it is read as decimal and refused at the x.
    // The sign is already gone here, which lets -0x10 give -16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars must stop exactly at the end, so 12a is refused. It reads an unsigned value, so a
    // second sign as in --5 is refused too. The cap keeps the cast and the negation within
    // int64_t.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > (uint64_t(1) << 32))
        return std::nullopt;
    return bNegative ? -int64_t(value) : int64_t(value);
}

bool ParseWord(const char* c_szText, uint32_t* pdwValue)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(c_szText, &end, 0);
    // strtoull returns its maximum on overflow, so the range test also refuses numbers too long
    // for 64 bits. *pdwValue is written only on success.
    if (!*c_szText || *end || value > 0xFFFFFFFFull)
        return false;
    *pdwValue = uint32_t(value);
    return true;
}

bool ParseKey(std::string_view text, std::array<uint32_t, 4>* pKey)
{
    for (size_t i = 0; i < 4; ++i)
    {
        const size_t comma = text.find(',');
        // Fails when a comma is missing after one of the first three words or present after the
        // fourth: 1,2,3 stops at i = 2 and 1,2,3,4,5 at i = 3.
        if ((i < 3) == (comma == std::string_view::npos))
            return false;
        // The copy supplies the terminating zero that strtoull needs. Words already stored stay in
        // *pKey if a later one fails.
        if (!ParseWord(std::string(text.substr(0, comma)).c_str(), &(*pKey)[i]))
            return false;
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}

bool ParseRecords(std::string_view text, const std::function<void()>& beginRecord,
                  const std::function<bool(std::string_view, std::string_view, std::string*)>& setField,
                  const std::function<void()>& endRecord, std::string* pError)
{
    size_t uLine = 0;
    while (!text.empty())
    {
        ++uLine;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Without this, the carriage return of a CRLF line would end up in the last unquoted
        // value.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const auto Fail = [&](const std::string& c_rWhy)
        {
            *pError = "line " + std::to_string(uLine) + ": " + c_rWhy;
            return false;
        };
        const auto IsBlank = [](char c) { return c == ' ' || c == '\t'; };

        bool bAny = false;
        size_t pos = 0;
        while (pos < line.size())
        {
            if (IsBlank(line[pos]))
            {
                ++pos;
                continue;
            }
            // A # starts a comment only before the first field; after one it counts as part of the
            // next name.
            if (!bAny && line[pos] == '#')
                break;
            const size_t eq = line.find('=', pos);
            if (eq == std::string_view::npos)
                return Fail("expected name=value");
            const std::string_view name = line.substr(pos, eq - pos);
            // The name is everything up to the next =, so a stray word shows up as a blank inside
            // it: a b=1 is refused.
            if (name.empty() || std::any_of(name.begin(), name.end(), IsBlank))
                return Fail("expected name=value");
            std::string_view value;
            pos = eq + 1;
            if (pos < line.size() && line[pos] == '"')
            {
                const size_t close = line.find('"', pos + 1);
                if (close == std::string_view::npos)
                    return Fail("unclosed quote");
                value = line.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            }
            else
            {
                // find_first_of gives npos when the value runs to the line end, and min turns that
                // into the line length.
                const size_t stop = std::min(line.find_first_of(" \t", pos), line.size());
                value = line.substr(pos, stop - pos);
                pos = stop;
            }
            // Delayed until a field has been split off, so blank and comment lines produce no
            // record. A failing field returns before endRecord, while the records of earlier lines
            // have already been delivered.
            if (!bAny)
                beginRecord();
            std::string why;
            if (!setField(name, value, &why))
                return Fail(why);
            bAny = true;
        }
        if (bAny)
            endRecord();
    }
    return true;
}

int ReadOptions(const char* c_szTool, int argc, char** argv, std::initializer_list<std::string_view> flags,
                const SCommonOptions& c_rCommon, const std::function<bool(std::string_view, const char*)>& extra,
                int* piFirst)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
    {
        const std::string_view option = argv[i];
        if (std::find(flags.begin(), flags.end(), option) != flags.end())
        {
            if (!extra(option, nullptr))
                return 2;
            continue;
        }
        if (i + 1 >= argc)
            return 2;
        const char* c_szValue = argv[++i];
        uint32_t dwValue = 0;
        // Parsed into a local so that a bad key leaves *pKey unset. A malformed --key or --count
        // fails its condition and falls through to extra, which decides whether it is a usage
        // error.
        std::array<uint32_t, 4> key{};
        if (option == "--values")
        {
            if (!chosen::LoadValuesFile(c_szValue))
            {
                std::fprintf(stderr, "%s: cannot read %s\n", c_szTool, c_szValue);
                return 1;
            }
        }
        else if (option == "--key" && ParseKey(c_szValue, &key))
            *c_rCommon.pKey = key;
        else if (option == "--tag")
            *c_rCommon.pTag = c_szValue;
        else if (option == "--count" && ParseWord(c_szValue, &dwValue))
            *c_rCommon.pCount = dwValue;
        else if (!extra(option, c_szValue))
            return 2;
    }
    *piFirst = i;
    return 0;
}

int WriteTableFile(const char* c_szTool, const char* c_szListPath, const char* c_szOutPath,
                   const std::function<bool(std::string_view, std::vector<uint8_t>*, std::string*)>& make)
{
    std::ifstream in(c_szListPath, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read %s\n", c_szTool, c_szListPath);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> file;
    std::string error;
    // make runs before the output is opened, because opening truncates: a bad list leaves an
    // existing output file as it was.
    if (!make(text, &file, &error))
    {
        std::fprintf(stderr, "%s: %s: %s\n", c_szTool, c_szListPath, error.c_str());
        return 1;
    }
    std::ofstream out(c_szOutPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A stream that failed to open stays in a failed state, so this test covers that case too.
    if (!out)
    {
        std::fprintf(stderr, "%s: cannot write %s\n", c_szTool, c_szOutPath);
        return 1;
    }
    return 0;
}
} // namespace recordlist
