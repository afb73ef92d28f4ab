#pragma once
// The frame pass that drew each pixel of a screenshot, written beside it when the device tags its draws with the
// passes (app/demo/ScreenShotPasses.h; only the picture checks of the demo and the tour ask for it). The file
// "<shot without its extension>.passes" holds text lines, then the tags:
//   VESK passes 1
//   size <width> <height>
//   pass <tag> <name>          one line for each pass (graphics/state/FramePass.h) and "pass 255 none"
//   pixels
// followed by width x height bytes, a pixel's tag each, rows top first.
#include "platform/d3d/D3D8.h"

#include <string>

// Writes the file when the device keeps tags; false when it keeps none or the file cannot be written (one error line).
bool WriteScreenShotPasses(IDirect3DDevice8* pDevice, const std::string& c_rstrShotPath);
