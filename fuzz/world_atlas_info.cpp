// The atlas list: any bytes give whole records only, each name one token of at most 255 characters, each end its
// base plus the size in terrains (saturated).
#include "world/map/MapManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMapInfoVector kInfos;
    const size_t uTaken =
        CMapManager::ParseAtlasInfo(std::string_view(reinterpret_cast<const char*>(data), size), &kInfos);
    if (uTaken != kInfos.size())
        __builtin_trap();
    for (const TMapInfo& c_rInfo : kInfos)
    {
        if (c_rInfo.m_strName.empty() || c_rInfo.m_strName.size() > 255 ||
            c_rInfo.m_strName.find_first_of(" \t\r\n\v\f") != std::string::npos)
            __builtin_trap();
        const auto End = [](int iBase, int iSize)
        {
            const int64_t ll = int64_t(iBase) + int64_t(iSize) * 25600;
            return int(std::clamp<int64_t>(ll, INT_MIN, INT_MAX));
        };
        if (c_rInfo.m_dwEndX != End(c_rInfo.m_dwBaseX, c_rInfo.m_dwSizeX) ||
            c_rInfo.m_dwEndY != End(c_rInfo.m_dwBaseY, c_rInfo.m_dwSizeY))
            __builtin_trap();
    }
    return 0;
}
