/*
 * Cuts a text into lines and a line into tokens, copying both into strings, so the source memory
 * may go once Bind returns. Bind walks the bytes once and fills m_stLineVector; the split methods
 * take a line from there by index and refill the caller's vector. Bind has to come first, since
 * the index is not checked.
 */
#include "foundation/file/MemoryTextFileLoader.h"

#include "foundation/codepage/CodePage.h"
#include "platform/CodePage.h"

#include <array>

namespace
{
// One flag per byte: the lead bytes of the default code page.
std::array<bool, 256> LeadBytesOfDefaultCodePage()
{
    std::array<bool, 256> lead{};
    const UINT uCodePage = GetDefaultCodePage();
    for (int b = 0x80; b < 256; ++b)
        lead[size_t(b)] = IsDBCSLeadByteEx(uCodePage, BYTE(b));
    return lead;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void CMemoryTextFileLoader::Bind(size_t size, const void* c_pvText)
{
    m_stLineVector.clear();
    m_stLineVector.reserve(128);
    // Looked up once per Bind, so a code page set later counts only from the next Bind. The table
    // lets the loop step over a trail byte without testing it.
    const std::array<bool, 256> lead = LeadBytesOfDefaultCodePage();
    const char* text = static_cast<const char*>(c_pvText);

    // A line is always a contiguous run of bytes: nothing inside it is dropped.
    size_t begin = 0;
    size_t i = 0;
    while (i < size)
    {
        const char c = text[i];
        if (IsLineEnd(c))
        {
            m_stLineVector.emplace_back(text + begin, i - begin);
            // Two line ends side by side count as one, whichever they are: "a\r\nb" and "a\n\nb"
            // both give two lines, while "a\n\n\nb" gives a, an empty line and b.
            i += (i + 1 < size && IsLineEnd(text[i + 1])) ? 2 : 1;
            begin = i;
        }
        else if (lead[BYTE(c)])
            i += (i + 1 < size) ? 2 : 1;
        else
            ++i;
    }
    // The rest is added even when empty: a text that ends with a line end gets a last empty line,
    // and a text of size 0 has one line.
    m_stLineVector.emplace_back(text + begin, size - begin);
}

int CMemoryTextFileLoader::SplitLine2(DWORD dwLine, CTokenVector* pstTokenVector, const char* c_szDelimeter) const
{
    pstTokenVector->clear();
    pstTokenVector->reserve(10);
    const std::string& line = GetLineString(dwLine);

    size_t pos = line.find_first_not_of(c_szDelimeter);
    if (pos == std::string::npos)
        return -1;
    for (;;)
    {
        size_t end;
        // A quote counts only at the start of a token: with blanks as delimiters, "b c" in quotes
        // is one token, but ab"c d" splits into ab"c and d".
        if (line[pos] == '"')
        {
            end = line.find('"', pos + 1);
            if (end == std::string::npos)
                return -2;
            pstTokenVector->emplace_back(line, pos + 1, end - pos - 1);
            // The closing quote ends the token even with no delimiter after it, so "a"b gives a
            // and b.
            ++end;
        }
        else
        {
            end = line.find_first_of(c_szDelimeter, pos);
            if (end == std::string::npos)
                end = line.size();
            pstTokenVector->emplace_back(line, pos, end - pos);
        }
        if (end >= line.size())
            return 0;
        pos = line.find_first_not_of(c_szDelimeter, end);
        if (pos == std::string::npos)
            return 0;
    }
}

bool CMemoryTextFileLoader::SplitLine(DWORD dwLine, CTokenVector* pstTokenVector, const char* c_szDelimeter) const
{
    return SplitLine2(dwLine, pstTokenVector, c_szDelimeter) == 0;
}

bool CMemoryTextFileLoader::SplitLineByTab(DWORD dwLine, CTokenVector* pstTokenVector) const
{
    pstTokenVector->clear();
    const std::string& line = GetLineString(dwLine);
    if (line.empty())
        return false;
    size_t begin = 0;
    while (begin < line.size())
    {
        size_t tab = line.find('\t', begin);
        if (tab == std::string::npos)
            tab = line.size();
        pstTokenVector->emplace_back(line, begin, tab - begin);
        // Steps past the tab, so "a\t\tb\t" gives a, an empty field and b: after the last tab
        // begin equals the size and the loop ends.
        begin = tab + 1;
    }
    return true;
}
