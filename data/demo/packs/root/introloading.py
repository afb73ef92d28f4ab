"""The loading window: the races and the map around the character's position, then the game phase."""
import chrmgr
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


class LoadingWindow(demobase.PhaseWindow):
    NAME = "loading"

    def __init__(self):
        self.background = ui.ExpandedImageBox("UI_BOTTOM")
        self.background.LoadImage("ui/background.tga")
        self.background.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)
        self.background.Show()
        self.text = demobase.text_line(ui, self.background, 360, 290, "Loading", (1.0, 0.85, 0.5))
        self.position = None

    def Open(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_LOAD, self)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_LOAD, self)

    def LoadData(self, x, y):
        self.Called("LoadData")
        self.position = (x, y)
        for race, name in RACES:
            chrmgr.RegisterRaceName(race, name)
        game.register_name_colors()
        net.Warp(x, y)
        # The game phase starts at the client's next step.
        net.StartGame()
