/*
 * Splits a command line in one pass, copying the characters to keep into a single block that holds
 * the pointer vector first and the texts behind it. Three flags carry the state between
 * characters: inside quotes, inside a word, and whether the next character starts a new argument.
 */
#include "foundation/base/CommandLine.h"

#include <cstring>
#include <new>

CCommandLineArgv CommandLineToArgv(const char* c_szCmdLine, int* piArgc)
{
    if (!c_szCmdLine)
        c_szCmdLine = "";
    // For "a b c" the length is 5: three arguments at most, and four vector entries with the null.
    const size_t len = strlen(c_szCmdLine);

    // At most (len + 1) / 2 arguments, plus the null entry; the texts need at most len + 2 bytes.
    const size_t vectorEntries = (len + 2) / 2 + 1;
    const size_t vectorBytes = vectorEntries * sizeof(char*);
    auto block = std::make_unique<std::byte[]>(vectorBytes + len + 2);
    auto** argv = new (block.get()) char*[vectorEntries];
    char* text = reinterpret_cast<char*>(block.get() + vectorBytes);

    int argc = 0;
    size_t out = 0;
    bool inQuotes = false;
    bool inWord = false;
    bool afterSeparator = true;
    argv[argc] = text;

    for (size_t i = 0; i < len; ++i)
    {
        const char c = c_szCmdLine[i];
        if (inQuotes)
        {
            if (c == '"')
                inQuotes = false;
            else
                text[out++] = c;
            continue;
        }
        switch (c)
        {
        case '"':
            inQuotes = true;
            inWord = true;
            // A quote inside a word continues it: ab"c d"e becomes the one argument abc de. A pair
            // of quotes standing alone gives an empty argument.
            if (afterSeparator)
            {
                argv[argc++] = text + out;
                afterSeparator = false;
            }
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            if (inWord)
            {
                text[out++] = '\0';
                inWord = false;
            }
            afterSeparator = true;
            break;
        default:
            inWord = true;
            if (afterSeparator)
            {
                argv[argc++] = text + out;
                afterSeparator = false;
            }
            text[out++] = c;
            break;
        }
    }

    // Ends the last text, also when a quote was never closed.
    text[out] = '\0';
    argv[argc] = nullptr;
    if (piArgc)
        *piArgc = argc;
    return CCommandLineArgv(std::move(block));
}
