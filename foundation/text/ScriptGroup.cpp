/*
 * Parses a script in one pass and queues the result in m_cmdList. Create steps through the text by
 * characters of the default code page: running text goes through MakeLetter, and a bracketed part
 * is cut into a name and an argument string that ReadArguments splits into pairs. GetCmd and
 * ReadCmd then serve the queue from its front, in script order. In both character loops a
 * separator counts only when it is one byte long, since the trail byte of a longer character can
 * have the same value.
 */
#include "foundation/text/ScriptGroup.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/codepage/LocaleString.h"
#include "foundation/log/Debug.h"
#include "platform/CodePage.h"

#include <cstring>

namespace
{
using SArgument = CScriptGroup::SArgument;
using SCmd = CScriptGroup::SCmd;

SCmd MakeLetter(const char* c_pChar, size_t size)
{
    SCmd cmd;
    cmd.name = "LETTER";
    cmd.argList.push_back({"value", std::string(c_pChar, size)});
    return cmd;
}

void TrimRight(std::string& s)
{
    s.resize(size_t(LocaleString_TrimRight(s.data(), int(s.size()))));
}

// name;value pairs separated by '|'.
bool ReadArguments(UINT uCodePage, const char* c_szArgs, std::list<SArgument>& rArgList)
{
    // One pair is built up in name and value, and inValue tells which of them takes the next
    // character. "value;5" fills name with "value", switches at the ';' and stores "5" when the
    // text ends.
    std::string name;
    std::string value;
    bool inValue = false;
    const char* p = c_szArgs;
    while (*p)
    {
        const char* next = CharNextExA(WORD(uCodePage), p, 0);
        const size_t size = size_t(next - p);
        const char c = *p;
        if (size == 1 && (c == '\r' || c == '\n'))
        {
        }
        else if (size == 1 && c == ';')
            inValue = true; // a ';' already in the value is no character of it: it is dropped
        else if (size == 1 && c == '|')
        {
            // A '|' must close a named pair, so "a;1||b;2" fails at the second '|'. An empty value
            // is accepted here.
            if (name.empty())
            {
                TraceError("no argument name");
                return false;
            }
            TrimRight(name);
            TrimRight(value);
            rArgList.push_back({std::move(name), std::move(value)});
            // A moved-from string has no specified content, so both are cleared before the next
            // pair.
            name.clear();
            value.clear();
            inValue = false;
        }
        else if (size == 1 && !inValue && name.empty() && LocaleString_IsSpace(c))
        {
        }
        else if (!inValue)
        {
            // Sizes count bytes, so a two-byte character takes two of the 32; a name of exactly 32
            // bytes still fits.
            if (name.size() + size > CScriptGroup::c_nameLimit)
            {
                TraceError("argument name overflow: must be shorter than 32 letters");
                return false;
            }
            name.append(p, size);
        }
        else
        {
            if (value.size() + size > CScriptGroup::c_valueLimit)
            {
                TraceError("argument value overflow: must be shorter than 64 letters");
                return false;
            }
            value.append(p, size);
        }
        p = next;
    }
    TrimRight(name);
    TrimRight(value);
    // The last pair needs no '|', but unlike the others it is dropped without an error when its
    // name or value is empty.
    if (!name.empty() && !value.empty())
        rArgList.push_back({std::move(name), std::move(value)});
    return true;
}
} // namespace

bool CScriptGroup::Create(std::string_view stSource)
{
    m_cmdList.clear();
    if (stSource.empty())
        return false;
    if (stSource.front() == '\0')
    {
        TraceError("Source file has no content");
        return false;
    }

    // Walk a NUL-terminated copy: the code-page helpers stop at the NUL, and the text ends at its first one.
    const std::string source(stSource.substr(0, stSource.find('\0')));
    const UINT uCodePage = GetDefaultCodePage();
    const char* p = source.c_str();
    const char* const end = p + source.size();
    while (p < end)
    {
        const char* next = CharNextExA(WORD(uCodePage), p, 0);
        const size_t size = size_t(next - p);
        const char c = *p;
        if (size > 1)
            m_cmdList.push_back(MakeLetter(p, size));
        else if (c == '\r' || c == '\n')
        {
        }
        else if (c == '[')
        {
            // The first ']' closes the command, so brackets do not nest.
            const char* close = LocaleString_FindChar(p + 1, int(end - p - 1), ']');
            if (!close)
            {
                TraceError(" !! PARSING ERROR - Syntax Error : %s\n", p + 1);
                return false;
            }
            const char* start = LocaleString_Skip(uCodePage, p + 1);
            const size_t length = size_t(close - start);
            // At most 1,023 bytes pass, counted before the trim on the right.
            if (length >= c_textLimit)
            {
                TraceError(" !! PARSING ERROR - Buffer Overflow : %d, %s\n", int(length), source.c_str());
                return false;
            }
            std::string text(start, length);
            TrimRight(text);

            SCmd cmd;
            // By characters, as the trim walked: a lead byte followed by a space is one character, not a split.
            const char* space = LocaleString_FindChar(text.c_str(), int(text.size()), ' ');
            // Only a space ends the name: "DELAY value;5" gives the name "DELAY" and the arguments
            // "value;5", while a text without a space is a name alone.
            if (space)
            {
                cmd.name.assign(text.c_str(), space);
                const char* args = space + 1;
                while (LocaleString_IsSpace(*args))
                    ++args;
                if (!ReadArguments(uCodePage, args, cmd.argList))
                {
                    TraceError(" !! PARSING ERROR - Unknown Arguments : %d, %s\n", int(std::strlen(args)), args);
                    return false;
                }
            }
            else
                cmd.name = std::move(text);
            // The command is queued after its arguments have been read, so a refused one leaves
            // nothing behind.
            m_cmdList.push_back(std::move(cmd));
            next = close + 1;
        }
        else
            m_cmdList.push_back(MakeLetter(p, 1));
        p = next;
    }
    return true;
}

bool CScriptGroup::GetCmd(SCmd& rCmd)
{
    if (m_cmdList.empty())
        return false;
    rCmd = std::move(m_cmdList.front());
    m_cmdList.pop_front();
    return true;
}

bool CScriptGroup::ReadCmd(SCmd& rCmd) const
{
    if (m_cmdList.empty())
        return false;
    rCmd = m_cmdList.front();
    return true;
}
