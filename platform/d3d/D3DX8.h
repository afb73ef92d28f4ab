#pragma once
// The D3DX helpers: math, the matrix stack and meshes.
#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/D3DX8MatrixStack.h"
#include "platform/d3d/D3DX8Mesh.h"
