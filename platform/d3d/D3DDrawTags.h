#pragma once
// Which draw gave each pixel of the back buffer its colour, for the tests' picture checks: while tagging is on, every
// draw into the back buffer that replaces the colour of its pixels (no blending, or plain alpha blending; not the
// additive or multiplying kinds, which only light or shade what is there) writes the current tag at them, and a clear
// of the back buffer's colour leaves them untagged. The tags live in the depth surface's stencil, which the engine
// leaves unused (a draw that tests the stencil itself writes no tag). Direct3D 8 has no such record; this one is ours,
// and the program keeps none unless asked. A device that draws nothing (the headless one) keeps none either.
#include "platform/d3d/D3D8.h"

#include <vector>

namespace platform::d3d
{
// The tag of a pixel no draw has reached since its clear.
constexpr BYTE c_byUntagged = 0xff;

// Starts or stops tagging; false when the device keeps no tags.
bool EnableDrawTags(IDirect3DDevice8* pDevice, bool bOn);
// The tag the draws from here on write.
void SetDrawTag(IDirect3DDevice8* pDevice, BYTE byTag);
// The back buffer's tags, a byte a pixel, rows top first; false (leaving the arguments alone) while tagging is off or
// when they cannot be read.
bool ReadDrawTags(IDirect3DDevice8* pDevice, std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight);
} // namespace platform::d3d
