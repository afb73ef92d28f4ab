#pragma once
// A windowed device with a lockable back buffer and a depth buffer: what device tests and fuzz targets create.
#include "platform/d3d/D3D8.h"

namespace testsupport
{
inline D3DPRESENT_PARAMETERS LockableWindowedParameters(UINT width, UINT height, D3DFORMAT depth = D3DFMT_D24S8)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = depth;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return pp;
}
} // namespace testsupport
