"""The tour, chosen by "--tour ACCOUNT_PORT GAME_PORT": the demo's scripted login against the test server's tour
(testserver --tour), then every feature of the game phase once. In the select phase it creates a character in slot 1
and deletes it; in the game it asks the server for each step with a chat line "/tour <step>", drives the feature
through the client's modules as a game window would, checks what the client made of it, shows it in a small window of
the toolkit and saves a screenshot "screenshot/NN_<step>.jpg", with "NN_<step>.layout" beside it saying where the
characters, the step's board and what the step shows are (tools/testserver/tour_screen.py reads it). It prints "tour: step <step> passed" for each step, and
"tour: step <step> FAILED: <why>" (an error line) for the first that fails, then ends."""
import os

import __main__
import app
import background
import chr
import chrmgr
import dbg
import effect
import event
import exchange
import grp
import guild
import item
import messenger
import miniMap
import net
import player
import quest
import safebox
import shop
import skill
import snd
import textTail

import clearview
import demo
import demobase
import game
import ui
from demobase import rgba, say

ACCOUNT = "tour"
PASSWORD = "every-feature-once"
# Frames a step may draw waiting for its outcome (20 s at full speed): counted in frames, so a machine slow to draw
# is not taken for a step that went wrong.
STEP_FRAMES = 1200
# Seconds the scene gets to show a step's outcome before its screenshot; frames drawn since count too
# (demo.SETTLE_FRAMES): a busy machine skips late frames, and the screen keeps the last one drawn, from before.
SETTLE_SECONDS = 0.6
TOUR_CHARACTER = "Tourist"
CHAT_LINE = "Hello from the tour"
SOUND_FILE = "tour/chime.wav"
MUSIC_FILE = "tour/tune.wav"
FLY_FILE = "tour/bolt.msf"
SKILL, SKILL_SLOT = 1, 1
FISHING_SLOT = 3
PLAYER_RACE_FOLDER = "d:/quor work/pc/walker/"
# A skill on a target, its motion the race's SKILL1 ("strike", data/demo/races.txt).
TARGET_SKILL, TARGET_SKILL_SLOT = 2, 2
# Seconds into the bolt's flight of the skill step's screenshot; it flies about 1.4 s.
FLIGHT_SHOT_SECONDS = 0.4
ATLAS_X, ATLAS_Y = 20, 20
WARP_X, WARP_Y = 11260, 8040

# The server's cast (tools/testserver/DemoScenario.h and TourScenario.cpp).
MAIN_VID, MONSTER_VID, NPC_VID, PLAYER_VID = 1001, 2001, 2002, 2003
POTION, SWORD, MALL_POTION = 27001, 11200, 27002
FRIEND_PID = 7002
GUILD_ID = 42
MARK_FILE = "tour_mark.tga"
INVENTORY = 1


def ports():
    """ACCOUNT_PORT, GAME_PORT and MARK_PORT of "--tour ACCOUNT_PORT GAME_PORT [MARK_PORT]" (0 without one)."""
    words = getattr(__main__, "__COMMAND_LINE__", "").split() + ["0"]
    index = words.index("--tour")
    mark = words[index + 3]
    return int(words[index + 1]), int(words[index + 2]), int(mark) if mark.isdigit() else 0


def write_mark(path):
    """The guild's mark: a 16 x 12 true-colour Targa, top row first, a blue field with a gold bar."""
    header = bytes([0, 0, 2] + [0] * 9 + [16, 0, 12, 0, 32, 0x28])
    pixels = b"".join(bytes([0x40, 0xC0, 0xF0, 0xFF] if 4 <= y < 8 else [0xC0, 0x60, 0x20, 0xFF])
                      for y in range(12) for x in range(16))
    with open(path, "wb") as f:
        f.write(header + pixels)


def item_name(vnum):
    if not vnum:
        return "nothing"
    item.SelectItem(vnum)
    return item.GetItemName()


class Board(ui.Bar):
    """A small window of the toolkit: a title and a few lines of text, as wide as its widest line needs."""

    LINE_STEP = 18
    MARGIN = 14
    COLOUR = (10, 20, 40, 200)

    def __init__(self, title, x, y, width, lines):
        ui.Bar.__init__(self)
        self.x, self.y, self.width, self.height = x, y, width, 34 + lines * self.LINE_STEP
        self.SetPosition(x, y)
        self.SetSize(self.width, self.height)
        self.SetColor(rgba(*self.COLOUR))
        self.title = demobase.text_line(ui, self, 10, 8, title, (1.0, 0.85, 0.4))
        self.lines = [demobase.text_line(ui, self, self.MARGIN, 30 + i * self.LINE_STEP, "", (1.0, 1.0, 1.0))
                      for i in range(lines)]
        self.Fit()
        self.Show()

    def SetLines(self, texts):
        for line, text in zip(self.lines, list(texts) + [""] * len(self.lines)):
            line.SetText(text)
        self.Fit()

    def Fit(self):
        # A line longer than the board was given widens it, rather than run past its edge.
        widest = max(line.GetTextSize()[0] for line in [self.title] + self.lines)
        if widest + 2 * self.MARGIN > self.width:
            self.width = widest + 2 * self.MARGIN
            self.SetSize(self.width, self.height)

    def Layout(self):
        """The board and each of its texts on the screen: "board x y w h", the window it is, then "text x y w h" a
        text."""
        texts = [("board", self.x, self.y, self.width, self.height)]
        for line, (x, y) in zip([self.title] + self.lines,
                                [(10, 8)] + [(self.MARGIN, 30 + i * self.LINE_STEP) for i in range(len(self.lines))]):
            width, height = line.GetTextSize()
            if width:
                texts.append(("text", self.x + x, self.y + y, width, height))
        window = demobase.window_line((self.x, self.y, self.width, self.height), "colour %02x%02x%02x%02x" % self.COLOUR)
        return ["%s %d %d %d %d\n" % texts[0], window] + ["%s %d %d %d %d\n" % text for text in texts[1:]]


