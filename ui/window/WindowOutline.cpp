/*
 * Draws one box at the rectangle's four sides, with the colour set beforehand because the box call
 * takes none.
 */
#include "ui/window/WindowOutline.h"

#include "graphics/screen/Screen.h"

namespace UI
{
void RenderWindowOutline(const RECT& c_rkRect)
{
    CScreen::SetDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
    CScreen::RenderBox2d(float(c_rkRect.left), float(c_rkRect.top), float(c_rkRect.right), float(c_rkRect.bottom),
                         0.0f);
}
} // namespace UI
