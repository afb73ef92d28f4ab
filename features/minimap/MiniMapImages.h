#pragma once
// The minimap's and the atlas's pictures through the resource manager.
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicImageInstance.h"

#include <string>

namespace minimapimages
{
// The instance shows the image of that file; a file that is no image leaves it empty.
void Load(CGraphicImageInstance& rInstance, const std::string& c_rstrFileName);
// The same, drawn in the screen blending mode.
void LoadScreenBlended(CGraphicExpandedImageInstance& rInstance, const std::string& c_rstrFileName);
// Draws the instance with its middle at the point.
void RenderCentred(CGraphicImageInstance& rInstance, float fx, float fy);
} // namespace minimapimages
