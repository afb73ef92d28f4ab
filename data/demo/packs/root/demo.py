"""The demo. With "--account-port A --game-port G" on the command line it is a scripted player against the test
server on 127.0.0.1: it fills in the demo account, picks slot 0, waits for the game, saves a screenshot of where it
starts (screenshot/start/), walks across the view and back (three screenshots mid-stride on the way,
screenshot/stride/), walks for two seconds, says a line, picks up the item dropped beside it, saves a screenshot and
exits; a connection lost on the way brings it back to the login window and it logs in again. Without the ports it
shows the login screen.
With "--frames N" it ends after N frames at the latest (the login screen's screenshot comes at frame 120 or the last
one, whichever is first); without, it runs until it is done, or until Exit is pressed or the window is closed, in
whatever phase (ended by a person, the visit is not a failed one).
In a window a page of the client's folder (notice.html) shows over the top of the login screen for a moment, unless
a person plays: with "--play" as well a person plays instead of the script (play.py)."""
import os
import sys

import __main__
import app
import chr
import dbg
import grp
import net
import player
import wndMgr

import clearview
import demobase
import game
import introloading
import intrologin
import intrologo
import introselect
import play
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, say, trace

SHOT_FRAME = 120
# The demo account is demo data of the test server; the password never leaves the client before the cipher is on.
DEMO_ACCOUNT = "demo"
DEMO_PASSWORD = "walk-in-the-park"
SERVER_ADDRESS = "127.0.0.1"
# The walk covers this much ground (about two seconds of it), however slowly a busy machine draws; it ends short only
# where the figure stops, WALK_STILL frames drawn without a unit walked.
WALK_UNITS, WALK_STILL = 190.0, 30
START_SHOT_FOLDER = "screenshot/start/"
# Shots of the main character mid-stride, side-on, its limbs where the walk's bones swing them (standing, or walking
# towards the camera, the bent ones barely show): a walk across the view (STRIDE_KEY) takes STRIDES of them, at
# STRIDE_FROM units walked and STRIDE_APART apart (a walk cycle carries the figure 150 units: legs apart in one, passing
# each other in another), each once a frame has been drawn since its moment and the figure stands clear of the others
# on the game's layout (clearview), or has walked STRIDE_LATE units past its moment; then the figure walks back
# (BACK_KEY) to within BACK_NEAR units of where it started, or until it passes it, is put back where it started,
# turned and seen as it was, once it stands (a slow frame carries it a few units past), and the walk above begins
# there as it would without the strides. A
# figure that stops on the way (WALK_STILL frames without a unit walked) has the rest taken where it stands, the key
# still held, each once a frame has been drawn since the last: told to walk, it is judged as it stands.
STRIDE_SHOT_FOLDER = "screenshot/stride/"
STRIDE_KEY, BACK_KEY = app.DIK_RIGHT, app.DIK_LEFT
STRIDE_FROM, STRIDE_APART, STRIDES, STRIDE_LATE = 20.0, 25.0, 3, 100.0
BACK_NEAR = 5.0
# Towards the camera: the screenshot frames the others and the sky around where this walk ends.
WALK_KEY = app.DIK_DOWN
CHAT_LINE = "Hello from the demo"
ITEM_VNUM = 27001
# Frames any one step may draw while it waits for the server (half a minute at full speed): a machine slow to draw
# gives the server as many of its frames, and is not taken for a stuck visit.
STEP_FRAMES = 1800
PICK_INTERVAL = 0.5
# Frames drawn (in any phase) so far, and how many a step's outcome waits for before its screenshot.
frames_drawn = 0
SETTLE_FRAMES = 3
RECONNECT_SECONDS = 1.0
# The view distance the scripted visit and the tour hold in the game: the client's farthest, as a machine keeping up
# draws it. A person's client shortens its view as its frames slow; a slow or busy machine's run would then draw its
# shots without the fogged ground the fog is judged on (the sanitizer build's at a far plane near 5,000, short of the
# fog's start).
SIGHT_RANGE = 25600


