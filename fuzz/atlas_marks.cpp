// The atlas mark file of a map: any bytes load, and the rows read are those numbered below the key count whose
// type word is known and whose position is finite, each with the text of its row.
#include "features/minimap/AtlasMarkFile.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    const char* c_szName = "locale/quor/map/fuzz_point.txt";
    s_folder.Write(c_szName, data, size);
    CTokenVectorMap kMap;
    const bool bParsed = LoadMultipleTextData(c_szName, kMap);
    std::vector<atlasmark::SRow> rows;
    const bool bLoaded = atlasmark::LoadFile(c_szName, &rows);
    s_folder.Clear();

    if (bParsed != bLoaded || rows.size() > kMap.size())
        __builtin_trap();
    size_t uNext = 0;
    for (const atlasmark::SRow& c_rRow : rows)
    {
        if (c_rRow.byType > 6 || !std::isfinite(c_rRow.fX) || !std::isfinite(c_rRow.fY))
            __builtin_trap();
        // Some row at or after the last one read holds this text as its fourth value, in number order.
        bool bFound = false;
        for (; uNext < kMap.size() && !bFound; ++uNext)
        {
            const auto it = kMap.find(std::to_string(uNext));
            bFound = it != kMap.end() && it->second.size() >= 4 && it->second[3] == c_rRow.strText;
        }
        if (!bFound)
            __builtin_trap();
    }
    return 0;
}
