"""The game window: the world with its characters and items, their text tails, the chat board and the minimap."""
import app
import background
import chat
import grp
import miniMap
import net
import player
import textTail

import demobase
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH

CHAT_LINES = 6
CHAT_STEP = 18
MINIMAP_X = SCREEN_WIDTH - 140
MINIMAP_Y = 12
# A camera low enough to see the sky over the hills behind the characters.
CAMERA = (1800.0, 10.0, 0.0, 120.0)


class GameWindow(ui.Window, demobase.PhaseWindow):
    NAME = "game"

    def __init__(self):
        ui.Window.__init__(self, "GAME")
        self.SetPosition(0, 0)
        self.SetSize(SCREEN_WIDTH, SCREEN_HEIGHT)
        self.chat_set = chat.CreateChatSet(chat.CHAT_SET_CHAT_WINDOW)
        chat.SetPosition(self.chat_set, 12, SCREEN_HEIGHT - 40)
        chat.SetHeight(self.chat_set, CHAT_LINES * CHAT_STEP)
        chat.SetStep(self.chat_set, CHAT_STEP)
        chat.SetBoardState(self.chat_set, chat.BOARD_STATE_VIEW)

    def Open(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_GAME, self)
        player.SetGameWindow(self)
        self.SetUpView()
        self.Show()
        net.SendEnterGamePacket()

    def Close(self):
        # The player keeps calling the window it has until the next game window replaces it.
        net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, self)
        self.Hide()
        miniMap.Destroy()
        chat.Close()

    def OnUpdate(self):
        app.UpdateGame()
        x, y, z = player.GetMainCharacterPosition()
        miniMap.Update(x, y)
        self.UpdateTextTails()
        chat.Update(self.chat_set)

    def SetUpView(self):
        app.SetCamera(*CAMERA)
        background.SetShadowLevel(background.SHADOW_ALL)
        miniMap.Create()
        miniMap.Show()

    @staticmethod
    def UpdateTextTails():
        # Each step uses what the one before computed: distances, what shows, where on screen, then the layout.
        textTail.UpdateAllTextTail()
        textTail.ShowAllTextTail()
        textTail.UpdateShowingTextTail()
        textTail.ArrangeTextTail()

    def OnRender(self):
        app.RenderGame()
        grp.PopState()
        grp.SetInterfaceRenderState()
        textTail.Render()
        chat.Render(self.chat_set)
        miniMap.Render(MINIMAP_X, MINIMAP_Y)
