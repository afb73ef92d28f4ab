#pragma once
// One of the window manager's five layers: a window without a script object that picking never returns.
#include "ui/window/Window.h"

namespace UI
{
class CLayer : public CWindow
{
public:
    CLayer() : CWindow(nullptr) {}
    bool IsOrdinaryWindow() override { return false; }
};
} // namespace UI
