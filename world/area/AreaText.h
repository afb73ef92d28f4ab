#pragma once
// The placement lines of the two sector files of an area.
#include "foundation/text/MultipleTextData.h"
#include "world/area/Area.h"

#include <vector>

namespace areatext
{
// The "object%03d" entries numbered below the "objectcount" value (compared unsigned, so a negative count takes
// every entry), in number order. Found by walking the file's keys: the cost is bounded by the file.
std::vector<const CTokenVector*> EntriesBelowCount(const CTokenVectorMap& c_rMap);

// x y z crc [rotation [height offset [portal ids...]]]; false with fewer than four tokens.
bool ReadObjectPlacement(const CTokenVector& c_rTokens, CArea::SObjectData& rData);
// x y z crc range [max-volume fraction]; false with fewer than five tokens.
bool ReadAmbiencePlacement(const CTokenVector& c_rTokens, CArea::SObjectData& rData);

// One rotation token: "z" or "x#y#z" (integers; a fraction is dropped).
void ReadRotation(const std::string& c_rToken, CArea::SObjectData& rData);
} // namespace areatext
