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
    // The code of the quit that ended the message pump: 0 for an ordinary end, other values for a failure.
    int GetQuitCode() const { return m_iQuitCode; }

    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override;

private:
    int m_iQuitCode = 0;
};
