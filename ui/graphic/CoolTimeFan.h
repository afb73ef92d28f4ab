#pragma once
// The radial overlay of a slot whose cool time runs: a fan from the centre that starts at the top middle and walks
// down the left side, along the bottom and up the right side, darkening what is still cooling.
#include "graphics/base/GraphicBase.h"

#include <vector>

// Vertices of the fan for centre (x, y), half size r and progress t (0 at the start, 1 when done): empty when t is 1
// or more; a negative t counts as 0. Every vertex is at depth 0, black with alpha 0.5.
std::vector<SPDTVertex> BuildCoolTimeFan(float fx, float fy, float fRadius, float fProgress);