def save_screenshot(folder="screenshot/"):
    """The screenshot's path, or None when it could not be saved (one error line says why)."""
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        dbg.TraceError("demo: screenshot not saved: %s" % error)
        return None
    saved, path = grp.SaveScreenShotToPath(folder)
    say("screenshot " + (path if saved else "failed"))
    return path if saved else None


class MainStream:
    """The network's handler: it puts up the window of each phase."""

    def __init__(self, login):
        self.login = login
        self.window = login
        self.phase = "login"
        self.select = None
        # Called once for each connection that goes away after the login.
        self.on_disconnect = None

    def SetPhaseWindow(self, name, window):
        if self.window:
            self.window.Close()
        self.phase = name
        self.window = window
        window.Open()
        trace(name + " phase")

    def SetLoginPhase(self):
        # The connection went away: back to the login window, and the player logs in again.
        if self.phase == "login":
            return
        trace("disconnected in the %s phase" % self.phase)
        self.select = None
        self.SetPhaseWindow("login", self.login)
        self.login.TellDisconnected()
        if self.on_disconnect:
            self.on_disconnect()

    def PrepareSelect(self):
        self.select = introselect.SelectWindow()
        self.select.Register()

    def SetSelectCharacterPhase(self):
        if not self.select:
            self.PrepareSelect()
        self.SetPhaseWindow("select", self.select)
        self.select = None

    def SetSelectEmpirePhase(self):
        self.SetSelectCharacterPhase()

    def SetLoadingPhase(self):
        self.SetPhaseWindow("loading", introloading.LoadingWindow())

    def SetGamePhase(self):
        self.SetPhaseWindow("game", game.GameWindow())


