#pragma once
// Whether a texture covers whatever lies under it: every texel of every level fully opaque.
#include "platform/d3d/D3D8.h"

// False for no texture, a level that cannot be read, or a format whose pixels cannot be decoded.
bool IsOpaqueTexture(IDirect3DTexture8* pTexture);
