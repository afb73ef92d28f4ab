// The text files of a map folder: map property, settings, texture set and spawn list. Any bytes must load or fail
// with a log line, and what was read must stay within its bounds.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>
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
    for (const char* c_szName : {"map/MapProperty.txt", "map/Setting.txt", "map/regen.txt", "textureset/set.txt"})
        s_folder.Write(c_szName, data, size);

    CMapOutdoor& rMap = *s_pMap;
    rMap.Clear();
    rMap.SetName("map");
    rMap.LoadProperty();
    rMap.SetName("map");
    rMap.LoadSetting("map\\Setting.txt");
    CMapOutdoorAccessor(rMap).LoadMonsterAreaInfo();
    rMap.GetTextureSet()->Load("textureset\\set.txt", 1.0f / 3200.0f);
    s_folder.Clear();

    WORD wx = 0, wy = 0;
    rMap.GetTerrainCount(&wx, &wy);
    if (wx > 256 || wy > 256 || rMap.GetViewRadius() < 0 || rMap.GetViewRadius() > CMapOutdoor::c_iMaxViewRadius)
        __builtin_trap();
    if (rMap.GetTextureSet()->GetTextureCount() > CTextureSet::MAX_TEXTURE_COUNT)
        __builtin_trap();
    for (const CMonsterAreaInfo* c_pInfo : rMap.GetMonsterAreaInfoList())
        for (const auto& point : c_pInfo->GetTempMonsterPos())
            if (point.x < std::min(c_pInfo->GetLeft(), c_pInfo->GetRight()) ||
                point.x > std::max(c_pInfo->GetLeft(), c_pInfo->GetRight()))
                __builtin_trap();
    return 0;
}
