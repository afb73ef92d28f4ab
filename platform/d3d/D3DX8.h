#pragma once
// The D3DX helpers: math, the matrix stack, meshes and textures.
#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/D3DX8MatrixStack.h"
#include "platform/d3d/D3DX8Mesh.h"
#include "platform/d3d/D3DX8Tex.h"
