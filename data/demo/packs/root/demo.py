"""The demo: a login screen and a screenshot. With "--frames N" it ends after N frames (the screenshot then comes
at frame 120 or the last one, whichever is first); without, it runs until Exit is pressed or the window closes."""
import __main__
import os
import sys

import app
import grp
import ime
import wndMgr

import ui

SCREEN_WIDTH = 800
SCREEN_HEIGHT = 600
SHOT_FRAME = 120


def frame_limit():
    """The N of "--frames N" on the command line, or None."""
    words = getattr(__main__, "__COMMAND_LINE__", "").split()
    for index, word in enumerate(words[:-1]):
        if word == "--frames":
            try:
                return max(1, int(words[index + 1]))
            except ValueError:
                return None
    return None


def say(text):
    print("demo: " + text)
    sys.stdout.flush()


def rgba(r, g, b, a=255):
    return grp.GenerateColor(r / 255.0, g / 255.0, b / 255.0, a / 255.0)


class Panel(ui.Bar):
    """The login panel; closing the window (or the exit key) ends the demo."""

    def OnPressExitKey(self):
        app.Exit()
        return True

    def OnPressEscapeKey(self):
        say("escape pressed")
        return True


class AccountField(ui.ImageBox):
    """The field that has the focus: what is typed shows in it."""

    def __init__(self):
        ui.ImageBox.__init__(self)
        self.line = None

    def Focus(self, line):
        self.line = line
        wndMgr.SetFocus(self.hWnd)
        ime.SetMax(16)
        ime.SetText("")
        ime.EnableCaptureInput()

    def OnIMEUpdate(self):
        text = ime.GetText()
        if self.line:
            self.line.SetText(text)
        say("typed " + text)


class LoginScreen:
    """Background, a panel with a title, two labelled input fields and two buttons."""

    def __init__(self):
        self.background = ui.ExpandedImageBox("UI_BOTTOM")
        self.background.LoadImage("ui/background.tga")
        self.background.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)
        self.background.Show()

        self.panel = Panel()
        self.panel.SetPosition(250, 200)
        self.panel.SetSize(300, 210)
        self.panel.SetColor(rgba(0, 0, 0, 170))
        self.panel.Show()

        self.frame = ui.Box()
        self.frame.SetParent(self.panel)
        self.frame.SetPosition(0, 0)
        self.frame.SetSize(300, 210)
        self.frame.SetColor(rgba(200, 170, 100))
        self.frame.Show()

        self.rule = ui.Line()
        self.rule.SetParent(self.panel)
        self.rule.SetPosition(20, 40)
        self.rule.SetSize(260, 0)
        self.rule.SetColor(rgba(200, 170, 100))
        self.rule.Show()

        self.texts = [
            self.Text(self.panel, 20, 15, "Vesk", (1.0, 0.85, 0.5)),
            self.Text(self.panel, 50, 50, "Account", (0.9, 0.9, 0.9)),
            self.Text(self.panel, 50, 95, "Password", (0.9, 0.9, 0.9)),
        ]

        self.fields = []
        for index in range(2):
            field = AccountField() if index == 0 else ui.ImageBox()
            field.SetParent(self.panel)
            field.SetPosition(50, 65 + index * 45)
            field.LoadImage("ui/field.tga")
            field.Show()
            self.fields.append(field)

        self.buttons = []
        for index, event in enumerate((self.OnLogin, self.OnExit)):
            button = ui.Button()
            button.SetParent(self.panel)
            button.SetPosition(25 + index * 130, 160)
            button.SetVisuals("ui/button_up.tga", "ui/button_over.tga", "ui/button_down.tga")
            button.SetEvent(event)
            button.Show()
            self.buttons.append(button)
            self.texts.append(self.Text(button, 40, 7, ("Login", "Exit")[index], (1.0, 1.0, 1.0)))

        self.account = self.Text(self.fields[0], 8, 4, "", (1.0, 1.0, 1.0))
        self.fields[0].Focus(self.account)

    @staticmethod
    def Text(parent, x, y, text, color):
        line = ui.TextLine()
        line.SetParent(parent)
        line.SetPosition(x, y)
        line.SetFontColor(*color)
        line.SetText(text)
        line.Show()
        return line

    def OnLogin(self):
        say("login pressed")

    def OnExit(self):
        app.Exit()


class Demo:
    def __init__(self):
        self.frames = 0
        self.shot = None
        self.last = frame_limit()
        self.shot_frame = min(SHOT_FRAME, self.last) if self.last else SHOT_FRAME

    def Update(self, x, y):
        self.frames += 1
        if self.frames == self.shot_frame:
            os.makedirs("screenshot", exist_ok=True)
            saved, path = grp.SaveScreenShotToPath("screenshot/")
            self.shot = path if saved else None
            say("screenshot " + (path if saved else "failed"))
        if self.last and self.frames >= self.last:
            app.Exit()

    def Render(self):
        pass

    def ChangeCursor(self, cursor):
        pass


def main():
    demo = Demo()
    app.SetMouseHandler(demo)
    app.Create(app.GetLocaleName(), SCREEN_WIDTH, SCREEN_HEIGHT, 1)
    wndMgr.SetScreenSize(SCREEN_WIDTH, SCREEN_HEIGHT)
    if not app.LoadLocaleData(app.GetLocalePath()):
        say("locale data not loaded")
    screen = LoginScreen()
    say("login screen shown")
    app.Loop()
    say("%d frames" % demo.frames)
    del screen
