"""An edit field: an image with a text line that shows what is typed while the field has the focus. A secret field
shows stars (the text line's secret mode) and its text is never printed. Tab and Shift-Tab hand the focus on, Enter
calls the field's return event."""
import app
import ime
import wndMgr

import demobase
import ui
from demobase import say


class EditField(ui.ImageBox):
    def __init__(self, name, secret=False, max_length=16, layer="UI"):
        ui.ImageBox.__init__(self, layer)
        self.name = name
        self.secret = secret
        self.max_length = max_length
        self.text = ""
        self.line = None
        # Called with True for Shift-Tab.
        self.on_tab = None
        self.on_return = None

    def MakeLine(self, x, y):
        self.line = demobase.text_line(ui, self, x, y, "", (1.0, 1.0, 1.0))
        if self.secret:
            wndMgr.SetSecret(self.line.hWnd, 1)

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
        wndMgr.KillFocus(self.hWnd)
        ime.DisableCaptureInput()

    def OnMouseLeftButtonDown(self):
        self.Focus()
        return True

    def OnIMEUpdate(self):
        self.text = ime.GetText()
        if self.line:
            self.line.SetText(self.text)
        if self.secret:
            say("typed in the %s field" % self.name)
        else:
            say("typed " + self.text)

    # The field keeps its keys even when their event fails: a window behind it must not act on them.
    def OnIMETab(self):
        if self.on_tab:
            demobase.report_failure(self.on_tab, app.IsPressed(app.DIK_LSHIFT) or app.IsPressed(app.DIK_RSHIFT))
        return True

    def OnIMEReturn(self):
        if self.on_return:
            demobase.report_failure(self.on_return)
        return True
