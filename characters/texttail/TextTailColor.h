#pragma once
// Tail colours as the text instances take them.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

// A8R8G8B8; each channel 1.0 or more is 255, 0 or less is 0, otherwise channel x 255 rounded.
DWORD TextTailColorToDWORD(const D3DXCOLOR& c_rColor);
