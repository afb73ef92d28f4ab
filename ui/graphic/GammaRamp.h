#pragma once
// The full-screen gamma ramp of a gamma factor: the same 256 entries for red, green and blue.
#include "platform/d3d/D3D8Types.h"

void BuildGammaRamp(float fGamma, D3DGAMMARAMP* pRamp);