class Dialogue:
    """The quest window's side of an event set: the text engine types it on the window's panel, the answers come as a
    question."""

    X, Y, WIDTH = 234, 90, 360
    # Letters a line of the panel holds: the engine closes a line after so many, wherever it is in a word, so the
    # server's lines are kept shorter.
    LETTERS = 50
    LINE_STEP = 16

    def __init__(self, index):
        self.index = index
        self.answers = []
        self.done = False
        event.SetEventHandler(index, self)
        event.SetEventSetWidth(index, self.WIDTH)
        event.SetRestrictedCount(index, self.LETTERS)

    def MakeQuestion(self, count):
        self.answers = []

    def AppendQuestion(self, text, answer):
        self.answers.append((text, answer))

    def MakeNextButton(self, button_type):
        pass

    def DoneEvent(self):
        self.done = True

    def CloseSelf(self):
        self.done = True

    def Update(self):
        # The module takes the box's y turned over.
        event.UpdateEventSet(self.index, self.X, -self.Y)

    def Render(self):
        # The panel behind the text, as the quest window's board.
        grp.SetColor(rgba(10, 20, 40, 230))
        grp.RenderBar(self.X - 10, self.Y - 8, self.WIDTH + 20, event.BOX_VISIBLE_LINE_COUNT * self.LINE_STEP + 12)
        event.RenderEventSet(self.index)

    def Close(self):
        event.ClearEventSet(self.index)

    def Layout(self):
        """Where the engine lays the set's lines: "dialogue x y width letters line-step"."""
        return ["dialogue %d %d %d %d %d\n" % (self.X, self.Y, self.WIDTH, self.LETTERS, self.LINE_STEP)]


class TourGameWindow(game.GameWindow):
    """The demo's game window, with the calls of the tour's features taken."""

    def __init__(self, tour):
        game.GameWindow.__init__(self)
        self.tour = tour
        # Its fixed places show the fogged ground at any load (demo.SIGHT_RANGE).
        app.SetSightRange(demo.SIGHT_RANGE)

    def OpenQuestWindow(self, skin, index):
        self.Called("OpenQuestWindow")
        # The answered set makes way for the next.
        if self.tour.dialogue:
            self.tour.dialogue.Close()
        self.tour.dialogue = Dialogue(index)

    def RecvPartyInviteQuestion(self, leader_vid, name):
        self.Called("RecvPartyInviteQuestion")
        self.tour.invitation = (leader_vid, name)

    def OnCannotUseSkill(self, vid, reason):
        self.Called("OnCannotUseSkill")
        self.tour.refusal = reason

    def OnUpdate(self):
        game.GameWindow.OnUpdate(self)
        if self.tour.atlas:
            miniMap.UpdateAtlas()
        if self.tour.dialogue:
            self.tour.dialogue.Update()

    def OnRender(self):
        game.GameWindow.OnRender(self)
        if self.tour.atlas:
            miniMap.RenderAtlas(ATLAS_X, ATLAS_Y)
        if self.tour.dialogue:
            self.tour.dialogue.Render()


class TourStream(demo.MainStream):
    def __init__(self, login, tour):
        demo.MainStream.__init__(self, login)
        self.tour = tour

    def SetGamePhase(self):
        self.SetPhaseWindow("game", TourGameWindow(self.tour))


class CreateWindow(demobase.PhaseWindow):
    NAME = "create"


def called(name):
    return name in demobase.phase_calls


class Leg:
    """A leg walked from where the main character stood when it began: the ground it covered, its end told by that, not
    by the clock, which a busy machine leaps ahead of the walk. It stopped walking when STILL frames were drawn without
    a unit walked; a busy machine draws slowly, and a figure that walks on has not failed."""
    STILL = 30

    def __init__(self):
        x, y, z = player.GetMainCharacterPosition()
        self.start = (x, y)
        # The most ground covered so far, and the frames drawn when it last grew.
        self.walked, self.moved = 0.0, demo.frames_drawn

    def Covered(self):
        x, y, z = player.GetMainCharacterPosition()
        covered = ((x - self.start[0]) ** 2 + (y - self.start[1]) ** 2) ** 0.5
        if covered >= self.walked + 1.0:
            self.walked, self.moved = covered, demo.frames_drawn
        return covered

    def Stopped(self):
        """The frames drawn since it last walked a unit, when they are STILL or more; else None."""
        still = demo.frames_drawn - self.moved
        return still if still >= self.STILL else None


def put_back(home, rotation):
    """The main character back where it stood (home: its pixel position), facing as it faced (rotation: its
    chr.GetRotation() then), and the game's camera as the game sets it: a walk's camera turns with the legs walked
    across the view, the further the slower the machine draws, and the shots after it would show another place from
    run to run."""
    app.SetCamera(*game.CAMERA)
    chr.SelectInstance(player.GetMainCharacterIndex())
    chr.SetPixelPosition(int(home[0]), int(home[1]))
    # The row reads 360 less the angle and sets it half a turn on.
    chr.SetRotation(180.0 - rotation)
    # The game's own stop tells the server where the figure stands: it held the last leg's end, where its drops fall.
    player.EndKeyWalkingImmediately()


def turned(a, b):
    """Degrees between two angles, either way round."""
    return abs((a - b + 180.0) % 360.0 - 180.0)


def put_back_off(home, rotation):
    """What still differs from put_back()'s place and view ("" once none does): the figure's place, its facing and the
    camera's distance, pitch and rotation as the game reads them."""
    main = player.GetMainCharacterIndex()
    x, y, z = chr.GetPixelPosition(main)
    chr.SelectInstance(main)
    facing = chr.GetRotation()
    distance, pitch, rotation_now, height = app.GetCamera()
    off = []
    if abs(x - home[0]) > 1.0 or abs(y - home[1]) > 1.0:
        off.append("the main character at %d %d, not %d %d" % (x, y, home[0], home[1]))
    if turned(facing, rotation) > 1.0:
        off.append("the main character facing %.1f, not %.1f" % (facing, rotation))
    if abs(distance - game.CAMERA[0]) > 1.0 or abs(pitch - game.CAMERA[1]) > 0.5 or \
            turned(rotation_now, game.CAMERA[2]) > 0.5:
        off.append("the camera at %.0f, pitch %.1f, rotation %.1f, not %.0f, %.1f, %.1f" %
                   ((distance, pitch, rotation_now) + game.CAMERA[:3]))
    return "; ".join(off)


class Step:
    """One feature: Begin sends what starts it; Check returns None while waiting, True when done, or a failure text
    (then the step fails at once)."""

    name = ""
    asks_server = True
    # Frames the step may draw from its start.
    limit = STEP_FRAMES
    # A step that saved its screenshot itself, at the moment that shows it.
    shot = False

    def __init__(self, tour):
        self.tour = tour
        self.stage = 0
        self.board = None
        self.board_frame = 0

    def ShowBoard(self, title, lines, x=20, y=20, width=300):
        """The step's outcome in a small window of the toolkit."""
        self.board_frame = self.tour.DrawnFrames()
        self.board = Board(title, x, y, width, len(lines))
        self.board.SetLines(lines)

    def End(self):
        if self.board:
            self.board.Hide()

    def Layout(self):
        """Lines for the layout beside the step's screenshot: where its board and texts are."""
        return self.board.Layout() if self.board else []

    def BoardDrawn(self):
        """Whether a frame drawn since the board showed is on the screen: a screenshot before it lacks the board."""
        return self.board is None or self.tour.DrawnFrames() > self.board_frame

    def Ready(self):
        """Whether the step may begin."""
        return True

    def Begin(self):
        pass

    def Check(self):
        return True

    def Next(self):
        """The next stage of a step that goes in stages; the stage's action runs once."""
        self.stage += 1


