/*
 * Mounts the packs named in the list file and switches the text loader and the sound data over to
 * them. The list is mapped and its first line checked before any of that changes, so each early
 * return leaves plain-file loading as it was. The pack manager is only fetched here, not made,
 * which is why Main calls CreateProcessServices first.
 */
#include "app/startup/PackInitialize.h"

#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/text/TextFileLoader.h"
#include "sound/data/SoundData.h"

#include <filesystem>
#include <string>

namespace
{
constexpr const char* c_szPackFolder = "pack";
constexpr const char* c_szPackListName = "Index";
} // namespace

bool PackInitialize()
{
    std::error_code ec;
    if (!std::filesystem::exists(c_szPackFolder, ec))
        return true;

    const std::string listPath = std::string(c_szPackFolder) + "/" + c_szPackListName;
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!file.Open(listPath.c_str()))
    {
        LogBoxf("FATAL ERROR! File not exist: %s", listPath.c_str());
        TraceError("FATAL ERROR! File not exist: %s", listPath.c_str());
        return true;
    }

    // An empty list maps nothing and fails the first-line test below.
    const DWORD dwSize = file.Map(&c_pvData);
    CMemoryTextFileLoader loader;
    loader.Bind(c_pvData ? dwSize : 0, c_pvData);
    const DWORD dwLineCount = loader.GetLineCount();
    const std::string firstLine = dwLineCount > 0 ? loader.GetLineString(0) : std::string();
    if (firstLine != "PACK" && firstLine != "FILE")
    {
        TraceError("Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'");
        return false;
    }

    // "Notice: pack mode." in code page 949, as the log's other texts are.
    Tracef("\xbe\xcb\xb8\xb2: \xc6\xd1 \xb8\xf0\xb5\xe5\xc0\xd4\xb4\xcf\xb4\xd9.\n");
    CTextFileLoader::SetCacheMode();
    CVeskPackManager& rkPackManager = CVeskPackManager::Instance();
    rkPackManager.SetSearchMode(true);
    CSoundData::InstallPackFileCallbacks();

    // Lines 2, 4, ... name mount folders, the line after each a pack; a folder without its pack is ignored.
    for (DWORD i = 1; i + 1 < dwLineCount; i += 2)
    {
        // Index 0 is the header, so five lines give the pairs (1, 2) and (3, 4); with four lines
        // the last folder has no partner and the loop stops before it.
        const std::string& folder = loader.GetLineString(i);
        const std::string packPath = std::string(c_szPackFolder) + "/" + loader.GetLineString(i + 1);
        rkPackManager.RegisterPack(packPath.c_str(), folder.c_str());
        // For a pack "x" this also mounts "pack/x_texcache" on the same folder. Neither result is
        // looked at, so one failed registration does not stop the rest.
        rkPackManager.RegisterPack((packPath + "_texcache").c_str(), folder.c_str());
    }
    // The root pack has a fixed name and is registered even when the list holds no pairs.
    rkPackManager.RegisterRootPack((std::string(c_szPackFolder) + "/root").c_str());
    return true;
}
