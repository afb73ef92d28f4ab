// Crossing a terrain border on a packed 3 x 3 map (the update loads the three sectors of the new column: terrain
// and area files, patches, splat textures) against fetching the same sectors' files from the packs and copying their
// bytes.
#include "bench/BenchHeadlessWorld.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* c_szMapName = "bordermap";
// Inside terrain (0, 1), then across its eastern border into (1, 1): column 2 is new.
constexpr float c_fWestX = 25600.0f - 100.0f;
// Terrains are 25,600 wide: 25,500 falls in column 0 and 25,700 in column 1, so a step of 200
// units crosses the border.
constexpr float c_fEastX = 25600.0f + 100.0f;
// 38,400 / 25,600 = 1.5, the middle of row 1, so the crossing changes the column and leaves the
// row alone.
constexpr float c_fY = -(25600.0f + 12800.0f);

struct SBorderBench
{
    CLZO lzo;
    CGraphicDevice device;
    CVeskPackManager packManager;
    CResourceManager resources;
    std::unique_ptr<CMapOutdoor> map;
    // The packed files of the three sectors of column 2.
    std::vector<std::string> newSectorFiles;
    std::string root;

    SBorderBench()
    {
        // The returned directory serves as the data root, receives the packs and is deleted by the
        // destructor.
        root = benchworld::StartHeadless(device, resources);
        packManager.SetDataRoot(root);

        mapmaker::SMapOptions options;
        options.name = c_szMapName;
        options.width = options.height = 3;
        options.textureCount = 6;
        const mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
        std::string error;
        mapmaker::WritePacks(files, options, root, &error);
        // Comes after WritePacks, which produces the pack named here.
        packManager.RegisterPack((std::string("pack/") + c_szMapName).c_str(), "");
        for (const char* c_szSector : {"/002000/", "/002001/", "/002002/"})
        {
            // Sector directories are named by three digits of column and three of row:
            // "bordermap/002001/" is column 2, row 1. The names are copied because the file map
            // ends with this constructor.
            const std::string prefix = c_szMapName + std::string(c_szSector);
            for (const auto& [name, bytes] : files)
                if (name.compare(0, prefix.size(), prefix) == 0)
                    newSectorFiles.push_back(name);
        }

        map = std::make_unique<CMapOutdoor>();
        map->SetName(c_szMapName);
        map->LoadProperty();
    }
    ~SBorderBench()
    {
        // The other members are destroyed after this body, so the map has to be released by hand
        // to be gone before its directory is deleted.
        map.reset();
        // With an error code, remove_all reports a failed deletion without throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // A copy would delete the same directory a second time.
    SBorderBench(const SBorderBench&) = delete;
    SBorderBench& operator=(const SBorderBench&) = delete;
};

void BM_MapCrossTerrainBorder(benchmark::State& state)
{
    SBorderBench rBench;
    CMapOutdoor& rMap = *rBench.map;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Puts the map back west of the border with the clock stopped. Without it, the second pass
        // would start in the east and have no new column to load.
        rMap.Load(c_fWestX, c_fY, 0.0f);
        state.ResumeTiming();
        // The one timed call.
        rMap.Update(c_fEastX, c_fY, 0.0f);
        state.PauseTiming();
        // From the middle terrain (1, 1) all 3 x 3 = 9 sectors are in reach, so a smaller count
        // means that less work was timed.
        if (rMap.GetLoadedTerrains().size() != 9 || rMap.GetLoadedAreas().size() != 9)
            state.SkipWithError("the new column did not load");
        // The clock must run again here, because the next pass begins by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapCrossTerrainBorder)->Unit(benchmark::kMillisecond);

void BM_MapBorderFilesGetAndCopy(benchmark::State& state)
{
    SBorderBench rBench;
    // 262,144 bytes, allocated once outside the timing. The copy below is capped at this size, so
    // a larger file has just its first part copied.
    std::vector<BYTE> buffer(1 << 18);
    for (auto _ : state)
        for (const std::string& c_rName : rBench.newSectorFiles)
        {
            // A new handle for each file, so the fetch is part of what is timed.
            CMappedFile file;
            const void* c_pvData = nullptr;
            if (!rBench.packManager.Get(file, c_rName.c_str(), &c_pvData))
                state.SkipWithError("a sector file is missing");
            std::memcpy(buffer.data(), c_pvData, std::min<size_t>(file.Size(), buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
}
BENCHMARK(BM_MapBorderFilesGetAndCopy)->Unit(benchmark::kMillisecond);
} // namespace