class SelectStep(Step):
    name = "select"
    asks_server = False

    def Begin(self):
        self.tour.create_window = CreateWindow()
        net.SetPhaseWindow(net.PHASE_WINDOW_CREATE, self.tour.create_window)
        net.SendCreateCharacterPacket(1, TOUR_CHARACTER, 0, 0, 4, 4, 4, 4)
        self.board_frame = self.tour.DrawnFrames()
        self.board = Board("Character select", 20, 20, 300, 3)

    def Check(self):
        slot1 = net.GetAccountCharacterSlotDataString(1, net.ACCOUNT_CHARACTER_SLOT_NAME)
        if self.stage == 0:
            if not called("create.OnCreateSuccess") or slot1 != TOUR_CHARACTER:
                return None
            self.board.SetLines(["created in slot 1: " + slot1])
            net.SendDestroyCharacterPacket(1, "1234567")
            self.Next()
            return None
        if not called("select.OnDeleteSuccess") or slot1:
            return None
        self.board.SetLines(["created in slot 1: " + TOUR_CHARACTER, "slot 1 deleted again",
                             "slot 0: " + net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)])
        return True

    def Layout(self):
        # The select window under the board.
        return self.tour.stream.window.Layout() + Step.Layout(self)

    def End(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_CREATE, self.tour.create_window)
        Step.End(self)


class WalkStep(Step):
    """Eight legs of walking by the arrow keys, one in each direction and back, the main character standing for a
    screenshot "NN_walk<leg>" after each leg: its shadow must lie at its feet again, and the trees the camera passes
    keep their leaves' colours (the layout beside each screenshot says where the feet are)."""
    name = "walk"
    # For each leg: the limit counts again after each leg's shot.
    limit = 2 * STEP_FRAMES
    # The key held and the ground it walks (units): a leg ends on the ground covered, not on the clock, which a busy
    # machine leaps ahead of the walk (a leg of seconds there stopped half way, and its shot showed another place).
    # The legs end about where they began.
    LEGS = tuple((key, 170.0) for key in (app.DIK_UP, app.DIK_RIGHT, app.DIK_DOWN, app.DIK_LEFT,
                                          app.DIK_DOWN, app.DIK_LEFT, app.DIK_UP, app.DIK_RIGHT))

    # On the leg walked across the view, shots "NN_stride<n>" a moment apart while walking: the figure's legs swing
    # between them (a walk cycle carries it 150 units; a quarter of it parts legs apart from legs together). Their
    # moments are the ground covered since the leg began, not its time: a busy machine may leap the clock ahead of the
    # walk. Each waits for a frame drawn since its moment came: the screen keeps the last one drawn, and two shots of
    # one frame tell nothing. The leg walks on until the three are taken, however long a busy machine takes to draw
    # the frames. Any leg fails only when the figure stops walking (Leg). A leg that stops before the stride shots
    # are all taken takes the rest where the figure stands, the key still held, each after a frame drawn since the
    # last, then fails: a figure told to walk that stands still shows whether its legs still swing (its animation
    # frozen stops it walking too, and every other shot shows it standing as it should).
    # While walking, each shot also waits for the main character to stand clear of the other figures on the screen
    # (clearview): the store's keeper sweeps before it as the camera swings round on this leg, and a shot with a figure
    # over it shows no stance. The leg walks on past the figure, but takes the shot anyway once it has walked
    # STRIDE_LATE units past its end: a shot of a hidden stance is counted out of view, never passed.
    STRIDE_LEG, STRIDE_FROM, STRIDE_APART, STRIDES, STRIDE_LATE = 1, 20.0, 25.0, 3, 100.0
    # Frames drawn after the walk until the game must read the figure and the camera as put back (the next frame
    # does); counted in frames, as a busy machine's clock leaps.
    PUT_BACK_FRAMES = 120

    def Begin(self):
        self.leg = 0
        self.strides = 0
        # When the next stride shot is due (units walked on the leg), and the frames drawn by then (None: not due yet).
        self.stride_at = self.STRIDE_FROM
        self.stride_drawn = None
        # Whether the main character stood clear on the layout of the last check (the frame drawn since may show it).
        self.was_clear = False
        self.walking = True
        # The failure of a leg that stopped, told once the stride shots are taken.
        self.stopped = None
        self.start = player.GetMainCharacterPosition()
        self.walk = Leg()
        # Where the steps after this one expect the main character: put back at the end.
        main = player.GetMainCharacterIndex()
        self.home = chr.GetPixelPosition(main)
        chr.SelectInstance(main)
        self.home_rotation = chr.GetRotation()
        # Where the last leg ended, once the figure was put back.
        self.ended = None
        player.SetSingleDIKKeyState(self.LEGS[0][0], True)

    def Check(self):
        if self.leg < len(self.LEGS):
            key, distance = self.LEGS[self.leg]
            striding = self.walking and self.leg == self.STRIDE_LEG and self.strides < self.STRIDES
            covered = self.walk.Covered() if self.walking else 0.0
            stopped = self.walk.Stopped() if self.walking else None
            if stopped is not None and self.stopped is None:
                strides = (", %d of its %d stride shots taken" % (self.strides, self.STRIDES)
                           if self.leg == self.STRIDE_LEG else "")
                self.stopped = ("leg %d of the walk stopped %d of its %d units along it%s, %d frames drawn since" %
                                (self.leg, covered, distance, strides, stopped))
                if self.leg <= self.STRIDE_LEG and self.strides < self.STRIDES:
                    self.stride_drawn = demo.frames_drawn
            if self.stopped is not None:
                if self.leg > self.STRIDE_LEG or self.strides == self.STRIDES:
                    return self.stopped
                if demo.frames_drawn > self.stride_drawn:
                    self.strides += 1
                    self.tour.SaveShot("stride%d" % self.strides)
                    self.tour.Progressed()
                    self.stride_drawn = demo.frames_drawn
                return None
            clear, self.was_clear = self.was_clear, clearview.main_clear(game.last_layout)
            clear = (clear and self.was_clear) or covered >= distance + self.STRIDE_LATE
            if striding and covered >= self.stride_at:
                # The screen shows the last frame drawn: the shot waits for one drawn after its moment.
                if self.stride_drawn is None:
                    self.stride_drawn = demo.frames_drawn
                elif demo.frames_drawn > self.stride_drawn and clear:
                    self.strides += 1
                    self.tour.SaveShot("stride%d" % self.strides)
                    self.tour.Progressed()
                    self.stride_at = covered + self.STRIDE_APART
                    self.stride_drawn = None
            elif self.walking and covered >= distance and (self.leg != self.STRIDE_LEG or self.strides == self.STRIDES):
                player.SetSingleDIKKeyState(key, False)
                self.walking = False
                self.since = app.GetTime()
                self.drawn = demo.frames_drawn
            # The screenshot waits for the game window to have found the characters (it looks now and then): its
            # layout says where the feet are.
            elif (not self.walking and self.tour.Settled(self.since, self.drawn) and
                  any(" main " in line for line in game.last_layout)):
                x, y, z = player.GetMainCharacterPosition()
                say("tour: walk: leg %d at %d %d %d, the ground at %d" % (self.leg, x, y, z, background.GetHeight(x, y)))
                self.leg += 1
                self.tour.SaveShot("%s%d" % (self.name, self.leg))
                self.tour.Progressed()
                if self.leg < len(self.LEGS):
                    player.SetSingleDIKKeyState(self.LEGS[self.leg][0], True)
                    self.walking = True
                    self.walk = Leg()
            return None
        # The legs walked: the figure and the camera put back, so the steps after it (and this step's own shot) show
        # one place whatever the legs did. Each waits for the game to read them as put back.
        if self.ended is None:
            x, y, z = player.GetMainCharacterPosition()
            if (x, y) == self.start[:2]:
                return "the main character did not move"
            self.ended = (x, y)
            put_back(self.home, self.home_rotation)
            self.put_drawn = demo.frames_drawn
            return None
        off = put_back_off(self.home, self.home_rotation)
        if off and demo.frames_drawn - self.put_drawn > self.PUT_BACK_FRAMES:
            return "not put back after the walk, %d frames drawn since: %s" % (self.PUT_BACK_FRAMES, off)
        if off:
            return None
        say("tour: walk: put back at %d %d, the camera at %.0f %.1f %.1f" % (self.home[:2] + app.GetCamera()[:3]))
        self.ShowBoard("Walk", lines=["%d legs from %d %d" % ((len(self.LEGS),) + self.start[:2]),
                                      "ended at %d %d, put back" % self.ended])
        return True

    def End(self):
        for key, seconds in self.LEGS:
            player.SetSingleDIKKeyState(key, False)
        Step.End(self)