class ScriptedPlayer:
    """One step after another, each waiting for what the server answers."""

    def __init__(self, stream, login, account_port, game_port):
        self.stream = stream
        self.login = login
        self.account_port = account_port
        self.game_port = game_port
        self.step = self.Connect
        self.since = app.GetTime()
        self.since_drawn = frames_drawn
        # The frames drawn when the final shot's moment came (None: not yet).
        self.shoot_drawn = None
        self.done = False
        self.failed = False
        # Why the visit did not complete, for the terminal at its end.
        self.reason = None
        self.reconnects = 0
        stream.on_disconnect = self.OnDisconnect

    def OnDisconnect(self):
        for key in (STRIDE_KEY, BACK_KEY, WALK_KEY):
            player.SetSingleDIKKeyState(key, False)
        self.reconnects += 1
        self.Next(self.Reconnect, "logging in again (%d)" % self.reconnects)

    def Reconnect(self):
        if self.Waited() >= RECONNECT_SECONDS:
            self.Connect()

    def Next(self, step, text):
        say(text)
        self.step = step
        self.since = app.GetTime()
        self.since_drawn = frames_drawn

    def Waited(self):
        return app.GetTime() - self.since

    def Drawn(self):
        """Frames drawn since the step began: a late frame is not drawn, and the screen keeps the one before."""
        return frames_drawn - self.since_drawn

    def Fail(self, text):
        dbg.TraceError("demo: " + text)
        self.reason = text
        self.failed = True
        self.done = True

    def Update(self):
        if self.done:
            return
        if self.login.failure:
            self.Fail(self.login.failure)
            return
        if self.Drawn() > STEP_FRAMES:
            self.Fail("no progress in step %s in %d frames" % (self.step.__name__, STEP_FRAMES))
            return
        self.step()

    def Connect(self):
        self.login.FillIn(DEMO_ACCOUNT, DEMO_PASSWORD)
        self.stream.PrepareSelect()
        net.SetLoginInfo(DEMO_ACCOUNT, DEMO_PASSWORD)
        net.ConnectToAccountServer(SERVER_ADDRESS, self.game_port, SERVER_ADDRESS, self.account_port)
        self.Next(self.PickSlot, "logging in as " + DEMO_ACCOUNT)

    def PickSlot(self):
        if self.stream.phase != "select" or self.Waited() < 0.3:
            return
        name = self.stream.window.SlotName()
        if not name:
            self.Fail("slot 0 is empty")
            return
        net.SendSelectCharacterPacket(0)
        self.stream.SetLoadingPhase()
        self.shown_at = None
        self.Next(self.WaitForGame, "picked slot 0, " + name)

    def WaitForGame(self):
        if self.stream.phase != "game" or not self.stream.window.IsShowingGame():
            return
        if not player.GetMainCharacterIndex():
            return
        x, y, z = player.GetMainCharacterPosition()
        if x == 0.0 and y == 0.0:
            return
        # The loading picture is gone from the window but still on the screen until the world has been drawn.
        if self.shown_at is None:
            self.shown_at = frames_drawn
            app.SetSightRange(SIGHT_RANGE)
        # The game window finds the characters now and then: the start shot's layout waits for the main one.
        if frames_drawn - self.shown_at < SETTLE_FRAMES or not any(" main " in line for line in game.last_layout):
            return
        self.start = (x, y)
        chr.SelectInstance(player.GetMainCharacterIndex())
        self.home, self.home_rotation = chr.GetPixelPosition(player.GetMainCharacterIndex()), chr.GetRotation()
        self.home_camera = app.GetCamera()
        # Where the walk starts, for the check that the world moved under the walk ("screenshot/start/").
        start = save_screenshot(START_SHOT_FOLDER)
        if start:
            game.write_layout(os.path.splitext(start)[0] + ".layout")
        self.BeginLeg(STRIDE_KEY)
        # The next stride shot: its number, the units walked it is due at, and the frames drawn by then (None: not
        # due yet).
        self.strides, self.stride_at, self.stride_drawn, self.was_clear = 0, STRIDE_FROM, None, False
        self.Next(self.Stride, "in the game at %d %d, walking across the view" % (x, y))

    def BeginLeg(self, key):
        """The key held from where the figure stands."""
        player.SetSingleDIKKeyState(key, True)
        self.leg_from = player.GetMainCharacterPosition()[:2]
        self.walked, self.moved_at = 0.0, frames_drawn

    def Covered(self):
        """(units from where the leg began, whether the figure has stopped: WALK_STILL frames without a unit
        walked)."""
        x, y, z = player.GetMainCharacterPosition()
        walked = ((x - self.leg_from[0]) ** 2 + (y - self.leg_from[1]) ** 2) ** 0.5
        if walked >= self.walked + 1.0:
            self.walked, self.moved_at = walked, frames_drawn
        return walked, frames_drawn - self.moved_at >= WALK_STILL

    def Stride(self):
        walked, still = self.Covered()
        clear, self.was_clear = self.was_clear, clearview.main_clear(game.last_layout)
        clear = (clear and self.was_clear) or walked >= self.stride_at + STRIDE_LATE
        if walked < self.stride_at and not still:
            return
        # The screen shows the last frame drawn: the shot waits for one drawn after its moment.
        if self.stride_drawn is None:
            self.stride_drawn = frames_drawn
            return
        if frames_drawn <= self.stride_drawn or not (clear or still):
            return
        self.strides += 1
        demobase.save_screenshot_as("stride%d" % self.strides, game.last_layout, STRIDE_SHOT_FOLDER)
        say("stride shot %d at %d units%s%s" % (self.strides, walked, ", standing" if still else "",
                                                 "" if clear else ", not clear"))
        self.stride_at, self.stride_drawn = walked + STRIDE_APART, None
        if self.strides < STRIDES:
            return
        player.SetSingleDIKKeyState(STRIDE_KEY, False)
        self.BeginLeg(BACK_KEY)
        self.nearest = walked
        self.Next(self.WalkBack, "walked %d units across the view, back" % walked)

    def WalkBack(self):
        x, y, z = player.GetMainCharacterPosition()
        away = ((x - self.start[0]) ** 2 + (y - self.start[1]) ** 2) ** 0.5
        _, still = self.Covered()
        passed = away > self.nearest + 1.0
        self.nearest = min(self.nearest, away)
        if away > BACK_NEAR and not passed and not still:
            return
        player.SetSingleDIKKeyState(BACK_KEY, False)
        self.Next(self.Home, "back %d units from the start" % away)

    def Home(self):
        if self.Drawn() < SETTLE_FRAMES:
            return
        chr.SelectInstance(player.GetMainCharacterIndex())
        chr.SetPixelPosition(int(self.home[0]), int(self.home[1]))
        # Turned as it stood there, under the camera as it was (it swings round after a walk across the view), so
        # that the walk goes as it would without the strides. The row reads 360 less the angle and sets it half a
        # turn on.
        chr.SetRotation(180.0 - self.home_rotation)
        app.SetCamera(*self.home_camera)
        self.BeginLeg(WALK_KEY)
        self.Next(self.Walk, "at the start again, walking")

    def Walk(self):
        walked, still = self.Covered()
        if walked < WALK_UNITS and not still:
            return
        x, y, z = player.GetMainCharacterPosition()
        player.SetSingleDIKKeyState(WALK_KEY, False)
        self.Next(self.Chat, "walked from %d %d to %d %d" % (self.leg_from[0], self.leg_from[1], x, y))

    def Chat(self):
        if self.Waited() < 0.3:
            return
        net.SendChatPacket(CHAT_LINE, 0)
        self.next_pick = 0.0
        self.Next(self.PickUp, "said: " + CHAT_LINE)

    def PickUp(self):
        if player.GetItemIndex(0) == ITEM_VNUM:
            self.Next(self.Shoot, "picked up item %d" % ITEM_VNUM)
            return
        # A request goes only once the item lies within reach; the server gets time to answer before the next.
        if app.GetTime() >= self.next_pick:
            player.PickCloseItem()
            self.next_pick = app.GetTime() + PICK_INTERVAL

    def Shoot(self):
        # A moment for the scene to settle, and frames drawn since: the item gone, the chat line over the character,
        # the sparks in the air.
        if self.Waited() < 0.6 or self.Drawn() < SETTLE_FRAMES:
            return
        # The screen shows the last frame drawn: the shot waits for one drawn after its moment. The damage's digits
        # rise with time, and a frame drawn before it shows them lower, under the name and the chat line.
        if self.shoot_drawn is None:
            self.shoot_drawn = frames_drawn
            return
        if frames_drawn <= self.shoot_drawn:
            return
        self.shot = save_screenshot()
        if self.shot:
            game.write_layout(os.path.splitext(self.shot)[0] + ".layout")
        # A visit without its picture did not go through; the reason is told already.
        self.failed = not self.shot
        self.reason = None if self.shot else "the screenshot was not saved"
        self.done = True


