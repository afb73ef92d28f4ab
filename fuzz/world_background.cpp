// What the scripts hand the background: a map folder whose property and setting files are any bytes, an
// environment script of any bytes under any index, and any dungeon map name. Each must load or fail with a log line.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/area/Area.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    static auto s_pBackground = std::make_unique<CPythonBackground>();
    CPythonBackground& rBackground = *s_pBackground;

    for (const char* c_szName : {"map/MapProperty.txt", "map/Setting.txt", "env.tsenv"})
        s_folder.Write(c_szName, data, size);

    rBackground.Initialize();
    rBackground.LoadMap("map", 100.0f, 100.0f, 0.0f);
    DWORD dwIndex = 0;
    std::memcpy(&dwIndex, data, std::min(size, sizeof(dwIndex)));
    rBackground.RegisterEnvironmentData(dwIndex, "env.tsenv");
    rBackground.RegisterDungeonMapName(std::string(reinterpret_cast<const char*>(data), size).c_str());
    rBackground.Update(100.0f, 100.0f, 0.0f);
    rBackground.Destroy();
    CArea::DestroySystem();
    s_folder.Clear();
    return 0;
}