class ShopStep(Step):
    name = "shop"

    def Check(self):
        if self.stage == 0:
            if not called("game.StartShop") or shop.GetItemID(0) != POTION:
                return None
            self.board_frame = self.tour.DrawnFrames()
            self.board = Board("General Store", 20, 20, 300, 4)
            self.ShowItems()
            self.gold = player.GetElk()
            net.SendShopBuyPacket(0)
            self.Next()
        elif self.stage == 1:
            if player.GetItemIndex(5) != POTION:
                return None
            net.SendShopSellPacket(5)
            self.Next()
        elif self.stage == 2:
            if player.GetItemIndex(5) != 0:
                return None
            self.ShowItems("bought and sold: " + item_name(POTION))
            self.Next()
            return True
        return None

    def ShowItems(self, status=""):
        lines = ["%d. %s  %d gold" % (cell + 1, item_name(shop.GetItemID(cell)), shop.GetItemPrice(cell))
                 for cell in range(2)]
        lines.append("gold: %d" % player.GetElk())
        self.board.SetLines(lines + [status])

    def End(self):
        net.SendShopEndPacket()
        Step.End(self)


class ExchangeStep(Step):
    name = "exchange"

    def Check(self):
        if self.stage == 0:
            if not called("game.StartExchange") or exchange.GetItemVnumFromTarget(0) != SWORD or \
                    player.GetItemIndex(3) != POTION:
                return None
            net.SendExchangeItemAddPacket(INVENTORY, 3, 0)
            net.SendExchangeElkAddPacket(100)
            self.Next()
        elif self.stage == 1:
            if exchange.GetItemVnumFromSelf(0) != POTION or exchange.GetElkFromSelf() != 100:
                return None
            net.SendExchangeAcceptPacket()
            self.Next()
        elif self.stage == 2:
            if not exchange.GetAcceptFromSelf() or not exchange.GetAcceptFromTarget():
                return None
            self.ShowBoard("Trade with " + exchange.GetNameFromTarget(), width=320, lines=[
                "you give: %s, %d gold" % (item_name(exchange.GetItemVnumFromSelf(0)), exchange.GetElkFromSelf()),
                "you get: %s, %d gold" % (item_name(exchange.GetItemVnumFromTarget(0)), exchange.GetElkFromTarget()),
                "both sides accepted"])
            return True
        return None

    def End(self):
        net.SendExchangeExitPacket()
        Step.End(self)


class PartyStep(Step):
    name = "party"

    def Check(self):
        if self.stage == 0:
            if not self.tour.invitation:
                return None
            net.SendPartyInviteAnswerPacket(self.tour.invitation[0], 1)
            self.Next()
        elif self.stage == 1:
            if not called("game.UpdatePartyMemberInfo") or not player.IsPartyMember(PLAYER_VID):
                return None
            self.ShowBoard("Party", width=260,
                           lines=["leader: " + self.tour.invitation[1], "member: Wanderer joined"])
            return True
        return None

    def Layout(self):
        # "party <vid> <r> <g> <b>": a member and the colour its name takes.
        colour = dict(game.NAMED_COLORS)["NAMECOLOR_PARTY"]
        return Step.Layout(self) + ["party %d %d %d %d\n" % ((vid,) + colour) for vid in (MAIN_VID, PLAYER_VID)
                                    if player.IsPartyMember(vid)]

    def End(self):
        net.SendPartyExitPacket()
        Step.End(self)


