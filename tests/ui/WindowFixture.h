#pragma once
// A running interpreter with module wndMgr, a window manager on an 800 by 600 screen and client, and the script
// class Rec: a window whose handler records every event it gets into the list "events" as "name.Event(args)".
// Rec(name, ...).answers[event] is what the event returns (0 by default); .actions[event] runs first.
#include "tests/foundation/PythonFixture.h"
#include "ui/module/UIModules.h"
#include "ui/module/WindowArgument.h"
#include "ui/window/WindowManager.h"

#include <memory>

namespace testsupport
{
inline constexpr const char* c_szRecorderScript = R"(
import wndMgr
events = []

class Rec:
    def __init__(self, name, layer='UI', x=0, y=0, w=0, h=0, parent=None, show=True):
        self.name = name
        self.answers = {}
        self.actions = {}
        self.hWnd = wndMgr.Register(self, layer)
        wndMgr.SetName(self.hWnd, name)
        if parent:
            wndMgr.SetParent(self.hWnd, parent.hWnd)
        wndMgr.SetWindowSize(self.hWnd, w, h)
        wndMgr.SetWindowPosition(self.hWnd, x, y)
        if show:
            wndMgr.Show(self.hWnd)

    def _event(self, event, *args):
        events.append('%s.%s%s' % (self.name, event, '' if not args else str(args).replace(' ', '')))
        action = self.actions.get(event)
        if action:
            action()
        return self.answers.get(event, 0)

for _event_name in ('OnRender', 'OnUpdate', 'OnSetFocus', 'OnKillFocus', 'OnMouseDrag', 'OnMouseOverIn',
                    'OnMouseOverOut', 'OnDrop', 'OnTop', 'OnIMEUpdate', 'OnMoveWindow', 'OnIMETab', 'OnIMEReturn',
                    'OnIMEKeyDown', 'OnIMEChangeCodePage', 'OnIMEOpenCandidateList', 'OnIMECloseCandidateList',
                    'OnIMEOpenReadingWnd', 'OnIMECloseReadingWnd', 'OnMouseLeftButtonDown', 'OnMouseLeftButtonUp',
                    'OnMouseLeftButtonDoubleClick', 'OnMouseRightButtonDown', 'OnMouseRightButtonUp',
                    'OnMouseMiddleButtonDown', 'OnMouseMiddleButtonUp', 'OnKeyDown', 'OnKeyUp', 'OnPressEscapeKey',
                    'OnPressExitKey'):
    setattr(Rec, _event_name, (lambda e: lambda self, *args: self._event(e, *args))(_event_name))

def take(*only):
    '''The recorded events (only those named, when names are given) joined by spaces; the list is emptied.'''
    kept = [e for e in events if not only or e.split('.')[1].split('(')[0] in only]
    del events[:]
    return ' '.join(kept)
)";

class WindowTest : public PythonTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("wndMgr"))
        {
            ASSERT_TRUE(initwndMgr());
        }
        manager = std::make_unique<UI::CWindowManager>();
        manager->SetScreenSize(800, 600);
        manager->SetClientSize(800, 600);
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine(c_szRecorderScript));
    }
    void TearDown() override
    {
        // As in the program: the interpreter stops first, dropping the windows' handlers, then the manager goes.
        PythonTest::TearDown();
        manager.reset();
    }

    void Run(const char* c_szLines) { ASSERT_TRUE(launcher.RunLine(c_szLines)); }
    // The recorded events, as take() in the script.
    std::string Take(const char* c_szOnly = "") { return EvalText((std::string("take(") + c_szOnly + ")").c_str()); }
    UI::CWindow* Window(const char* c_szExpression)
    {
        UI::CWindow* pWindow = nullptr;
        python::PyObjectPtr args(Py_BuildValue("(N)", Eval(c_szExpression)));
        return GetWindowArgument(args.get(), 0, &pWindow) ? pWindow : nullptr;
    }

    std::unique_ptr<UI::CWindowManager> manager;
};
} // namespace testsupport
