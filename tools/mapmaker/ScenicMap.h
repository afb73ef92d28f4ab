#pragma once
// The demo's look for a generated map: painted ground textures splatted by height and slope, a lake in a hollow,
// a sky with clouds, and trees, a house and props around a clearing, all drawn from the seed.
#include "tools/mapmaker/MapMaker.h"

namespace mapmaker
{
// The clearing the scene is laid around, in the client's pixel coordinates (y grows to the south).
constexpr float c_fScenicCentreX = 10000.0f;
constexpr float c_fScenicCentreY = 10000.0f;

// Replaces the plain map's ground, water, sky and objects with the scenic ones.
void MakeScenic(TFileMap& rFiles, const SMapOptions& c_rOptions);
} // namespace mapmaker
