"""The character select window: the account's slot 0 on a panel. It is the client's select window from the login
on, so the slots the login brings reach it; it shows once the select phase begins."""
import net

import demobase
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, rgba


class SelectWindow(demobase.PhaseWindow):
    NAME = "select"

    def __init__(self):
        self.background = ui.ExpandedImageBox("UI_BOTTOM")
        self.background.LoadImage("ui/background.tga")
        self.background.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)

        self.panel = ui.Bar()
        self.panel.SetPosition((SCREEN_WIDTH - 300) // 2, (SCREEN_HEIGHT - 160) // 2)
        self.panel.SetSize(300, 120)
        self.panel.SetColor(rgba(0, 0, 0, 170))
        self.title = demobase.text_line(ui, self.panel, 20, 15, "Select a character", (1.0, 0.85, 0.5))
        self.slot = demobase.text_line(ui, self.panel, 20, 55, "", (1.0, 1.0, 1.0))

    def Register(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_SELECT, self)

    def Open(self):
        self.background.Show()
        self.panel.Show()
        self.ShowSlot()

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_SELECT, self)

    def Refresh(self):
        self.Called("Refresh")
        self.ShowSlot()

    def ShowSlot(self):
        name = net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)
        level = net.GetAccountCharacterSlotDataInteger(0, net.ACCOUNT_CHARACTER_SLOT_LEVEL)
        self.slot.SetText("Slot 0: %s, level %d" % (name, level) if name else "Slot 0: empty")

    def SlotName(self):
        return net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)