NOTICE_PAGE = "notice.html"
NOTICE_FRAMES = (5, 110)
# The scripted visit, where nobody types, keeps the page longer: it comes over the login screen only once its own
# process has loaded and drawn it, which takes seconds on a busy machine.
NOTICE_SECONDS = 6.0


class NoticePage:
    """In a window, a page of the client's folder stands over the top of the login screen for a moment (on the
    login screen alone, gone before its screenshot and before a person would type)."""

    def __init__(self, scripted, stream):
        words = getattr(__main__, "__COMMAND_LINE__", "").split()
        off_screen = {"--offscreen", "--headless"} & set(words)
        in_window = "--window" in words or (os.environ.get("DISPLAY") and not off_screen)
        # A person playing types into the login screen from the first frame: the page would take their keys.
        self.wanted = in_window and not demobase.command_line_flag("play")
        self.scripted = scripted
        self.stream = stream
        self.since = None

    def Update(self, frame):
        if not self.wanted:
            return
        if frame == NOTICE_FRAMES[0]:
            app.ShowWebPage("file://" + os.path.abspath(NOTICE_PAGE), (250, 40, 550, 180))
            self.since = app.GetTime()
            trace("web page %s" % ("shown" if app.IsWebPageMode() else "not shown"))
        elif self.since is not None and app.IsWebPageMode():
            # The page belongs to the login screen: a visit that left it (a busy machine draws the page late) takes
            # the page away with it, never over the loading screen or the game.
            on_login = self.stream is None or self.stream.phase == "login"
            if on_login and frame < NOTICE_FRAMES[1]:
                return
            if on_login and self.scripted and app.GetTime() - self.since < NOTICE_SECONDS:
                return
            app.HideWebPage()
            self.since = None
            trace("web page hidden")


