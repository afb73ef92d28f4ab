// A sector's five raster loaders against fetching the same packed files and copying their bytes; the property
// manager's start-up over 5,000 packed properties against fetching and splitting them into lines.
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "tools/mapmaker/MapMaker.h"
#include "tools/packmaker/PackBuilder.h"
#include "world/property/PropertyManager.h"
#include "world/terrain/TerrainImpl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The order is fixed: BM_SectorLoaders picks a loader for each file by its index in this list.
const char* const c_aszSectorFiles[] = {"water.wtr", "height.raw", "attr.atr", "tile.raw", "shadowmap.raw"};
constexpr int c_iPropertyCount = 5000;

// Used both to build the pack and to fetch from it, so the two names cannot drift apart.
std::string PropertyName(int i)
{
    return "property/bench/p" + std::to_string(i) + ".prb";
}

// A map and a property pack, built once in a folder of their own and registered with one pack manager.
struct SWorldBenchData
{
    // Declared ahead of the pack manager, so it is constructed before it and destroyed after it.
    CLZO lzo;
    CVeskPackManager packManager;
    std::vector<std::string> sectorFiles;
    std::string root;

    SWorldBenchData()
    {
        // mkdtemp replaces the six X characters in place, which is why it gets a writable string,
        // and creates a folder with a unique name. Each data object therefore has its own root.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        packManager.SetDataRoot(root);

        mapmaker::SMapOptions options;
        options.name = "benchmap";
        std::string error;
        // The pack is written below root, the same folder given to SetDataRoot, before it is
        // registered under its relative name.
        mapmaker::WritePacks(mapmaker::MakeMapFiles(options), options, root, &error);
        packManager.RegisterPack("pack/benchmap", "");
        for (const char* c_szFile : c_aszSectorFiles)
            sectorFiles.push_back(std::string("benchmap\\000000\\") + c_szFile);

        packmaker::CPackBuilder builder;
        for (int i = 0; i < c_iPropertyCount; ++i)
        {
            // Six lines ending in CRLF. For i = 51 they carry the number 1051, the name "house 51"
            // and the file house1.gr2: numbers run from 1000 to 5999 without duplicates, while the
            // building files repeat after 50.
            const std::string text = "QPRT\r\n" + std::to_string(1000 + i) +
                                     "\r\nPropertyType Building\r\nPropertyName \"house " + std::to_string(i) +
                                     "\"\r\nBuildingFile \"d:/quor work/building/house" + std::to_string(i % 50) +
                                     ".gr2\"\r\nShadowFlag 1\r\n";
            builder.AddFile(PropertyName(i), std::vector<BYTE>(text.begin(), text.end()), 0, &error);
        }
        // Written once all 5,000 files are added, and registered only after that.
        builder.Write(root + "/pack/benchproperty", &error);
        packManager.RegisterPack("pack/benchproperty", "");
    }
    ~SWorldBenchData()
    {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // A copy would share root, and the first of the two destroyed would delete the folder under
    // the other.
    SWorldBenchData(const SWorldBenchData&) = delete;
    SWorldBenchData& operator=(const SWorldBenchData&) = delete;
};

void BM_SectorLoaders(benchmark::State& state)
{
    // Built outside the timed loop, so writing and registering the packs is not measured.
    SWorldBenchData rData;
    auto pTerrain = std::make_unique<CTerrainImpl>();
    for (auto _ : state)
    {
        bool isLoaded = pTerrain->LoadWaterMapWithReset(rData.sectorFiles[0].c_str());
        // The &= does not short-circuit, so all five loaders run even after one has failed, and
        // isLoaded stays true only if each succeeded.
        isLoaded &= pTerrain->LoadHeightMap(rData.sectorFiles[1].c_str());
        isLoaded &= pTerrain->LoadAttrMap(rData.sectorFiles[2].c_str());
        isLoaded &= pTerrain->RAW_LoadTileMap(rData.sectorFiles[3].c_str());
        isLoaded &= pTerrain->LoadShadowMap(rData.sectorFiles[4].c_str());
        if (!isLoaded)
            state.SkipWithError("a sector file did not load");
        benchmark::DoNotOptimize(pTerrain->GetShadowMap());
    }
}
BENCHMARK(BM_SectorLoaders);

void BM_SectorFilesGetAndCopy(benchmark::State& state)
{
    SWorldBenchData rData;
    // Allocated once, 262,144 bytes. The copy below is capped at this size, so only the first 256
    // KiB of a larger file would be copied.
    std::vector<BYTE> buffer(1 << 18);
    for (auto _ : state)
        for (const std::string& c_rName : rData.sectorFiles)
        {
            CMappedFile file;
            const void* c_pvData = nullptr;
            if (!rData.packManager.Get(file, c_rName.c_str(), &c_pvData))
                state.SkipWithError("a sector file is missing");
            std::memcpy(buffer.data(), c_pvData, std::min<size_t>(file.Size(), buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
}
BENCHMARK(BM_SectorFilesGetAndCopy);

void BM_PropertyManagerInitialize(benchmark::State& state)
{
    // Not read below, but its constructor registers the pack that Initialize names and its
    // destructor removes the folder, so it must outlive the loop.
    const SWorldBenchData data;
    for (auto _ : state)
    {
        // A new manager for each iteration makes every start-up begin empty; its construction and
        // destruction are timed too.
        CPropertyManager manager;
        manager.Initialize("pack/benchproperty");
        // The count can reach 5,000 because each property has its own number and file name.
        if (manager.GetPropertyCount() != size_t(c_iPropertyCount))
            state.SkipWithError("properties are missing");
    }
}
BENCHMARK(BM_PropertyManagerInitialize)->Unit(benchmark::kMillisecond);

void BM_PropertyFilesGetAndBind(benchmark::State& state)
{
    SWorldBenchData rData;
    std::vector<std::string> names;
    // The names are formatted before timing starts, so the loop measures only fetching and line
    // splitting.
    for (int i = 0; i < c_iPropertyCount; ++i)
        names.push_back(PropertyName(i));
    for (auto _ : state)
        for (const std::string& c_rName : names)
        {
            CMappedFile file;
            const void* c_pvData = nullptr;
            if (!rData.packManager.Get(file, c_rName.c_str(), &c_pvData))
                state.SkipWithError("a property is missing");
            // The loader is declared after the file, so it is destroyed first, while the mapping
            // it was bound to still exists.
            CMemoryTextFileLoader loader;
            loader.Bind(file.Size(), c_pvData);
            benchmark::DoNotOptimize(loader.GetLineCount());
        }
}
BENCHMARK(BM_PropertyFilesGetAndBind)->Unit(benchmark::kMillisecond);
} // namespace
