#include "graphics/device/BadDriverList.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A read of the file takes at most this many bytes with its terminator.
constexpr size_t c_uPieceBuffer = 255;
// The file is a short list; more than this is not read.
constexpr size_t c_uMaxFileBytes = 1 << 20;

bool IsPieceListing(std::string_view piece, std::string_view driverName, DWORD dwHigh, DWORD dwLow)
{
    char szPiece[c_uPieceBuffer] = {};
    std::memcpy(szPiece, piece.data(), std::min(piece.size(), c_uPieceBuffer - 1));
    char szName[256] = {};
    unsigned int uHigh = 0, uLow = 0;
    if (std::sscanf(szPiece, "%255s %x %x", szName, &uHigh, &uLow) != 3)
        return false;
    return driverName == szName && uHigh == dwHigh && uLow == dwLow;
}
} // namespace

bool IsBadDriverListedInText(std::string_view text, std::string_view driverName, DWORD dwVersionHigh,
                             DWORD dwVersionLow)
{
    while (!text.empty())
    {
        // As a line reader with a 255-byte buffer: up to and with the line end, at most 254 characters.
        size_t uLength = std::min(text.size(), c_uPieceBuffer - 1);
        const size_t uLineEnd = text.substr(0, uLength).find('\n');
        if (uLineEnd != std::string_view::npos)
            uLength = uLineEnd + 1;
        if (IsPieceListing(text.substr(0, uLength), driverName, dwVersionHigh, dwVersionLow))
            return true;
        text.remove_prefix(uLength);
    }
    return false;
}

bool IsBadDriverListedInFile(const char* c_szFileName, std::string_view driverName, DWORD dwVersionHigh,
                             DWORD dwVersionLow)
{
    std::FILE* fp = std::fopen(c_szFileName, "r");
    if (!fp)
        return false;
    std::string text;
    char buffer[4096];
    size_t uRead;
    while (text.size() < c_uMaxFileBytes && (uRead = std::fread(buffer, 1, sizeof(buffer), fp)) > 0)
        text.append(buffer, uRead);
    std::fclose(fp);
    if (text.size() > c_uMaxFileBytes)
    {
        Tracenf("%s: only the first %zu bytes are read", c_szFileName, c_uMaxFileBytes);
        text.resize(c_uMaxFileBytes);
    }
    return IsBadDriverListedInText(text, driverName, dwVersionHigh, dwVersionLow);
}