class GuildStep(Step):
    """The guild's information and members, a grade change, and its mark: uploaded to the mark server (the tour's
    third port), which gives the guild the mark the download brings back."""
    name = "guild"

    def Check(self):
        if self.stage == 0:
            if guild.GetGuildName() != "Guild" or guild.GetMemberCount() != 2 or not player.GetGuildID():
                return None
            net.SendGuildChangeMemberGradePacket(FRIEND_PID, 3)
            if self.tour.mark_port:
                write_mark(MARK_FILE)
                net.SetMarkServer(demo.SERVER_ADDRESS, self.tour.mark_port)
                net.UploadMark(MARK_FILE)
            self.Next()
        elif self.stage == 1:
            members = [guild.GetMemberData(i) for i in range(guild.GetMemberCount())]
            if not any(m[0] == FRIEND_PID and m[2] == 3 for m in members if m):
                return None
            if self.tour.mark_port and guild.GuildIDToMarkID(GUILD_ID) < 0:
                return None
            # The label over the main character names the guild as the server named it.
            label = guild.GetGuildName(GUILD_ID)
            if label != guild.GetGuildName():
                return "the guild's label reads %s, not %s" % (label, guild.GetGuildName())
            summary = "level %d, %d members, labelled %s" % (guild.GetGuildLevel(), guild.GetMemberCount(), label)
            lines = [summary] + ["%s, grade %d" % (m[1], m[2]) for m in members if m]
            if self.tour.mark_port:
                lines.append("mark uploaded; the mark server gives mark %d" % guild.GuildIDToMarkID(GUILD_ID))
            self.ShowBoard("Guild: " + guild.GetGuildName(), lines=lines)
            return True
        return None


class QuestStep(Step):
    name = "quest"

    def Check(self):
        dialogue = self.tour.dialogue
        if self.stage == 0:
            if not dialogue or len(dialogue.answers) < 2 or quest_count() < 1:
                return None
            choices = ", ".join(text for text, answer in dialogue.answers)
            # Clear of the dialogue's panel and the characters' names.
            self.ShowBoard("Quest: " + quest.GetQuestData(0)[0], x=420, y=480, width=360,
                           lines=["choices: " + choices, "answered: " + dialogue.answers[0][0]])
            event.SelectAnswer(dialogue.index, dialogue.answers[0][1])
            self.first = dialogue
            self.Next()
        elif self.stage == 1:
            if dialogue is self.first or not dialogue or not dialogue.done:
                return None
            return True
        return None

    def Layout(self):
        return Step.Layout(self) + (self.tour.dialogue.Layout() if self.tour.dialogue else [])

    def End(self):
        if self.tour.dialogue:
            self.tour.dialogue.Close()
        self.tour.dialogue = None
        Step.End(self)


def quest_count():
    return quest.GetQuestCount()


class SafeboxStep(Step):
    name = "safebox"

    def Check(self):
        if self.stage == 0:
            if not called("game.OpenSafeboxWindow") or not called("game.OpenMallWindow") or \
                    safebox.GetItemID(0) != SWORD or safebox.GetMallItemID(0) != MALL_POTION or \
                    player.GetItemIndex(6) != POTION:
                return None
            net.SendSafeboxCheckinPacket(6, 1)
            self.Next()
        elif self.stage == 1:
            if safebox.GetItemID(1) != POTION or player.GetItemIndex(6) != 0:
                return None
            net.SendSafeboxCheckoutPacket(0, 7)
            net.SendMallCheckoutPacket(0, 8)
            self.Next()
        elif self.stage == 2:
            if player.GetItemIndex(7) != SWORD or player.GetItemIndex(8) != MALL_POTION or safebox.GetItemID(0):
                return None
            stored = "safe box: %s, %d gold" % (item_name(safebox.GetItemID(1)), safebox.GetMoney())
            self.ShowBoard("Safe box and mall", width=320,
                           lines=[stored, "taken out: " + item_name(player.GetItemIndex(7)),
                                  "from the mall: " + item_name(player.GetItemIndex(8))])
            return True
        return None


class MessengerStep(Step):
    name = "messenger"

    def Begin(self):
        self.events = []
        messenger.SetMessengerHandler(self)

    def OnLogin(self, *args):
        self.events.append("login %s" % (args[-1],))

    def OnLogout(self, *args):
        self.events.append("logout %s" % (args[-1],))

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return lambda *args: self.events.append(name)

    def Check(self):
        if self.stage == 0:
            if not messenger.IsFriendByName("Hermit") or not called("game.OnRecvWhisper"):
                return None
            net.SendMessengerAddByNamePacket("Pilgrim")
            net.SendWhisperPacket("Hermit", "And to you")
            self.Next()
        elif self.stage == 1:
            if not messenger.IsFriendByName("Pilgrim"):
                return None
            self.ShowBoard("Friends", lines=["Wanderer, Hermit, Pilgrim", "whisper from Hermit: Safe travels!",
                                             ", ".join(self.events[:4])])
            return True
        return None

    def End(self):
        messenger.SetMessengerHandler(None)
        Step.End(self)


class PointsStep(Step):
    name = "points"

    def Check(self):
        if player.GetElk() != 2500 or not called("game.BINARY_NEW_AddAffect"):
            return None
        self.ShowBoard("Points and affects", lines=["gold: %d" % player.GetElk(), "an affect for 60 s"])
        return True


class DamageStep(Step):
    """The monster made the target, then a hit on it: the target's digits rise over it, one effect a digit. The
    screenshot is taken while they show: after a frame drawn once they have risen a little (a late frame is not
    drawn, and the screen keeps the last one that was)."""
    name = "damage"
    DAMAGE = 1234
    # Seconds after the digits appear from which a drawn frame shows them risen clear of the target's name, and by
    # which the shot is taken whatever was drawn since they appeared (a busy machine may draw none for a second: the
    # screen then still shows the frame before them).
    RISEN_SECONDS, LAST_SECONDS = 0.7, 1.3

    def Begin(self):
        self.before = effect_instances()

    def Check(self):
        digits = effect_instances() - self.before
        window = self.tour.stream.window
        if self.stage == 0:
            if digits < len(str(self.DAMAGE)):
                return None
            self.ShowBoard("Damage", y=480, lines=["%d dealt to the Wild Dog" % self.DAMAGE,
                                                   "%d digit effects over it" % digits])
            self.shown_at = app.GetTime()
            self.drawn = self.appeared = window.drawn
            self.Next()
            return None
        since = app.GetTime() - self.shown_at
        if window.drawn != self.appeared and (window.drawn != self.drawn and since >= self.RISEN_SECONDS or
                                              since >= self.LAST_SECONDS):
            self.tour.SaveShot(self.name)
            self.shot = True
            return True
        self.drawn = window.drawn
        return None

    def Layout(self):
        # "damage <vid> <number>": whose digits, and what they say.
        return Step.Layout(self) + ["damage %d %d\n" % (MONSTER_VID, self.DAMAGE)]


