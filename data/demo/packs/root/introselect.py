"""The character select window: the account's slot 0 standing over the background, its name on a panel below with the
Start button. It is the client's select window from the login on, so the slots the login brings reach it; it shows
once the select phase begins."""
import app
import background
import chr
import chrmgr
import grp
import net
import player

import demobase
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, rgba

# The slot's character: its own VID, gone before the game's characters come, where it stands and the camera on it.
FIGURE_VID = 1
FIGURE_CAMERA = (900.0, 5.0, 0.0, 90.0)
# A character fades in over half a second of its updates; it stands whole once the select has shown it this long.
FIGURE_SHOWN_SECONDS = 1.0
PANEL_WIDTH, PANEL_HEIGHT = 300, 100
# The Start button's picture is 120 x 28: all of it on the panel (a window takes clicks only inside its parent).
START_WIDTH, START_TOP = 120, 62


class FigureView(ui.Window):
    """The slot's character drawn over the background, waiting in its place."""

    def __init__(self):
        ui.Window.__init__(self, "UI_BOTTOM")
        self.SetPosition(0, 0)
        self.SetSize(SCREEN_WIDTH, SCREEN_HEIGHT)
        self.race = None
        # When the figure was made (app.GetTime), until the select tells that it stands whole.
        self.shown_at = None

    def ShowFigure(self, race):
        if race == self.race and chr.HasInstance(FIGURE_VID):
            return
        self.HideFigure()
        # The select shows no world. A game left before it (its connection lost, or a return to the select) keeps
        # its map, whose sky and clouds the figure's drawing would draw over the background and whose ground would
        # carry the figure up out of view: the figure stands on nothing, as on a first login.
        background.Destroy()
        # The races' folders are the loading's; the character select needs the slot's before.
        import introloading
        for number, name in introloading.RACES:
            chrmgr.RegisterRaceName(number, name)
        # The select has no main character: one left from a game whose connection dropped would judge the figure's
        # name colour against a character that is gone.
        player.SetMainCharacterIndex(0)
        chr.CreateInstance(FIGURE_VID, {"x": 0, "y": 0})
        chr.SelectInstance(FIGURE_VID)
        chr.SetRace(race)
        chr.SetArmor(0)
        chr.Refresh()
        chr.SetLoopMotion(chr.MOTION_WAIT)
        self.race = race
        self.shown_at = app.GetTime()
        self.Show()

    def HideFigure(self):
        if chr.HasInstance(FIGURE_VID):
            chr.DeleteInstance(FIGURE_VID)
        self.race = None
        self.shown_at = None
        self.Hide()

    def OnUpdate(self):
        app.SetCamera(*FIGURE_CAMERA)
        app.SetCenterPosition(0.0, 0.0, 0.0)
        chr.Update()
        if self.shown_at is not None and app.GetTime() - self.shown_at >= FIGURE_SHOWN_SECONDS:
            self.shown_at = None
            demobase.trace("select: the character stands")

    def OnRender(self):
        # No map lights it here: the toolkit's own lights. The background drawn before it leaves its depth.
        grp.SetOmniLight()
        grp.ClearDepthBuffer()
        app.RenderGame()
        grp.PopState()
        grp.SetInterfaceRenderState()


class SelectWindow(demobase.PhaseWindow):
    NAME = "select"

    def __init__(self):
        self.background = ui.ExpandedImageBox("UI_BOTTOM")
        self.background.LoadImage("ui/background.tga")
        self.background.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)
        self.figure = FigureView()

        self.panel = ui.Bar()
        self.panel.SetPosition((SCREEN_WIDTH - PANEL_WIDTH) // 2, SCREEN_HEIGHT - PANEL_HEIGHT - 30)
        self.panel.SetSize(PANEL_WIDTH, PANEL_HEIGHT)
        self.panel.SetColor(rgba(0, 0, 0, 170))
        self.title = demobase.text_line(ui, self.panel, 20, 10, "Select a character", (1.0, 0.85, 0.5))
        self.slot = demobase.text_line(ui, self.panel, 20, 36, "", (1.0, 1.0, 1.0))
        # A person's play takes slot 0 with it (SetStartEvent); the scripted visit picks by itself.
        self.start = ui.Button()
        self.start.SetParent(self.panel)
        self.start.SetPosition((PANEL_WIDTH - START_WIDTH) // 2, START_TOP)
        self.start.SetVisuals("ui/button_up.tga", "ui/button_over.tga", "ui/button_down.tga")
        self.start.Show()
        self.start_label = demobase.text_line(ui, self.start, 40, 7, "Start", (1.0, 1.0, 1.0))

    def Register(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_SELECT, self)

    def Open(self):
        self.background.Show()
        self.panel.Show()
        self.ShowSlot()

    def Close(self):
        self.figure.HideFigure()
        self.background.Hide()
        self.panel.Hide()
        net.ClearPhaseWindow(net.PHASE_WINDOW_SELECT, self)

    def Refresh(self):
        self.Called("Refresh")
        self.ShowSlot()

    def ShowSlot(self):
        name = net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)
        level = net.GetAccountCharacterSlotDataInteger(0, net.ACCOUNT_CHARACTER_SLOT_LEVEL)
        self.slot.SetText("Slot 0: %s, level %d" % (name, level) if name else "Slot 0: empty")
        if name:
            self.figure.ShowFigure(net.GetAccountCharacterSlotDataInteger(0, net.ACCOUNT_CHARACTER_SLOT_RACE))
        else:
            self.figure.HideFigure()

    def SetStartEvent(self, event):
        """What the Start button calls. Not a method of this window: the button would keep the window, and with it
        the select's screen over the game, after the client lets it go."""
        self.start.SetEvent(event)

    def SlotName(self):
        return net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)

    def Layout(self):
        """Its windows bottom to top, then its texts, for the layout beside a screenshot of it; the character is in
        the scene beside it."""
        return ([demobase.window_line((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), "picture ui/background.tga"),
                 demobase.window_line(demobase.window_box(self.panel), "colour 000000aa"),
                 demobase.window_line(demobase.window_box(self.start), "picture ui/button_up.tga")] +
                demobase.text_lines([self.title, self.slot, self.start_label]) +
                demobase.child_lines(self.panel, [self.start]))
