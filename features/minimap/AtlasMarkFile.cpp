/*
 * Turns the keyed text rows of an atlas mark file into typed rows. LoadFile has the text parsed
 * into a map of key to values and passes it to ReadRows, which checks each row through FindType
 * and ReadPosition. A bad row costs only itself: the rest of the file is still read.
 */
#include "features/minimap/AtlasMarkFile.h"

#include "foundation/log/Debug.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace atlasmark
{
namespace
{
// A word's index is its type number, so the order is fixed: "NPC" gives 3 and "WARP" gives 5.
constexpr std::array<std::string_view, 7> c_astrTypeWords = {"OPC",     "OPCPVP", "OPCPVPSELF", "NPC",
                                                             "MONSTER", "WARP",   "WAYPOINT"};

// A decimal position; false for text that gives no finite float.
bool ReadPosition(const std::string& c_rstrText, float* pfValue)
{
    const double dValue = std::strtod(c_rstrText.c_str(), nullptr);
    // The limit lies just below the largest float, about 3.4e38, so the cast that follows cannot
    // overflow.
    if (!std::isfinite(dValue) || std::fabs(dValue) > 3.0e38)
        return false;
    *pfValue = float(dValue);
    return true;
}
} // namespace

bool FindType(const std::string& c_rstrWord, BYTE* pbyType)
{
    for (size_t i = 0; i < c_astrTypeWords.size(); ++i)
        if (c_rstrWord == c_astrTypeWords[i])
        {
            *pbyType = BYTE(i);
            return true;
        }
    return false;
}

std::vector<SRow> ReadRows(const CTokenVectorMap& c_rMap, const char* c_szFileName)
{
    std::vector<SRow> rows;
    // Keys are looked up by number because the map's own order need not be numeric. The map's size
    // is the bound: with the keys "0", "1" and "5" the numbers 0 to 2 are tried, and "5" is not
    // read.
    for (size_t i = 0; i < c_rMap.size(); ++i)
    {
        const std::string strKey = std::to_string(i);
        const auto it = c_rMap.find(strKey);
        if (it == c_rMap.end())
            continue;
        const CTokenVector& c_rTokens = it->second;
        if (c_rTokens.size() < 4)
        {
            TraceError("CPythonMiniMap::__LoadAtlasMarkInfo %s row %s has %d of the 4 values (type, x, y, text)",
                       c_szFileName, strKey.c_str(), int(c_rTokens.size()));
            continue;
        }
        SRow row;
        if (!FindType(c_rTokens[0], &row.byType))
            continue;
        if (!ReadPosition(c_rTokens[1], &row.fX) || !ReadPosition(c_rTokens[2], &row.fY))
        {
            TraceError("CPythonMiniMap::__LoadAtlasMarkInfo %s row %s has no position", c_szFileName, strKey.c_str());
            continue;
        }
        row.strText = c_rTokens[3];
        rows.push_back(std::move(row));
    }
    return rows;
}

bool LoadFile(const char* c_szFileName, std::vector<SRow>* pRows)
{
    // Parsed into a local map first, so the caller's rows stay as they were when the file cannot
    // be read.
    CTokenVectorMap kMap;
    if (!LoadMultipleTextData(c_szFileName, kMap))
        return false;
    *pRows = ReadRows(kMap, c_szFileName);
    return true;
}
} // namespace atlasmark
