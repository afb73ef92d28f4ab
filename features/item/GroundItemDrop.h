#pragma once
// Turns of the ground item drop.
#include "platform/d3d/D3DX8Math.h"

// The shortest turn taking one unit vector onto another. Opposite vectors have no shortest turn (its formula divides
// by zero): a half turn about x, which takes straight down to straight up, the one opposite pair a drop meets.
D3DXQUATERNION ShortestTurn(const D3DXVECTOR3& c_rv3From, const D3DXVECTOR3& c_rv3To);
