/*
 * Decides whether a 2D point lies in a triangle from the signs of three edge cross products.
 */
#include "graphics/collision/Triangle2D.h"

#include <algorithm>

float Cross2D(float a, float b, float c, float d)
{
    return a * d - b * c;
}

bool IsInTriangle2D(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py)
{
    const float c0 = Cross2D(x1 - x0, y1 - y0, px - x0, py - y0);
    const float c1 = Cross2D(x2 - x1, y2 - y1, px - x1, py - y1);
    const float c2 = Cross2D(x0 - x2, y0 - y2, px - x2, py - y2);
    // Equal signs mean inside for either winding: (1,1) in (0,0), (4,0), (0,4) gives 4, 8 and 4.
    if (c1 * c0 > 0.0f && c2 * c0 > 0.0f)
        return true;
    if (c1 * c0 * c2 != 0.0f)
        return false;
    // On an edge line: only within the triangle's extent.
    return px >= std::min({x0, x1, x2}) && px <= std::max({x0, x1, x2}) && py >= std::min({y0, y1, y2}) &&
           py <= std::max({y0, y1, y2});
}
