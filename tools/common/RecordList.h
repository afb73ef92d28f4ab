#pragma once
// The text record lists the table writers read: one record per line, fields as name=value separated by blanks or
// tabs; a value that begins with '"' runs to the next '"'. Empty lines and lines beginning with '#' are skipped.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recordlist
{
// Decimal or 0x hexadecimal, an optional sign, magnitude at most 2^32.
std::optional<int64_t> ParseNumber(std::string_view text);

// A command-line word: decimal or 0x hexadecimal, at most 2^32-1.
bool ParseWord(const char* c_szText, uint32_t* pdwValue);
// A key as four words "w0,w1,w2,w3".
bool ParseKey(std::string_view text, std::array<uint32_t, 4>* pKey);

// Calls beginRecord before the first field of each record line, setField for each field (false with a reason stops
// the list) and endRecord after it. False with "line N: ..." in pError.
bool ParseRecords(std::string_view text, const std::function<void()>& beginRecord,
                  const std::function<bool(std::string_view, std::string_view, std::string*)>& setField,
                  const std::function<void()>& endRecord, std::string* pError);

// Where a writer keeps the options every writer takes: --key, --tag and --count.
struct SCommonOptions
{
    std::optional<std::array<uint32_t, 4>>* pKey;
    std::optional<std::string>* pTag;
    std::optional<uint32_t>* pCount;
};

// Reads a writer's leading "--name value" options: --values (the chosen values file) and the common ones here, the
// others through extra (false: unknown option or bad value). The options named in flags take no value and reach
// extra with a null one. 0 with the first operand's index in *piFirst, else the exit code: 2 after a usage error,
// 1 when the values file cannot be read (reported on stderr under the tool's name).
int ReadOptions(const char* c_szTool, int argc, char** argv, std::initializer_list<std::string_view> flags,
                const SCommonOptions& c_rCommon, const std::function<bool(std::string_view, const char*)>& extra,
                int* piFirst);

// A writer program's work: reads the record list, makes the file with make (false with a reason) and writes it.
// The program's exit code; failures are reported on stderr under the tool's name.
int WriteTableFile(const char* c_szTool, const char* c_szListPath, const char* c_szOutPath,
                   const std::function<bool(std::string_view, std::vector<uint8_t>*, std::string*)>& make);
} // namespace recordlist
