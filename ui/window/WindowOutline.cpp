#include "ui/window/WindowOutline.h"

namespace UI
{
void RenderWindowOutline(const RECT& c_rkRect)
{
}
} // namespace UI