class EffectStep(Step):
    name = "effect"

    def Begin(self):
        # The demo's pick-up sparks (game.py registers them), over the monster.
        chr.SelectInstance(MONSTER_VID)
        self.before = effect_instances()
        self.index = effect.CreateEffect(game.PICKUP_EFFECT)

    def Check(self):
        after = effect_instances()
        if after <= self.before:
            return "no effect instance over the target (effect.CreateEffect)"
        self.ShowBoard("Effect", y=480, lines=["%s over the Wild Dog" % os.path.basename(game.PICKUP_EFFECT),
                                               "effect instances: %d, then %d" % (self.before, after)])
        return True

    def End(self):
        # Gone before the next step counts the bolt's effects.
        effect.DeleteEffect(self.index)
        Step.End(self)


def effect_instances():
    # "Effect: Inst - ED <data>, EI <instances> Pool - ..."
    info = app.GetInfo(app.INFO_EFFECT)
    try:
        return int(info.split("EI ")[1].split(" ")[0])
    except (IndexError, ValueError):
        return 0


class SkillStep(Step):
    """The skill table and a level from the server; a bolt from the monster that flies to the main character and hits
    it. The bolt carries BOLT_EFFECTS effects while it flies (the screenshot is taken then) and bursts into one
    (tour/bolt.msf) where it hits: the client's effect count drops by one less than it rose. Where it flew out of range
    instead, the count drops back whole. The step ends when the bolt's effects are all gone: its light lasts as long as
    its flight, and the next step's screenshot shows neither it nor its burst."""
    name = "skill"
    BOLT_EFFECTS = 2

    def Ready(self):
        # The earlier steps' effects gone first, so that the count tells the bolt's own; a few seconds at most.
        if not hasattr(self, "asked_at"):
            self.asked_at = app.GetTime()
        return effect_instances() == 0 or app.GetTime() - self.asked_at > 3.0

    def Begin(self):
        effect.RegisterIndexedFlyData(effect.FLY_EXP, effect.INDEX_FLY_TYPE_NORMAL, FLY_FILE)
        # The slots first: the levels come for the skills in them.
        player.SetSkill(SKILL_SLOT, SKILL)
        player.SetSkill(TARGET_SKILL_SLOT, TARGET_SKILL)
        self.before = effect_instances()

    def Check(self):
        count = effect_instances()
        if self.stage == 0:
            if player.GetSkillLevel(SKILL_SLOT) != 5 or count < self.before + self.BOLT_EFFECTS:
                return None
            self.level = "%s: level %d" % (skill.GetSkillName(SKILL), player.GetSkillLevel(SKILL_SLOT))
            self.ShowBoard("Skills", lines=[self.level, "a bolt flies from the monster", ""])
            self.flying = count
            self.shown_at = app.GetTime()
            self.Next()
        elif self.stage == 1 and count >= self.flying:
            # A few frames into its flight: the board drawn, the bolt on its way.
            if app.GetTime() - self.shown_at >= FLIGHT_SHOT_SECONDS and self.BoardDrawn():
                self.tour.SaveShot(self.name)
                self.shot = True
                self.Next()
        elif self.stage < 3 and count < self.flying:
            if not self.shot:
                return "the bolt hit before its screenshot"
            if count != self.flying - self.BOLT_EFFECTS + 1:
                return "the bolt ended without its hit (effect instances %d, then %d)" % (self.flying, count)
            self.board.SetLines([self.level, "the bolt flew from the monster", "and hit"])
            self.Next()
        elif self.stage == 3 and count <= self.before:
            # The burst it carries may end on its own first: the flight moves by the game clock's fixed steps, and a
            # busy machine's skipped frames move the effects' clock on past them.
            return True
        return None


class SkillUseStep(Step):
    """The second skill on the monster, as a click on its slot: the main character plays the skill's motion, the
    client sends the use (the server records it) and the cool time starts."""
    name = "skilluse"

    def Begin(self):
        self.tour.refusal = None

    def Check(self):
        if self.stage == 0:
            if player.GetStatus(player.SP) < 200 or player.GetSkillLevel(TARGET_SKILL_SLOT) != 5:
                return None
            player.SetTarget(MONSTER_VID)
            player.ClickSkillSlot(TARGET_SKILL_SLOT)
            self.Next()
            return None
        if self.tour.refusal:
            return "the client refused the skill: " + self.tour.refusal
        if not player.IsSkillCoolTime(TARGET_SKILL_SLOT):
            return None
        self.ShowBoard("Skill use", y=480, lines=[
            "%s on the Wild Dog" % skill.GetSkillName(TARGET_SKILL),
            "cool time: %d s" % player.GetSkillCoolTime(TARGET_SKILL_SLOT)[0]])
        return True


