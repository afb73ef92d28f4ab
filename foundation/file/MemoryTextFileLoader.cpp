#include "foundation/file/MemoryTextFileLoader.h"

#include <atomic>

namespace
{
std::atomic<UINT> s_uCodePage{949};

// The lead-byte table of each double-byte code page, 256 flags.
struct SLeadByteTable
{
    bool lead[256] = {};
};

constexpr SLeadByteTable MakeLeadBytes(int first, int last, int first2 = 0, int last2 = -1)
{
    SLeadByteTable table;
    for (int b = first; b <= last; ++b)
        table.lead[b] = true;
    for (int b = first2; b <= last2; ++b)
        table.lead[b] = true;
    return table;
}

constexpr SLeadByteTable c_noLeadBytes{};
constexpr SLeadByteTable c_shiftJisLeadBytes = MakeLeadBytes(0x81, 0x9F, 0xE0, 0xFC);
constexpr SLeadByteTable c_dbcsLeadBytes = MakeLeadBytes(0x81, 0xFE);

const SLeadByteTable& LeadBytesOf(UINT uCodePage)
{
    switch (uCodePage)
    {
    case 932:
        return c_shiftJisLeadBytes;
    case 936:
    case 949:
    case 950:
        return c_dbcsLeadBytes;
    default:
        return c_noLeadBytes;
    }
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void CMemoryTextFileLoader::SetCodePage(UINT uCodePage)
{
    s_uCodePage = uCodePage;
}

UINT CMemoryTextFileLoader::GetCodePage()
{
    return s_uCodePage;
}

void CMemoryTextFileLoader::Bind(size_t size, const void* c_pvText)
{
    m_stLineVector.clear();
    m_stLineVector.reserve(128);
    const bool* lead = LeadBytesOf(GetCodePage()).lead;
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
            i += (i + 1 < size && IsLineEnd(text[i + 1])) ? 2 : 1;
            begin = i;
        }
        else if (lead[BYTE(c)])
            i += (i + 1 < size) ? 2 : 1;
        else
            ++i;
    }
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
        if (line[pos] == '"')
        {
            end = line.find('"', pos + 1);
            if (end == std::string::npos)
                return -2;
            pstTokenVector->emplace_back(line, pos + 1, end - pos - 1);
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
        begin = tab + 1;
    }
    return true;
}
