"""The login window: background, a panel with a title, the account and password fields and two buttons. The
scripted player fills the fields in; the password shows as stars and is never printed."""
import app
import ime
import net
import wndMgr

import demobase
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, rgba, say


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


class LoginWindow(demobase.PhaseWindow):
    NAME = "login"

    def __init__(self, on_login=None):
        self.on_login = on_login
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
        self.password = self.Text(self.fields[1], 8, 4, "", (1.0, 1.0, 1.0))
        self.fields[0].Focus(self.account)
        self.status = self.Text(self.panel, 20, 140, "", (0.9, 0.9, 0.6))
        # Why the login cannot go on, once the client has said so.
        self.failure = None

    @staticmethod
    def Text(parent, x, y, text, color):
        return demobase.text_line(ui, parent, x, y, text, color)

    def FillIn(self, account, password):
        """What a player would type: the account, and the password as stars."""
        self.account.SetText(account)
        self.password.SetText("*" * len(password))

    def OnLogin(self):
        say("login pressed")
        if self.on_login:
            self.on_login()

    def OnExit(self):
        app.Exit()

    def Open(self):
        self.background.Show()
        self.panel.Show()
        self.status.SetText("")
        net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, self)

    def Close(self):
        self.background.Hide()
        self.panel.Hide()

    # The client's calls.
    def OnHandShake(self):
        self.Called("OnHandShake")
        self.status.SetText("Connected")

    def OnLoginStart(self):
        self.Called("OnLoginStart")
        self.status.SetText("Logging in")

    def OnLoginFailure(self, status):
        self.Called("OnLoginFailure")
        self.failure = "login refused: " + status
        self.status.SetText("Refused")

    def OnConnectFailure(self):
        self.Called("OnConnectFailure")
        self.failure = "no connection to the server"
        self.status.SetText("No connection")
