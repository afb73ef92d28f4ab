"""The login window: background, a panel with a title, the account and password fields and two buttons. A person
types into the fields (Tab and Shift-Tab move between them, Enter logs in); the scripted player fills them in. The
password shows as stars and is never printed."""
import app
import net
import wndMgr

import demobase
import editfield
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, rgba, trace


class Panel(ui.Bar):
    """The login panel; closing the window (or the exit key) ends the demo."""

    def OnPressExitKey(self):
        demobase.exit_loop()
        return True

    def OnPressEscapeKey(self):
        trace("escape pressed")
        return True


class LoginWindow(demobase.PhaseWindow):
    NAME = "login"

    def __init__(self, on_login=None):
        self.on_login = on_login
        self.background = ui.ExpandedImageBox("UI_BOTTOM")
        self.background.LoadImage("ui/background.tga")
        self.background.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)
        self.background.Show()

        self.panel = Panel()
        self.panel.SetPosition((SCREEN_WIDTH - 300) // 2, (SCREEN_HEIGHT - 200) // 2)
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
        for index, name in enumerate(("account", "password")):
            field = editfield.EditField(name, secret=index == 1)
            field.SetParent(self.panel)
            field.SetPosition(50, 65 + index * 45)
            field.LoadImage("ui/field.tga")
            field.MakeLine(8, 4)
            field.on_tab = self.OnTab
            field.on_return = self.OnLogin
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

        self.fields[0].Focus()
        self.status = self.Text(self.panel, 20, 140, "", (0.9, 0.9, 0.6))
        # Why the login cannot go on, once the client has said so.
        self.failure = None

    @staticmethod
    def Text(parent, x, y, text, color):
        return demobase.text_line(ui, parent, x, y, text, color)

    def FillIn(self, account, password):
        """What a player would type: the account, and the password (shown as stars)."""
        self.fields[0].SetText(account)
        self.fields[1].SetText(password)

    def Typed(self):
        """The account and the password in the fields."""
        return self.fields[0].text, self.fields[1].text

    def OnTab(self, backwards):
        focused = [index for index, field in enumerate(self.fields) if wndMgr.IsFocus(field.hWnd)]
        index = focused[0] if focused else 0
        self.fields[(index + (-1 if backwards else 1)) % len(self.fields)].Focus()

    def OnLogin(self):
        trace("login pressed")
        if self.on_login:
            self.on_login()
        else:
            self.status.SetText("No server to log in to")

    def OnExit(self):
        demobase.exit_loop()

    def Open(self):
        self.background.Show()
        self.panel.Show()
        self.status.SetText("")
        self.fields[0].Focus()
        net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, self)

    def Close(self):
        # Hidden first: a field the focus falls back to then hands it on.
        self.background.Hide()
        self.panel.Hide()
        for field in self.fields:
            field.Blur()

    def Layout(self):
        """Its windows bottom to top, then its texts, for the layout beside a screenshot of it."""
        lines = [demobase.window_line((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), "picture ui/background.tga"),
                 demobase.window_line(demobase.window_box(self.panel), "colour 000000aa")]
        lines += [demobase.window_line(demobase.window_box(field), "picture ui/field.tga") for field in self.fields]
        lines += [demobase.window_line(demobase.window_box(button), "picture ui/button_up.tga")
                  for button in self.buttons]
        return (lines + demobase.text_lines(self.texts + [self.status] + [field.line for field in self.fields]) +
                demobase.child_lines(self.panel, self.fields + self.buttons))

    def TellDisconnected(self):
        """Back from a connection that went away: the screen says why its fields stand filled in."""
        self.status.SetText("Disconnected: log in again")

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
