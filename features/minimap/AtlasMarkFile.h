#pragma once
// The atlas mark file of a map ("<locale>/map/<map>_point.txt"): rows keyed "0", "1", ..., each a type word, x, y
// (map-local positions) and a text.
#include "foundation/text/MultipleTextData.h"
#include "platform/Types.h"

#include <string>
#include <vector>

namespace atlasmark
{
struct SRow
{
    BYTE byType = 0;
    float fX = 0.0f;
    float fY = 0.0f;
    std::string strText;
};

// The mark type of a type word ("OPC" 0 to "WAYPOINT" 6); false for any other word.
bool FindType(const std::string& c_rstrWord, BYTE* pbyType);

// The rows numbered 0 up to the number of keys less one that are present, in number order. A row with fewer than
// four values, an unknown type word or a position that is not a finite number is skipped; the first two are logged
// with the file's name.
std::vector<SRow> ReadRows(const CTokenVectorMap& c_rMap, const char* c_szFileName);

// The file's rows; false when it cannot be read.
bool LoadFile(const char* c_szFileName, std::vector<SRow>* pRows);
} // namespace atlasmark
