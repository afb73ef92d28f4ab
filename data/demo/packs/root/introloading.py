"""The loading window: the races and the map around the character's position, the world drawn once under the loading
picture, then the game phase."""
import app
import chrmgr
import grp
import net

import demobase
import game
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH

# Race number, and the name the race manager finds its folder by.
RACES = (
    (0, "#d:/quor work/pc/walker/"),
    (1, "#d:/quor work/pc/rival/"),
    (101, "wild_dog"),
    (20300, "general_store"),
)


# The most updates the loading screen waits for the frame clock after the world's first draw (a client that draws
# nothing, minimised, goes on after them).
WARM_UP_UPDATES = 60


class WorldWarmUp(ui.Window):
    """The world drawn once under the loading picture: the graphics driver prepares what the world's draws need
    (textures, programs) while the loading screen shows, not in the game phase's first frames. The game phase starts
    once a later frame is drawn again, the client's frame clock having caught up with that draw."""

    def __init__(self, on_done):
        ui.Window.__init__(self, "GAME")
        self.SetPosition(0, 0)
        self.SetSize(SCREEN_WIDTH, SCREEN_HEIGHT)
        self.on_done = on_done
        self.updates = 0
        self.drawn = False
        self.caught_up = False

    def OnUpdate(self):
        self.updates += 1
        if self.caught_up or self.updates > WARM_UP_UPDATES:
            self.Hide()
            self.on_done()
            return
        app.UpdateGame()

    def OnRender(self):
        if self.drawn:
            self.caught_up = True
            return
        self.drawn = True
        app.RenderGame()
        grp.PopState()
        grp.SetInterfaceRenderState()


class LoadingWindow(demobase.PhaseWindow):
    NAME = "loading"

    def __init__(self):
        self.background = demobase.loading_picture(ui)
        self.position = None
        self.warm_up = None

    def Open(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_LOAD, self)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_LOAD, self)
        if self.warm_up:
            self.warm_up.Hide()

    def LoadData(self, x, y):
        self.Called("LoadData")
        self.position = (x, y)
        for race, name in RACES:
            chrmgr.RegisterRaceName(race, name)
        game.register_name_colors()
        net.Warp(x, y)
        app.SetCamera(*game.CAMERA)
        self.warm_up = WorldWarmUp(self.StartGame)
        self.warm_up.Show()

    @staticmethod
    def StartGame():
        # The game phase starts at the client's next step.
        net.StartGame()
