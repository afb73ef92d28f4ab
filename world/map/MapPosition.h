#pragma once
// Map positions to whole units.
#include <algorithm>
#include <cmath>

// Floors into an int, saturating, so huge or non-finite positions from outside stay defined (NaN gives 0).
inline int MapFloorToInt(float f)
{
    if (!(f == f))
        return 0;
    return int(std::clamp(std::floor(double(f)), -2147483648.0, 2147483647.0));
}