class FishingStep(Step):
    """The server puts a rod in the main character's hands; the fishing skill casts towards the lake (the race's fishing
    motions, registered here), a fish bites, a second use reels it in and the server ends the fishing."""
    name = "fishing"
    CAST_DRAWN = 30
    # The fishing motions of the player race's folder (data/demo/races.txt): mode, motion, script.
    MOTIONS = ((chr.MOTION_WAIT, "wait.tsa"), (chr.MOTION_WALK, "walk.tsa"), (chr.MOTION_RUN, "run.tsa"),
               (chr.MOTION_FISHING_THROW, "fishing_throw.tsa"), (chr.MOTION_FISHING_WAIT, "wait.tsa"),
               (chr.MOTION_FISHING_STOP, "wait.tsa"), (chr.MOTION_FISHING_REACT, "fishing_react.tsa"),
               (chr.MOTION_FISHING_CATCH, "fishing_react.tsa"), (chr.MOTION_FISHING_FAIL, "wait.tsa"))

    def Begin(self):
        chrmgr.SelectRace(0)
        chrmgr.SetPathName("")
        chrmgr.RegisterMotionMode(chr.MOTION_MODE_FISHING)
        for motion, script in self.MOTIONS:
            chrmgr.RegisterMotionData(chr.MOTION_MODE_FISHING, motion, PLAYER_RACE_FOLDER + script)
        player.SetSkill(FISHING_SLOT, player.SKILL_INDEX_FISHING)
        self.tour.refusal = None
        self.since = app.GetTime()
        self.calls = len(demobase.phase_calls)

    def Check(self):
        if self.tour.refusal:
            if self.tour.refusal != "EQUIP_FISHING_ROD" or self.stage > 1:
                return "the client refused to fish: " + self.tour.refusal
            # The rod not come yet: cast again.
            self.tour.refusal = None
        if called("game.OnFishingWrongPlace"):
            return "no water in reach"
        if self.stage == 0:
            if app.GetTime() - self.since < 0.2:
                return None
            self.since = app.GetTime()
            self.cast_drawn = demo.frames_drawn
            player.ClickSkillSlot(FISHING_SLOT)
            self.Next()
        elif self.stage == 1:
            if not self.Catches():
                # Cast again until the client could (the rod in hand, a motion it may cast from), but only once a cast
                # had CAST_DRAWN frames for its answer: a busy machine's clock leaps past half a second in one frame,
                # and a second cast the server has not yet answered is taken for reeling in.
                if app.GetTime() - self.since >= 0.5 and demo.frames_drawn - self.cast_drawn >= self.CAST_DRAWN:
                    self.since = app.GetTime()
                    self.cast_drawn = demo.frames_drawn
                    player.ClickSkillSlot(FISHING_SLOT)
                return None
            self.ShowBoard("Fishing", y=480, lines=["the line is cast: a bite", ""])
            self.bite_at = app.GetTime()
            self.Next()
        elif self.stage == 2 and app.GetTime() - self.bite_at >= SETTLE_SECONDS and self.BoardDrawn():
            self.tour.SaveShot(self.name)
            self.shot = True
            player.ClickSkillSlot(FISHING_SLOT)
            self.Next()
        elif self.stage == 3 and self.Catches() >= 2:
            self.board.SetLines(["the line is cast: a bite", "reeled in: " + item_name(POTION)])
            return True
        return None

    def Catches(self):
        """What the line brought, as the server told it: once at the bite, once reeled in."""
        return len([call for call in demobase.phase_calls[self.calls:]
                    if call in ("game.OnFishingNotify", "game.OnFishingSuccess")])


class TextTailStep(Step):
    name = "texttail"

    def Check(self):
        # The chat line goes once the step has begun on the server.
        if self.stage == 0:
            net.SendChatPacket(CHAT_LINE, 0)
            self.Next()
        return True if textTail.IsChat(MAIN_VID) else None


class SoundStep(Step):
    """An effect sound, one where the monster stands, and music, through the sound runtime; the run's log stays free
    of errors."""
    name = "sound"

    def Begin(self):
        snd.PlaySound(SOUND_FILE)
        x, y, z = player.GetMainCharacterPosition()
        snd.PlaySound3D(x + 350.0, y + 250.0, z, SOUND_FILE)
        snd.FadeInMusic(MUSIC_FILE)

    def Check(self):
        return True

    def End(self):
        snd.FadeOutMusic(MUSIC_FILE)


class WarpStep(Step):
    """The loading phase again, and the game at the second place, by the water. There the main character walks a leg
    up the shore, away from the water, and stands for a walk screenshot "NN_walk_lake": the map entered second draws
    the shadows as the first did (the water next to the feet would pass for a shadow). The game's low camera sees the
    shore over the bank in front of it, which hides the shadow, and from its distance through the swaying crowns of
    the trees on the shore: that screenshot looks down from higher and closer. Then the main character is put back by
    the water."""
    name = "warp"
    LAKE_CAMERA = (900.0, 30.0) + game.CAMERA[2:]
    # The key held and the ground it walks (units): the leg ends on the ground covered, not on the clock, which a busy
    # machine leaps ahead of the walk (a leg of seconds there ended where it began, and the terrain the shore's walk
    # loads stayed unloaded). It fails only when the figure stops walking (Leg).
    LEG = (app.DIK_DOWN, 250.0)

    def Begin(self):
        # The loading window takes the server's main character record, as after the character select.
        self.tour.stream.SetLoadingPhase()
        self.home = None

    def Check(self):
        if self.stage == 0:
            if not self.tour.InGame():
                return None
            x, y, z = player.GetMainCharacterPosition()
            if abs(x - WARP_X) > 50 or abs(y - WARP_Y) > 50:
                return None
            self.ShowBoard("Warp", lines=["arrived at %d %d" % (x, y)])
            main = player.GetMainCharacterIndex()
            self.home = chr.GetPixelPosition(main)
            chr.SelectInstance(main)
            self.home_rotation = chr.GetRotation()
            app.SetCamera(*self.LAKE_CAMERA)
            player.SetSingleDIKKeyState(self.LEG[0], True)
            self.walk = Leg()
            self.Next()
        elif self.stage == 1 and self.walk.Covered() < self.LEG[1]:
            stopped = self.walk.Stopped()
            if stopped is not None:
                return "the leg up the shore stopped %d units along it, %d frames drawn since" % (self.walk.walked,
                                                                                                 stopped)
        elif self.stage == 1:
            player.SetSingleDIKKeyState(self.LEG[0], False)
            self.since = app.GetTime()
            self.drawn = demo.frames_drawn
            self.Next()
        # The new game window's layout says where the feet are.
        elif (self.stage == 2 and self.tour.Settled(self.since, self.drawn) and
              any(" main " in line for line in game.last_layout)):
            x, y, z = player.GetMainCharacterPosition()
            say("tour: warp: walked to %d %d %d, the ground at %d" % (x, y, z, background.GetHeight(x, y)))
            self.tour.SaveShot("walk_lake")
            self.PutBack()
            return True
        return None

    def PutBack(self):
        player.SetSingleDIKKeyState(self.LEG[0], False)
        if self.home:
            put_back(self.home, self.home_rotation)
            self.home = None
        else:
            app.SetCamera(*game.CAMERA)

    def End(self):
        self.PutBack()
        Step.End(self)


class MinimapStep(Step):
    """The minimap and the map's atlas with the server's NPC marks and a way point of the script's."""
    name = "minimap"

    def Begin(self):
        miniMap.LoadAtlas()
        miniMap.ShowAtlas()
        x, y, z = player.GetMainCharacterPosition()
        miniMap.AddWayPoint(1, x + 600.0, y, "Gate")
        self.tour.atlas = True

    def Check(self):
        present, width, height = miniMap.GetAtlasSize()
        if not miniMap.isShow() or not miniMap.IsAtlas() or not present:
            return "no minimap or no atlas (%d %d %d)" % (miniMap.isShow(), miniMap.IsAtlas(), present)
        self.ShowBoard("Atlas", x=ATLAS_X + width + 10, y=ATLAS_Y,
                       lines=["%d x %d" % (width, height), "marks: General Store, Gate"])
        self.size = (width, height)
        return True

    def Layout(self):
        return Step.Layout(self) + ["atlas %d %d %d %d\n" % ((ATLAS_X, ATLAS_Y) + self.size)]

    def End(self):
        miniMap.RemoveWayPoint(1)
        miniMap.HideAtlas()
        self.tour.atlas = False
        Step.End(self)


