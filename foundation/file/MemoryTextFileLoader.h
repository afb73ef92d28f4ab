#pragma once
// A text held in memory, split into lines, and the lines into tokens. The base of the text formats.
#include "platform/Types.h"

#include <string>
#include <vector>

using CTokenVector = std::vector<std::string>;

class CMemoryTextFileLoader
{
public:
    CMemoryTextFileLoader() = default;
    virtual ~CMemoryTextFileLoader() = default;

    // CR, LF and any pair of them end a line; a lead byte of the default code page
    // (SetDefaultCodePage) keeps its trail byte.
    void Bind(size_t size, const void* c_pvText);
    DWORD GetLineCount() const { return DWORD(m_stLineVector.size()); }
    // The index must be below GetLineCount().
    const std::string& GetLineString(DWORD dwLine) const { return m_stLineVector[dwLine]; }

    // Tokens between delimiters; a token that starts with '"' runs to the next '"'. False when the line has no
    // token or a quote is not closed (the tokens before it are kept).
    bool SplitLine(DWORD dwLine, CTokenVector* pstTokenVector, const char* c_szDelimeter = " \t") const;
    // The same with 0 for success, -1 for no token, -2 for an unclosed quote.
    int SplitLine2(DWORD dwLine, CTokenVector* pstTokenVector, const char* c_szDelimeter = " \t") const;
    // Fields between tabs, empty ones included; a trailing tab adds none. False for an empty line.
    bool SplitLineByTab(DWORD dwLine, CTokenVector* pstTokenVector) const;

protected:
    std::vector<std::string> m_stLineVector;
};
