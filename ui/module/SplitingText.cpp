#include "ui/module/SplitingText.h"

#include <algorithm>

namespace
{
// Calls fnOnCharacter(line index, bytes of the character) for every character of the text; returns the number of
// lines.
template <typename F>
int WalkLines(std::string_view text, int iLineWidth, F&& fnOnCharacter)
{
    int iLine = 0;
    int iWidth = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '|')
        {
            if (iWidth > 0)
                ++iLine;
            iWidth = 0;
            ++pos;
            continue;
        }
        const size_t uCharBytes = c >= 0x80 ? 2 : 1;
        // A lead byte that ends the text is a character of its own; nothing past the text is read.
        fnOnCharacter(iLine, text.substr(pos, std::min(uCharBytes, text.size() - pos)));
        iWidth += int(uCharBytes);
        pos += uCharBytes;
        if (iWidth >= iLineWidth)
        {
            ++iLine;
            iWidth = 0;
        }
    }
    return iWidth > 0 ? iLine + 1 : iLine;
}
} // namespace

int GetSplitingTextLineCount(std::string_view text, int iLineWidth)
{
    return WalkLines(text, iLineWidth, [](int, std::string_view) {});
}

std::string GetSplitingTextLine(std::string_view text, int iLineWidth, int iLineIndex)
{
    std::string line;
    WalkLines(text, iLineWidth,
              [&](int iLine, std::string_view character)
              {
                  if (iLine == iLineIndex)
                      line.append(character);
              });
    return line;
}
