#pragma once
// Cuts an event script (running text with bracketed commands such as [ENTER] or [DELAY value;5]) into a queue of
// commands: one "LETTER" per character of running text, one command per bracketed part.
#include <list>
#include <string>
#include <string_view>

class CScriptGroup
{
public:
    struct SArgument
    {
        std::string strName;
        std::string strValue;
    };
    struct SCmd
    {
        std::string name;
        std::list<SArgument> argList;
    };

    CScriptGroup() = default;
    virtual ~CScriptGroup() = default;

    // Empties the queue and fills it from the text (up to its first NUL). On a parse error the commands before it
    // stay queued and the result is false.
    bool Create(std::string_view stSource);
    // Takes the first command off the queue; false when it is empty.
    bool GetCmd(SCmd& rCmd);
    // Copies the first command, leaving it queued.
    bool ReadCmd(SCmd& rCmd) const;

    // The limits of a bracketed command: text, argument name and argument value, in bytes.
    static constexpr size_t c_textLimit = 1024;
    static constexpr size_t c_nameLimit = 32;
    static constexpr size_t c_valueLimit = 64;

private:
    std::list<SCmd> m_cmdList;
};