class CloseWatch(ui.Window):
    """A window of no size over the phase windows: closing the client's window ends the demo in every phase."""

    def __init__(self):
        ui.Window.__init__(self, "UI")
        self.SetPosition(0, 0)
        self.SetSize(0, 0)
        self.Show()
        self.closed = False

    def OnPressExitKey(self):
        trace("window closed")
        self.closed = True
        demobase.exit_loop()
        return True


class Demo:
    """The application's per-frame handler: it counts frames and moves the scripted player along."""

    def __init__(self, scripted, stream=None):
        self.frames = 0
        self.scripted = scripted
        self.last = demobase.command_line_number("frames", 1)
        self.shot_frame = min(SHOT_FRAME, self.last) if self.last else SHOT_FRAME
        self.notice = NoticePage(scripted, stream)

    def Update(self, x, y):
        self.frames += 1
        self.notice.Update(self.frames)
        if self.scripted:
            self.scripted.Update()
            if self.scripted.done:
                demobase.exit_loop()
        elif self.frames == self.shot_frame:
            save_screenshot()
        if self.last and self.frames >= self.last:
            if self.scripted and not self.scripted.done:
                self.scripted.reason = "ended after %d frames in step %s" % (self.frames, self.scripted.step.__name__)
                dbg.TraceError("demo: " + self.scripted.reason)
            demobase.exit_loop()

    def Render(self):
        # Frames drawn: a screenshot shows what was there when the last of them was drawn.
        global frames_drawn
        frames_drawn += 1

    def ChangeCursor(self, cursor):
        pass


def main():
    account_port = demobase.command_line_number("account-port", 1)
    game_port = demobase.command_line_number("game-port", 1)
    try:
        app.Create(demobase.game_name(), SCREEN_WIDTH, SCREEN_HEIGHT, 1)
    except RuntimeError:
        # The client told on the terminal what it could not make; the demo cannot start without it.
        sys.exit(1)
    wndMgr.SetScreenSize(SCREEN_WIDTH, SCREEN_HEIGHT)
    if not app.LoadLocaleData(app.GetLocalePath()):
        say("locale data not loaded")

    intrologo.play()
    login = intrologin.LoginWindow()
    stream = MainStream(login)
    scripted = None
    if account_port and game_port:
        net.SetHandler(stream)
        net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, login)
        net.SetAccountConnectorHandler(login)
        # Every packet after the cipher carries its sequence byte; the demo's server checks them.
        net.SetPacketSequenceMode()
        if demobase.command_line_flag("play"):
            scripted = play.HumanPlayer(stream, login, account_port, game_port)
        else:
            scripted = ScriptedPlayer(stream, login, account_port, game_port)
    # A person asks before leaving (play.py); the scripted visit and the login screen alone end at once.
    close = CloseWatch() if not isinstance(scripted, play.HumanPlayer) else None
    demo = Demo(scripted, stream)
    app.SetMouseHandler(demo)
    trace("login screen shown")
    app.Loop()
    trace("%d frames" % demo.frames)
    if stream.phase == "game":
        stream.window.ReportFrames()
    net.SetHandler(None)
    net.SetAccountConnectorHandler(None)
    stream.window = stream.login = None
    del login
    # A visit the script could not complete (no server, a refused login, a server gone for good) is a failed run; a
    # person ends the visit whenever they leave.
    closed = close is not None and close.closed
    del close
    if not demobase.exit_asked:
        # The client ended the loop (its window or display was taken away) and told why: a failed run, said once.
        sys.exit(1)
    if isinstance(scripted, ScriptedPlayer) and (scripted.failed or not scripted.done) and not closed:
        # The reason on the terminal, where the person who started the visit looks; the log has its line already.
        say("the visit did not complete: " + (scripted.reason or "ended in step " + scripted.step.__name__))
        sys.exit(1)
