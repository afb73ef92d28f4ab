#pragma once
// The image resource of a file name: null when the manager has none or it is not an image.
#include "graphics/image/GraphicImage.h"

namespace UI
{
CGraphicImage* FindImageResource(const char* c_szFileName);
}
