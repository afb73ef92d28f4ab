#pragma once
// Windows that draw one shape in a colour: an outlined box, a filled bar, a line from the top-left to the
// bottom-right corner, and a bevelled bar.
#include "ui/window/Window.h"

namespace UI
{
// The colour the three one-colour shapes share.
class CColorWindow : public CWindow
{
public:
    explicit CColorWindow(PyObject* ppyObject) : CWindow(ppyObject) {}
    void SetColor(DWORD dwColor) override { m_dwColor = dwColor; }
    DWORD GetColor() const { return m_dwColor; }

protected:
    DWORD m_dwColor = 0xff000000;
};

class CBox : public CColorWindow
{
public:
    using CColorWindow::CColorWindow;
    void OnRender() override;
};

class CBar : public CColorWindow
{
public:
    using CColorWindow::CColorWindow;
    void OnRender() override;
};

class CLine : public CColorWindow
{
public:
    using CColorWindow::CColorWindow;
    void OnRender() override;
};

class CBar3D : public CWindow
{
public:
    static DWORD Type();

    explicit CBar3D(PyObject* ppyObject) : CWindow(ppyObject) {}

    // One colour does nothing on a bevelled bar; the three are set together.
    using CWindow::SetColor;
    void SetColor(DWORD dwLeft, DWORD dwRight, DWORD dwCenter);
    void OnRender() override;
    bool IsType(DWORD dwType) override;

private:
    // Top and left edges, bottom and right edges, fill.
    DWORD m_dwLeftColor = 0xff333333;
    DWORD m_dwRightColor = 0xffb3b3b3;
    DWORD m_dwCenterColor = 0xff000000;
};
} // namespace UI
