"""The soak's player, chosen by "--soak PORT SECONDS": it logs in to the test server on 127.0.0.1:PORT through module
net, takes slot 0 into the game, and logs in again after every disconnect. Each second of wall time it prints the
frames so far; after SECONDS it prints its counts and its longest frame, on the clock and in the main thread's own
time, and ends."""
import __main__
import sys
import time

import app
import chrmgr
import event
import grp
import net

from introloading import RACES

SCREEN_WIDTH = 800
SCREEN_HEIGHT = 600
RECONNECT_FRAMES = 10


def options():
    """PORT and SECONDS of "--soak PORT SECONDS"."""
    words = getattr(__main__, "__COMMAND_LINE__", "").split()
    index = words.index("--soak")
    return int(words[index + 1]), int(words[index + 2])


def say(text):
    print("soak: " + text)
    sys.stdout.flush()


class Sink:
    """A phase window that takes every call the stream makes of it; those the soak needs are its own methods."""

    def __init__(self, soak):
        self.soak = soak

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        return lambda *args: None


class LoadWindow(Sink):
    def LoadData(self, x, y):
        # The demo's races and map, so the soak's characters wear their models.
        for race, name in RACES:
            chrmgr.RegisterRaceName(race, name)
        net.Warp(x, y)
        self.soak.EnterGame()


class GameWindow(Sink):
    def OpenQuestWindow(self, skin, index):
        # Nothing reads the dialogue: it goes at once, so hostile ones cannot pile up.
        event.ClearEventSet(index)


class Handler:
    """The stream's phase changes. SetLoginPhase comes once for each connection that ends."""

    def __init__(self, soak):
        self.soak = soak

    def SetLoginPhase(self):
        self.soak.Disconnected()

    def SetSelectEmpirePhase(self):
        net.SendSelectCharacterPacket(0)

    def SetSelectCharacterPhase(self):
        net.SendSelectCharacterPacket(0)

    def SetLoadingPhase(self):
        pass

    def SetGamePhase(self):
        self.soak.InGame()


class Soak:
    def __init__(self, port, seconds):
        self.port = port
        self.seconds = seconds
        self.frames = 0
        self.connections = 0
        self.games = 0
        self.disconnects = 0
        self.reconnect_at = 0
        self.is_connected = False
        self.is_game = False
        self.next_report = 0.0
        self.start = None
        self.last_wall = 0.0
        self.last_own = 0.0
        self.longest_wall = 0.0
        self.longest_own = 0.0

    def Connect(self):
        net.SetLoginInfo("soak", "soak")
        net.ConnectTCP("127.0.0.1", self.port)
        self.is_connected = True
        self.connections += 1

    def EnterGame(self):
        net.SendEnterGamePacket()
        net.StartGame()

    def InGame(self):
        self.games += 1
        self.is_game = True
        say("in the game %d" % self.games)

    def Disconnected(self):
        if not self.is_connected:
            say("a disconnect with no connection")
            return
        self.is_connected = False
        self.is_game = False
        self.disconnects += 1
        say("disconnected %d" % self.disconnects)
        self.reconnect_at = self.frames + RECONNECT_FRAMES

    def ConnectFailed(self):
        say("connect failed")
        self.is_connected = False
        self.reconnect_at = self.frames + RECONNECT_FRAMES * 10

    def Update(self, x, y):
        self.frames += 1
        now = time.monotonic()
        # The main thread's own time: a frame long on the clock but short in it waited for a busy machine; one long in
        # it kept the client from its frames by itself.
        own = time.thread_time()
        if self.start is None:
            self.start = now
            self.next_report = now + 1.0
        else:
            self.longest_wall = max(self.longest_wall, now - self.last_wall)
            self.longest_own = max(self.longest_own, own - self.last_own)
        self.last_wall = now
        self.last_own = own
        if not self.is_connected and self.frames >= self.reconnect_at:
            self.Connect()
        if self.is_game:
            app.UpdateGame()
        if now >= self.next_report:
            # A second with no frame at all leaves no report.
            while self.next_report <= now:
                self.next_report += 1.0
            say("frames %d" % self.frames)
        if now - self.start >= self.seconds:
            app.Exit()

    def Render(self):
        if self.is_game:
            app.RenderGame()
            # RenderGame pushes the world's matrices for the interface pass to pop: unpopped, the stack grows a
            # frame at a time.
            grp.PopState()
            grp.SetInterfaceRenderState()

    def ChangeCursor(self, cursor):
        pass


class LoginWindow(Sink):
    def OnConnectFailure(self):
        self.soak.ConnectFailed()


def main():
    port, seconds = options()
    soak = Soak(port, seconds)
    app.SetMouseHandler(soak)
    app.Create(app.GetLocaleName(), SCREEN_WIDTH, SCREEN_HEIGHT, 1)
    app.LoadLocaleData(app.GetLocalePath())
    handler = Handler(soak)
    windows = {
        net.PHASE_WINDOW_LOGIN: LoginWindow(soak),
        net.PHASE_WINDOW_SELECT: Sink(soak),
        net.PHASE_WINDOW_LOAD: LoadWindow(soak),
        net.PHASE_WINDOW_GAME: GameWindow(soak),
    }
    net.SetHandler(handler)
    # Every packet after the cipher carries its sequence byte; the server checks them.
    net.SetPacketSequenceMode()
    for phase, window in windows.items():
        net.SetPhaseWindow(phase, window)
    say("started on port %d for %d s" % (port, seconds))
    app.Loop()
    say("%d frames, %d connections, %d in the game, %d disconnects" % (
        soak.frames, soak.connections, soak.games, soak.disconnects))
    say("longest frame %d ms of its own time, %d ms on the clock" % (
        round(soak.longest_own * 1000), round(soak.longest_wall * 1000)))
    net.Disconnect()
    for phase, window in windows.items():
        net.ClearPhaseWindow(phase, window)
