#pragma once
// The outline every shown window draws while the outline switch is on: its rectangle in opaque white.
#include "platform/Types.h"

namespace UI
{
void RenderWindowOutline(const RECT& c_rkRect);
}
