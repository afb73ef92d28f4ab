// The walk that scrambles chat from another empire, over any text and any table: it stays inside the text (an exact
// buffer, so a read past it is caught) and agrees with the plain reading of the table's three arrays.
#include "protocol/stream/LanguageConvertTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
void ConvertPlainly(const std::vector<BYTE>& c_rTable, std::string* pText)
{
    std::string& rText = *pText;
    for (size_t i = 0; i < rText.size();)
    {
        const BYTE byLead = BYTE(rText[i]);
        if (byLead >= 128)
        {
            if (i + 1 >= rText.size())
                return;
            const BYTE byTrail = BYTE(rText[i + 1]);
            if (byLead >= 176 && byLead <= 200 && byTrail >= 161 && byTrail <= 254)
            {
                const size_t uPair = 52 + 2 * (size_t(byLead - 176) * 94 + size_t(byTrail - 161));
                rText[i] = char(c_rTable[uPair]);
                rText[i + 1] = char(c_rTable[uPair + 1]);
            }
            i += 2;
            continue;
        }
        if (byLead >= 'A' && byLead <= 'Z')
            rText[i] = char(c_rTable[byLead - 'A']);
        else if (byLead >= 'a' && byLead <= 'z')
            rText[i] = char(c_rTable[26 + byLead - 'a']);
        ++i;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text up to the first zero byte; the bytes after it, repeated, fill the table.
    const uint8_t* pEnd = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t uTextSize = pEnd ? size_t(pEnd - data) : size;
    const std::vector<BYTE> c_kRest(data + std::min(size, uTextSize + 1), data + size);
    std::vector<BYTE> table(CLanguageConvertTable::c_uFileSize, 0);
    for (size_t i = 0; !c_kRest.empty() && i < table.size(); ++i)
        table[i] = c_kRest[i % c_kRest.size()];

    CLanguageConvertTable kTable;
    if (!kTable.Load(table))
        std::abort();
    auto buffer = std::make_unique<char[]>(uTextSize + 1);
    std::memcpy(buffer.get(), data, uTextSize);
    buffer[uTextSize] = '\0';
    kTable.Convert(buffer.get(), uTextSize);

    std::string expected(reinterpret_cast<const char*>(data), uTextSize);
    ConvertPlainly(table, &expected);
    if (std::memcmp(expected.data(), buffer.get(), uTextSize) != 0)
        std::abort();
    return 0;
}
