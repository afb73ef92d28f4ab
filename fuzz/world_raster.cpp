// A sector's layer files come from map packs anyone can build: every loader of the raster store must take any
// bytes, and the store must answer within its rasters afterwards.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/terrain/TerrainImpl.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    static auto s_pTerrain = std::make_unique<CTerrainImpl>();
    s_folder.Write("layer", data, size);

    CTerrainImpl& rTerrain = *s_pTerrain;
    rTerrain.Clear();
    rTerrain.LoadWaterMapWithReset("layer");
    rTerrain.LoadHeightMap("layer");
    rTerrain.LoadAttrMap("layer");
    rTerrain.RAW_LoadTileMap("layer");
    rTerrain.LoadShadowMap("layer");
    s_folder.Clear();

    // A failed water load leaves no level; a good one only the levels it read.
    for (int i = rTerrain.GetNumWater(); i < CTerrainImpl::MAX_WATER_NUM; ++i)
        if (rTerrain.GetWaterHeightLevel(BYTE(i)) != -1)
            __builtin_trap();

    float afPosition[2] = {};
    std::memcpy(afPosition, data, std::min(size, sizeof(afPosition)));
    rTerrain.GetShadowMapColor(afPosition[0], afPosition[1]);
    rTerrain.GetShadowMapColor(25599.99f, 25599.99f);
    return 0;
}