STEPS = [SelectStep, WalkStep, ShopStep, ExchangeStep, PartyStep, GuildStep, QuestStep, SafeboxStep, MessengerStep,
         PointsStep, DamageStep, EffectStep, SkillStep, SkillUseStep, TextTailStep, SoundStep, WarpStep, FishingStep, MinimapStep]


class TourPlayer(demo.ScriptedPlayer):
    """The demo's scripted login, then the tour's steps."""

    def __init__(self, stream, login, account_port, game_port, mark_port):
        demo.ScriptedPlayer.__init__(self, stream, login, account_port, game_port)
        self.mark_port = mark_port
        self.steps = [step_class(self) for step_class in STEPS]
        self.current = None
        self.number = 0
        self.dialogue = None
        self.invitation = None
        self.refusal = None
        self.atlas = False
        self.passed = []

    def Connect(self):
        self.login.FillIn(ACCOUNT, PASSWORD)
        if not self.login_shot:
            self.login_frame = self.DrawnFrames()
            self.Next(self.ShootLogin, "the login screen filled in")
            return
        self.stream.PrepareSelect()
        net.SetLoginInfo(ACCOUNT, PASSWORD)
        net.ConnectToAccountServer(demo.SERVER_ADDRESS, self.game_port, demo.SERVER_ADDRESS, self.account_port)
        self.Next(self.PickSlot, "logging in as " + ACCOUNT)

    login_shot = False

    def ShootLogin(self):
        """The login screen's screenshot, "00_login", once it has been drawn filled in; then the login."""
        if self.DrawnFrames() <= self.login_frame or self.Waited() < 0.3:
            return
        self.SaveShot("login", self.login.Layout())
        self.login_shot = True
        self.Connect()

    def PickSlot(self):
        if self.stream.phase != "select" or self.Waited() < 0.3:
            return
        # The select phase's own step first.
        self.Next(self.RunSteps, "in the character select")

    def StartStep(self):
        step = self.steps[self.number]
        self.current = step
        self.step_since_drawn = demo.frames_drawn
        self.settled_at = None
        say("tour: step %s begins" % step.name)
        # Ready before the server's records come: the flying data, the handlers.
        step.Begin()
        if step.asks_server:
            net.SendChatPacket("/tour " + step.name, 0)

    def RunSteps(self):
        if self.current is None:
            if self.number >= len(self.steps):
                net.SendChatPacket("/tour end", 0)
                say("tour: %d steps passed" % len(self.passed))
                self.Next(self.Leave, "tour over")
                return
            # The game's steps wait for the game.
            if self.steps[self.number].name != "select" and not self.InGame():
                if self.stream.phase == "select" and not self.picked:
                    self.picked = True
                    net.SendSelectCharacterPacket(0)
                    self.stream.SetLoadingPhase()
                return
            if not self.steps[self.number].Ready():
                return
            self.StartStep()
        step = self.current
        # The step limit counts from the step's own start, or from its last progress (Progressed), not the visit's.
        self.since_drawn = demo.frames_drawn
        if self.settled_at is None:
            result = step.Check()
            if result is None:
                if demo.frames_drawn - self.step_since_drawn > step.limit:
                    self.FailStep("no outcome within %d frames (stage %d)" % (step.limit, step.stage))
                return
            if result is not True:
                self.FailStep(result)
                return
            self.settled_at = app.GetTime()
            self.settled_drawn = demo.frames_drawn
            return
        # A step that took its own screenshot has nothing more to show.
        if not step.shot:
            if not self.Settled(self.settled_at, self.settled_drawn) or not step.BoardDrawn():
                return
            self.SaveShot(step.name)
        if hasattr(step, "End"):
            step.End()
        say("tour: step %s passed" % step.name)
        self.passed.append(step.name)
        self.current = None
        self.number += 1

    picked = False

    def Progressed(self):
        """The current step moved on (a leg walked, a shot taken): its limit counts again from now. A busy machine
        draws a long step slowly, and one that moves on has not hung."""
        self.step_since_drawn = demo.frames_drawn

    def DrawnFrames(self):
        return demo.frames_drawn

    def Settled(self, since, drawn):
        """Whether the scene had its time since then, and frames were drawn since the count was drawn."""
        return app.GetTime() - since >= SETTLE_SECONDS and demo.frames_drawn - drawn >= demo.SETTLE_FRAMES

    def InGame(self):
        if self.stream.phase != "game" or not self.stream.window.IsShowingGame():
            return False
        if not player.GetMainCharacterIndex():
            return False
        x, y, z = player.GetMainCharacterPosition()
        return x != 0.0 or y != 0.0

    def SaveShot(self, name, layout=None):
        # Where things are on it, for the tour's check: the characters as the game window found them, then the step's.
        if layout is None:
            layout = game.last_layout + (self.current.Layout() if self.current else [])
        target = demobase.save_screenshot_as("%02d_%s" % (self.number, name), layout)
        if not target:
            dbg.TraceError("tour: step %s: the screenshot failed" % name)
            return
        say("screenshot " + target)

    def FailStep(self, why):
        dbg.TraceError("tour: step %s FAILED: %s" % (self.current.name, why))
        self.SaveShot(self.current.name + "_failed")
        self.failed = True
        self.done = True

    def Leave(self):
        if self.Waited() < 0.5:
            return
        self.done = True


def main():
    account_port, game_port, mark_port = ports()
    app.Create(app.GetLocaleName(), demobase.SCREEN_WIDTH, demobase.SCREEN_HEIGHT, 1)
    import wndMgr
    wndMgr.SetScreenSize(demobase.SCREEN_WIDTH, demobase.SCREEN_HEIGHT)
    if not app.LoadLocaleData(app.GetLocalePath()):
        say("locale data not loaded")
    import intrologin
    login = intrologin.LoginWindow()
    stream = TourStream(login, None)
    net.SetHandler(stream)
    net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, login)
    net.SetAccountConnectorHandler(login)
    tour = TourPlayer(stream, login, account_port, game_port, mark_port)
    stream.tour = tour
    runner = demo.Demo(tour)
    app.SetMouseHandler(runner)
    say("tour started")
    app.Loop()
    say("%d frames" % runner.frames)
    net.SetHandler(None)
    net.SetAccountConnectorHandler(None)
    stream.window = stream.login = stream.tour = None
    tour.steps = []
    del login
