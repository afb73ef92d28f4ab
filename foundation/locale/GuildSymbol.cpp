#include "foundation/locale/GuildSymbol.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace
{
constexpr const char* c_szInitialFolder = "mark/10/";

std::string& Folder()
{
    static std::string s_folder = c_szInitialFolder;
    return s_folder;
}
} // namespace

bool SetGuildSymbolPath(const char* c_szPathName)
{
    const std::string_view name = c_szPathName ? c_szPathName : "";
    // The symbols the server sends are written into this folder, whose folders are made first: a name with a
    // separator, a drive or a parent step would let them land anywhere outside "mark/".
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos)
    {
        TraceError("SetGuildSymbolPath - refused folder name %.*s", int(std::min<size_t>(name.size(), 64)),
                   name.data());
        return false;
    }
    Folder() = "mark/" + std::string(name) + "/";
    return true;
}

const char* GetGuildSymbolPath()
{
    return Folder().c_str();
}

const char* GetGuildSymbolFileName(DWORD dwGuildID)
{
    static std::string s_fileName;
    char szID[16];
    // Unsigned: a guild id above 2^31 would print as a negative number, a name no server ever sent.
    std::snprintf(szID, sizeof(szID), "%03u", dwGuildID);
    s_fileName = Folder() + szID + ".jpg";
    return s_fileName.c_str();
}

namespace guild_symbol
{
void Reset()
{
    Folder() = c_szInitialFolder;
}
} // namespace guild_symbol
