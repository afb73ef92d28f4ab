// A sector's "AreaProperty.txt": any bytes load a terrain or fail with a log line; a loaded terrain is named within
// bounds and goes back to the pool.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    static auto s_pMap = std::make_unique<CMapOutdoor>();
    s_folder.Write("map/000000/AreaProperty.txt", data, size);

    CMapOutdoor& rMap = *s_pMap;
    rMap.Clear();
    rMap.SetName("map");
    const bool bLoaded = rMap.LoadTerrain(0, 0, 0, 0);
    if (bLoaded != (rMap.GetLoadedTerrains().size() == 1))
        __builtin_trap();
    rMap.ReleaseAllTerrains();
    s_folder.Clear();
    return 0;
}
