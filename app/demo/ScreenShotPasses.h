#pragma once
// For the picture checks of the demo and the tour: with VESK_SCREENSHOT_PASSES=1 the device tags each pixel of the
// back buffer with the frame pass that drew it (graphics/state/FramePass.h), and each screenshot gets the tags beside
// it ("<shot>.passes", ui/graphic/ScreenShotPasses.h). It stays out of the script modules, which hold only their own
// rows; without the variable nothing is tagged or written.
#include "platform/d3d/D3D8.h"

namespace demo
{
// Starts tagging on the device when the variable asks for it; false (one error line) when the device cannot.
bool RecordScreenShotPassesIfAsked(IDirect3DDevice8* pDevice);
} // namespace demo
