"""The game window: the world with its characters and items, their text tails, the chat board and the minimap."""
import app
import background
import chat
import chr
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


# The VIDs the layout looks through for characters.
LAYOUT_VIDS = range(1, 4096)
# Height over the feet whose projection marks a character's head.
HEAD_HEIGHT = 190


def write_layout(path):
    """Where each character stands on the screen, for the demo's check beside the screenshot: one line a character,
    "<vid> main|other feet <x> <y> head <x> <y> name <x> <y> chat 0|1"."""
    main = player.GetMainCharacterIndex()
    lines = []
    for vid in LAYOUT_VIDS:
        if not chr.HasInstance(vid):
            continue
        feet = chr.GetProjectPosition(vid, 0)
        head = chr.GetProjectPosition(vid, HEAD_HEIGHT)
        name = textTail.GetPosition(vid)
        lines.append("%d %s feet %d %d head %d %d name %d %d chat %d\n" % (
            vid, "main" if vid == main else "other", feet[0], feet[1], head[0], head[1], name[0], name[1],
            1 if textTail.IsChat(vid) else 0))
    with open(path, "w") as f:
        f.writelines(lines)
