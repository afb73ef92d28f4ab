#pragma once
// For the picture checks of the demo and the tour: with VESK_SCREENSHOT_SCENE=1 each screenshot gets the toolkit's
// whole tree of shown windows beside it, "<shot>.windows", where each window stands on the screen and which is its
// parent (the root and its layers too), in the tree's order, parents first:
//   VESK windows 1
//   size <width> <height>
//   window <n> parent <n or -> box <left> <top> <right> <bottom> flags <hex> name <its name, or ->     one a window
//   end
// It says where the windows are, never what they should show: the checks judge each child against its parent.
#include <string>

namespace demo
{
void WriteScreenShotWindows(const std::string& c_rstrShotPath, unsigned uWidth, unsigned uHeight);
} // namespace demo
