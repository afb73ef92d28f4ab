"""The game window: the world with its characters and items, their text tails, the chat board and the minimap."""
import app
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
        app.SetCamera(2000.0, 50.0, 0.0, 150.0)
        miniMap.Create()
        miniMap.Show()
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
        textTail.UpdateAllTextTail()
        textTail.ShowAllTextTail()
        chat.Update(self.chat_set)

    def OnRender(self):
        app.RenderGame()
        grp.PopState()
        grp.SetInterfaceRenderState()
        textTail.Render()
        chat.Render(self.chat_set)
        miniMap.Render(MINIMAP_X, MINIMAP_Y)

    # The ground under the pointer: the left button walks there (the player's smart button), the right turns the
    # camera.
    def OnMouseLeftButtonDown(self):
        return self.Mouse(player.MBT_LEFT, player.MBS_PRESS)

    def OnMouseLeftButtonUp(self):
        return self.Mouse(player.MBT_LEFT, player.MBS_CLICK)

    def OnMouseRightButtonDown(self):
        return self.Mouse(player.MBT_RIGHT, player.MBS_PRESS)

    def OnMouseRightButtonUp(self):
        return self.Mouse(player.MBT_RIGHT, player.MBS_CLICK)

    @staticmethod
    def Mouse(button, state):
        player.SetMouseState(button, state)
        return True
