"""The demo played by a person ("--play" with the server's ports): the login waits for the typed account and
password (Enter or Login); on the character select Enter or Start takes slot 0; in the game the character walks where
the ground is clicked and with the arrow keys, Enter opens the chat line (Enter sends it, Escape closes it). In every
phase Escape and the window's close ask whether to leave: Yes, Enter or a second close leaves. Nothing typed or
clicked acts on the game while the loading picture covers it. Print Screen saves the screen as the next frame draws it,
in screenshot/NN_<phase>.jpg with the phase window's layout beside it."""
import app
import dbg
import net
import player

import demobase
import game
import playwindows
from demobase import say, trace

SERVER_ADDRESS = "127.0.0.1"
ARROWS = (app.DIK_UP, app.DIK_DOWN, app.DIK_LEFT, app.DIK_RIGHT)
# What the game window tells a person at first.
CONTROLS = ("Click the ground or use the arrow keys to walk", "Enter to chat", "Escape to leave")


def frames_drawn():
    """The frames the demo has drawn so far (demo.py, which imports this module before it is whole)."""
    import demo
    return demo.frames_drawn


class HumanPlayer:
    """Takes the scripted player's place in the demo's frame handler; it is never done by itself."""

    def __init__(self, stream, login, account_port, game_port):
        self.stream = stream
        self.login = login
        self.account_port = account_port
        self.game_port = game_port
        self.done = False
        self.failed = False
        self.step = self.Update
        self.phase = None
        self.held = set()
        login.on_login = self.Login
        stream.on_disconnect = self.OnDisconnect
        self.keys = playwindows.KeyWindow(self)
        self.question = playwindows.QuestionBox()
        self.chat = None
        self.controls = None
        # Screenshots saved so far, and the frames drawn when the one asked for last was asked (None: none asked).
        self.shots = 0
        self.shot_asked = None
        say("waiting for a person")

    # The phases, as the network's handler changes them.
    def Update(self):
        if self.login.failure:
            say(self.login.failure)
            self.login.failure = None
        phase = self.stream.phase
        # The game is entered once it shows from under the loading picture.
        if phase == "game" and not self.stream.window.IsShowingGame():
            phase = "loading"
        if phase != self.phase:
            self.phase = phase
            getattr(self, "Enter_" + self.phase, lambda: None)()
        self.SaveAskedShot()

    def Enter_select(self):
        # Each login brings a select window of its own: its Start button picks.
        self.stream.window.SetStartEvent(self.Pick)
        say("pick a character: Enter or Start")

    def Enter_game(self):
        if not self.chat:
            self.chat = playwindows.ChatLine(self.Say)
        self.chat.Close()
        self.controls = playwindows.ControlsHint(CONTROLS)
        say("in the game: click the ground or use the arrow keys to walk, Enter to chat, Escape to leave")

    def OnDisconnect(self):
        self.ReleaseArrows()
        # The game's own windows go with the game: the login screen shows without them.
        if self.chat:
            self.chat.Close()
        if self.controls:
            self.controls.Hide()
        say("disconnected: log in again")

    # What the person does.
    def Login(self):
        if self.stream.phase != "login":
            return
        account, password = self.login.Typed()
        if not account or not password:
            self.login.status.SetText("Type the account and the password")
            return
        self.login.status.SetText("Connecting")
        self.stream.PrepareSelect()
        net.SetLoginInfo(account, password)
        net.ConnectToAccountServer(SERVER_ADDRESS, self.game_port, SERVER_ADDRESS, self.account_port)
        say("logging in")

    def Pick(self):
        if self.stream.phase != "select":
            return
        name = self.stream.window.SlotName()
        if not name:
            say("slot 0 is empty")
            return
        net.SendSelectCharacterPacket(0)
        self.stream.SetLoadingPhase()
        say("picked slot 0, " + name)

    def SaveAskedShot(self):
        """The screenshot asked for, once a frame has been drawn since: it shows what the screen held at the key."""
        if self.shot_asked is None or frames_drawn() <= self.shot_asked:
            return
        self.shot_asked = None
        window = self.stream.window
        # The game's characters as the game window found them last; the other phases' windows tell their own.
        layout = game.last_layout if self.phase == "game" else window.Layout() if window else []
        try:
            target = demobase.save_screenshot_as("%02d_%s" % (self.shots, self.phase), layout or [])
        except OSError as error:
            dbg.TraceError("demo: the screenshot was not saved: %s" % error)
            return
        if not target:
            dbg.TraceError("demo: the screenshot was not saved")
            return
        self.shots += 1
        say("screenshot " + target)

    def Say(self, text):
        net.SendChatPacket(text, 0)
        trace("said: " + text)

    def AskToLeave(self):
        if self.question.IsOpen():
            return
        self.ReleaseArrows()
        trace("asked to leave")
        self.question.Ask("Leave the demo?", self.Leave, self.Stay)

    def Leave(self):
        trace("leaving")
        demobase.exit_loop()

    def Stay(self):
        trace("staying")
        if self.stream.phase == "login":
            self.login.fields[0].Focus()

    def ReleaseArrows(self):
        for key in self.held:
            player.SetSingleDIKKeyState(key, False)
        self.held.clear()

    # The keys no window took, by the phase the person sees: the game's only once it shows.
    def OnEscape(self):
        if self.phase == "game" and self.chat and self.chat.IsOpen():
            self.chat.Close()
        else:
            self.AskToLeave()
        return True

    def OnClose(self):
        trace("window closed")
        self.AskToLeave()
        return True

    def OnReturn(self):
        if self.phase == "login":
            self.login.OnLogin()
        elif self.phase == "select":
            self.Pick()
        elif self.phase == "game" and self.chat:
            self.ReleaseArrows()
            self.chat.Open()
        return True

    def OnKeyDown(self, key):
        if key == app.DIK_SYSRQ:
            self.shot_asked = frames_drawn()
            return True
        if self.phase != "game" or key not in ARROWS:
            return False
        self.held.add(key)
        player.SetSingleDIKKeyState(key, True)
        return True

    def OnKeyUp(self, key):
        if key not in self.held:
            return False
        self.held.discard(key)
        player.SetSingleDIKKeyState(key, False)
        return True
