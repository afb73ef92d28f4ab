// The item table: loading 20,000 records against the bare decode of the same block, and the lookup by vnum against
// a bare map search on the same vnums.
#include "actors/item/ItemManager.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/settings/ItemValues.h"
#include "tools/itemproto/ItemProto.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr DWORD c_dwRecords = 20000;

// The records of a locale-sized table, written once into a folder of its own.
struct SBenchTable
{
    std::filesystem::path root;
    std::vector<BYTE> file;
    std::vector<BYTE> block;

    SBenchTable()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::vector<SItemTable> records(c_dwRecords);
        for (DWORD i = 0; i < c_dwRecords; ++i)
        {
            SItemTable& t = records[i];
            t.dwVnum = 10 + i * 3;
            std::snprintf(t.szName, sizeof(t.szName), "Item %u", i / 10);
            std::snprintf(t.szLocaleName, sizeof(t.szLocaleName), "Shown %u", i);
            t.bType = BYTE(i % 30);
            t.alValues[0] = LONG(i);
            t.dwIBuyItemPrice = i * 7;
        }
        std::string error;
        itemproto::WriteItemProto(records, {}, &file, &error);
        block.assign(file.begin() + 20, file.end());
        std::ofstream(root / "item_proto", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    ~SBenchTable()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const SBenchTable& Table()
{
    static const SBenchTable s_table;
    return s_table;
}

// As the client loads it: the item list has filed every item first, so no icon is looked for here.
void BM_LoadItemTable(benchmark::State& state)
{
    const SBenchTable& c_rTable = Table();
    CVeskPackManager packs;
    packs.SetDataRoot(c_rTable.root.string());
    CItemManager items;
    for (DWORD i = 0; i < c_dwRecords; ++i)
        items.MakeItemData(10 + i * 3)->SetDefaultItemData("icon/item/00010.tga");
    for (auto _ : state)
        benchmark::DoNotOptimize(items.LoadItemTable("item_proto"));
    state.SetItemsProcessed(int64_t(state.iterations()) * c_dwRecords);
}
BENCHMARK(BM_LoadItemTable)->Unit(benchmark::kMillisecond);

void BM_BareDecodeOfTheTableBlock(benchmark::State& state)
{
    const SBenchTable& c_rTable = Table();
    const std::array<DWORD, 4> key = chosen::GetItemTableKey();
    CLZO lzo;
    for (auto _ : state)
    {
        CLZObject obj;
        benchmark::DoNotOptimize(lzo.Decompress(obj, c_rTable.block.data(), c_rTable.block.size(), key.data()));
        benchmark::DoNotOptimize(obj.GetBuffer());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_dwRecords);
}
BENCHMARK(BM_BareDecodeOfTheTableBlock)->Unit(benchmark::kMillisecond);

// Every third vnum is filed; the probes walk filed ones.
void BM_GetItemDataPointer(benchmark::State& state)
{
    CItemManager items;
    for (DWORD i = 0; i < c_dwRecords; ++i)
        items.MakeItemData(10 + i * 3);
    DWORD i = 0;
    for (auto _ : state)
    {
        CItemData* pItemData = nullptr;
        benchmark::DoNotOptimize(items.GetItemDataPointer(10 + (i++ % c_dwRecords) * 3, &pItemData));
        benchmark::DoNotOptimize(pItemData);
    }
}
BENCHMARK(BM_GetItemDataPointer);

void BM_BareMapFind(benchmark::State& state)
{
    std::map<DWORD, CItemData*> map;
    CItemData item;
    for (DWORD i = 0; i < c_dwRecords; ++i)
        map.emplace(10 + i * 3, &item);
    DWORD i = 0;
    for (auto _ : state)
    {
        auto it = map.find(10 + (i++ % c_dwRecords) * 3);
        benchmark::DoNotOptimize(it);
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_BareMapFind);
} // namespace
