"""An edit field: an image with a text line that shows what is typed while the field has the focus. The field with
the focus shows the edit cursor and a frame around it; Home, End, Left, Right and Delete edit at the cursor. A secret
field shows stars (the text line's secret mode) and its text is never printed. Tab and Shift-Tab hand the focus on,
Enter calls the field's return event."""
import app
import ime
import wndMgr

import demobase
import ui
from demobase import rgba, trace

# The frame of the field with the focus: gold, never as light as the text, so the text stays the lightest thing on it.
FOCUS_COLOR = rgba(255, 200, 60)
FOCUS_FRAME = 2

# The cursor keys the text line takes, as the window gets them (virtual keys).
EDIT_KEYS = {
    app.VK_HOME: ime.MoveHome,
    app.VK_END: ime.MoveEnd,
    app.VK_LEFT: ime.MoveLeft,
    app.VK_RIGHT: ime.MoveRight,
}


class EditField(ui.ImageBox):
    def __init__(self, name, secret=False, max_length=16, layer="UI"):
        ui.ImageBox.__init__(self, layer)
        self.name = name
        self.secret = secret
        self.max_length = max_length
        self.text = ""
        self.line = None
        self.frame = []
        # Called with True for Shift-Tab.
        self.on_tab = None
        self.on_return = None
        # Called after the text changed.
        self.on_change = None

    def MakeLine(self, x, y):
        """The text line at (x, y) in the field, and the focus frame around the field at its present size."""
        self.line = demobase.text_line(ui, self, x, y, "", (1.0, 1.0, 1.0))
        if self.secret:
            wndMgr.SetSecret(self.line.hWnd, 1)
        width, height = wndMgr.GetWindowWidth(self.hWnd), wndMgr.GetWindowHeight(self.hWnd)
        for inset in range(1, FOCUS_FRAME + 1):
            box = ui.Box()
            box.SetParent(self)
            box.SetPosition(-inset, -inset)
            box.SetSize(width + 2 * inset, height + 2 * inset)
            box.SetColor(FOCUS_COLOR)
            # The frame covers the field: clicks go through it to the field.
            wndMgr.AddFlag(box.hWnd, "not_pick")
            self.frame.append(box)
        self.ShowFocus(wndMgr.IsFocus(self.hWnd))

    def ShowFocus(self, focused):
        if not self.line:
            return
        if focused:
            wndMgr.ShowCursor(self.line.hWnd)
        else:
            wndMgr.HideCursor(self.line.hWnd)
        for box in self.frame:
            if focused:
                box.Show()
            else:
                box.Hide()

    def SetText(self, text):
        self.text = text
        if self.line:
            self.line.SetText(text)
        if wndMgr.IsFocus(self.hWnd):
            ime.SetText(text)

    def Focus(self):
        wndMgr.SetFocus(self.hWnd)
        ime.SetMax(self.max_length)
        ime.SetText(self.text)
        ime.MoveEnd()
        ime.EnableCaptureInput()

    def Blur(self):
        # A field that loses a focus it does not hold changes nothing: the input method's capture is the focused
        # field's (the login's account field takes it back as the game's chat line closes behind it).
        if not wndMgr.IsFocus(self.hWnd):
            return
        wndMgr.KillFocus(self.hWnd)
        ime.DisableCaptureInput()

    # The window manager's focus, whoever moves it (a question box that holds the keys takes it for a while).
    # A field of a hidden window (the login's, while the game is shown) hands the focus back to the window manager,
    # which passes it on, rather than take the keys unseen.
    def OnSetFocus(self):
        if not self.IsShownOnScreen():
            wndMgr.KillFocus(self.hWnd)
            return
        self.ShowFocus(True)
        trace("focus on the %s field" % self.name)

    def OnKillFocus(self):
        self.ShowFocus(False)

    def OnMouseLeftButtonDown(self):
        self.Focus()
        return True

    def OnIMEUpdate(self):
        self.text = ime.GetText()
        if self.line:
            self.line.SetText(self.text)
        if self.secret:
            trace("typed in the %s field" % self.name)
        else:
            trace("typed " + self.text)
        if self.on_change:
            demobase.report_failure(self.on_change, self.text)

    def OnIMEKeyDown(self, key):
        # The cursor is drawn where the input method has it: a move needs nothing else. A deletion changes the text.
        move = EDIT_KEYS.get(key)
        if move:
            move()
            return True
        if key == app.VK_DELETE:
            ime.Delete()
            self.OnIMEUpdate()
            return True
        return False

    # The field keeps its keys even when their event fails: a window behind it must not act on them.
    def OnIMETab(self):
        if self.on_tab:
            demobase.report_failure(self.on_tab, app.IsPressed(app.DIK_LSHIFT) or app.IsPressed(app.DIK_RSHIFT))
        return True

    def OnIMEReturn(self):
        if self.on_return:
            demobase.report_failure(self.on_return)
        return True
