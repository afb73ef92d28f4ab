#pragma once
// The window with the message pump: closing the window ends the program.
#include "foundation/window/MSWindow.h"

class CMSApplication : public CMSWindow
{
public:
    CMSApplication() = default;
    ~CMSApplication() override = default;

    void Initialize(HINSTANCE hInstance);
    bool IsMessage();
    bool MessageProcess();

    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override;
};
