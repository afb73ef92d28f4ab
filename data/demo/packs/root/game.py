"""The game window: the world with its characters and items, their text tails, the chat board and the minimap."""
import app
import chat
import chr
import chrmgr
import effect
import grp
import grpImage
import item
import miniMap
import net
import player
import snd
import textTail
import time

import demobase
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH

CHAT_LINES = 6
CHAT_STEP = 18
MINIMAP_X = SCREEN_WIDTH - 140
MINIMAP_Y = 12
MUSIC = "bgm/field.wav"
STEP_SOUND = "sound/demo/step.wav"
PICKUP_SOUND = "sound/demo/pickup.wav"
CHAT_SOUND = "sound/demo/chat.wav"
STEP_SECONDS = 0.4
PICKUP_EFFECT = "d:/quor work/effect/demo/pickup.tse"
# A hit: one digit of its damage (the client puts the digits 30 units apart across the view, so the digit's picture
# is narrower than that) and a ring.
HIT_EFFECT = "d:/quor work/effect/demo/hit.tse"
# What the ground shows where an item falls.
DROP_EFFECT = "d:/quor work/effect/etc/dropitem/dropitem.tse"
# The pictures of the damage's digits, which the client puts on the hit's effect: loaded with the game window, so that
# a hit does not wait for them and its digits do not lose the time.
DIGIT_PICTURES = ["d:/quor work/effect/affect/damagevalue/%s%d.dds" % (prefix, digit)
                  for prefix in ("damage_", "target_") for digit in range(10)]
# The effects the game shows, each drawn once under the loading picture.
GAME_EFFECTS = (HIT_EFFECT, PICKUP_EFFECT, DROP_EFFECT)
# The loading picture stays over the game window until the world the server sends at the start has been drawn: the
# frame clock keeps up for COVER_ON_TIME updates in a row once the main character is in, or COVER_SECONDS pass.
# Under it the graphics driver prepares the draws of the characters, their shadows and the game's effects, which the
# loading screen could not draw before the server sent them.
COVER_ON_TIME = 30
COVER_SECONDS = 3.0
# The name colours of monsters (0), shopkeepers and other NPCs (1) and players (2, and 3 to 5 by empire): names
# over the characters and their marks on the minimap take them.
NAME_COLORS = ((0, (255, 120, 90)), (1, (170, 240, 130)), (2, (255, 236, 180)), (3, (255, 236, 180)),
               (4, (255, 236, 180)), (5, (255, 236, 180)))
# The named slots the client picks for other cases: the party's members, a PK mark, an enemy player, a warp or a
# way point; a slot left out draws its names black.
NAMED_COLORS = (("NAMECOLOR_MOB", (255, 120, 90)), ("NAMECOLOR_NPC", (170, 240, 130)),
                ("NAMECOLOR_PC", (255, 236, 180)), ("NAMECOLOR_EMPIRE_MOB", (255, 120, 90)),
                ("NAMECOLOR_EMPIRE_NPC", (170, 240, 130)), ("NAMECOLOR_FUNC", (255, 210, 80)),
                ("NAMECOLOR_PK", (255, 60, 60)), ("NAMECOLOR_PVP", (255, 90, 200)), ("NAMECOLOR_PARTY", (120, 220, 255)),
                ("NAMECOLOR_WARP", (200, 160, 255)), ("NAMECOLOR_WAYPOINT", (255, 255, 150)),
                ("NAMECOLOR_EXTRA", (255, 255, 255)))
# A camera low enough to see the sky over the hills behind the characters.
CAMERA = (1800.0, 10.0, 0.0, 120.0)
# The bone of the player races' models that what the right hand holds hangs on (data/demo/races/walker.txt).
HAND_BONE = "hand_r"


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
        self.layout_frames = 0
        self.layout_vids = []
        # The frame-skip counter of the game phase once the game shows: frames updated, and of them drawn (a late
        # frame is not drawn).
        self.updated = 0
        self.drawn = 0
        # The wall time from one drawn frame of the shown game to the next, in seconds: skipped frames and the
        # updates that catch up after them fall inside the drawn frame's time.
        self.frame_times = []
        self.last_drawn = None
        self.cover = None
        self.cover_since = 0.0
        self.cover_on_time = 0
        self.cover_drawn = False
        self.cover_effects = []
        self.digit_pictures = []
        # The right button held: the camera is being dragged.
        self.camera_dragged = False

    def Open(self):
        net.SetPhaseWindow(net.PHASE_WINDOW_GAME, self)
        player.SetGameWindow(self)
        self.SetUpView()
        self.SetUpEffects()
        self.digit_pictures = [grpImage.Generate(name) for name in DIGIT_PICTURES]
        self.StartSounds()
        self.Show()
        self.cover = demobase.loading_picture(ui)
        self.cover_since = app.GetTime()
        net.SendEnterGamePacket()

    def IsShowingGame(self):
        """Whether the loading picture is gone: what the player does from here is seen."""
        return self.cover is None

    def ReportFrames(self):
        # A game never shown (left under its loading picture) has no frames to tell of.
        if not self.updated:
            return
        demobase.say(
            "game phase: %d frames, %d drawn, %d skipped; %s"
            % (self.updated, self.drawn, self.updated - self.drawn, frame_time_summary(self.frame_times))
        )

    def Close(self):
        self.ReportFrames()
        # The player keeps calling the window it has until the next game window replaces it.
        net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, self)
        self.LiftCover()
        self.Hide()
        for picture in self.digit_pictures:
            grpImage.Delete(picture)
        self.digit_pictures = []
        miniMap.Destroy()
        chat.Close()

    def OnUpdate(self):
        if self.cover:
            self.UpdateCover()
        if not self.cover:
            self.updated += 1
        app.UpdateGame()
        x, y, z = player.GetMainCharacterPosition()
        miniMap.Update(x, y)
        self.UpdateTextTails()
        self.UpdateSounds((x, y))
        self.UpdateLayout()
        chat.Update(self.chat_set)
        if self.camera_dragged:
            # Each update of a drag, the camera as it stands: what a drag turned, and that it then stays.
            demobase.trace("camera dragged: pitch %.2f rotation %.2f" % (app.GetCameraPitch(), app.GetCameraRotation()))

    def SetUpView(self):
        app.SetCamera(*CAMERA)
        # The shadows stay as the settings have them (SHADOW_LEVEL), a person's choice.
        miniMap.Create()
        # Close in, so the marks of the characters around stand apart from the player's arrow.
        miniMap.SetScale(4.0)
        miniMap.Show()

    @staticmethod
    def SetUpEffects():
        # A hit's damage rises over the character in digits (the target's in its own colour); the pick-up is a burst
        # of sparks.
        chrmgr.RegisterEffect(chrmgr.EFFECT_DAMAGE_SELFDAMAGE, "", HIT_EFFECT)
        chrmgr.RegisterEffect(chrmgr.EFFECT_DAMAGE_SELFDAMAGE2, "", HIT_EFFECT)
        chrmgr.RegisterEffect(chrmgr.EFFECT_DAMAGE_TARGET, "", HIT_EFFECT)
        for name in GAME_EFFECTS:
            effect.RegisterEffect(name)

    def UpdateCover(self):
        main = player.GetMainCharacterIndex()
        if main and chr.HasInstance(main):
            if not self.cover_effects:
                register_hand(main)
                # Each effect once at the main character, drawn under the picture and gone with it.
                chr.SelectInstance(main)
                self.cover_effects = [effect.CreateEffect(name) for name in GAME_EFFECTS]
            # A late frame is not drawn: the run of frames on time starts again.
            self.cover_on_time = self.cover_on_time + 1 if self.cover_drawn else 0
        self.cover_drawn = False
        if self.cover_on_time >= COVER_ON_TIME or app.GetTime() - self.cover_since >= COVER_SECONDS:
            self.LiftCover()
            demobase.trace("game shown")

    def LiftCover(self):
        for index in self.cover_effects:
            effect.DeleteEffect(index)
        self.cover_effects = []
        if self.cover:
            self.cover.Hide()
            self.cover = None

    def UpdateLayout(self):
        # The characters are looked for now and then, their places each update.
        global last_layout
        self.layout_frames += 1
        if self.layout_frames % LAYOUT_SEARCH_FRAMES == 1:
            self.layout_vids = [vid for vid in LAYOUT_VIDS if chr.HasInstance(vid)]
        last_layout = character_layout(self.layout_vids)

    def StartSounds(self):
        snd.FadeInMusic(MUSIC)
        self.last_position = None
        self.next_step = 0.0
        self.was_chatting = False
        self.held_item = 0

    def UpdateSounds(self, position):
        # A step each STEP_SECONDS while the character moves; a tone when its chat bubble appears.
        now = app.GetTime()
        if self.last_position and position != self.last_position and now >= self.next_step:
            snd.PlaySound(STEP_SOUND)
            self.next_step = now + STEP_SECONDS
        self.last_position = position
        chatting = textTail.IsChat(player.GetMainCharacterIndex())
        if chatting and not self.was_chatting:
            snd.PlaySound(CHAT_SOUND)
        self.was_chatting = chatting

    def RefreshInventory(self):
        # An item come into the first cell: the pick-up.
        vnum = player.GetItemIndex(0)
        if vnum and vnum != self.held_item:
            snd.PlaySound(PICKUP_SOUND)
            chr.SelectInstance(player.GetMainCharacterIndex())
            effect.CreateEffect(PICKUP_EFFECT)
            item.SelectItem(vnum)
            chat.AppendChat(chat.CHAT_TYPE_INFO, "You picked up %s." % (item.GetItemName() or "an item"))
        self.held_item = vnum

    @staticmethod
    def UpdateTextTails():
        # Each step uses what the one before computed: distances, what shows, where on screen, then the layout.
        textTail.UpdateAllTextTail()
        textTail.ShowAllTextTail()
        textTail.UpdateShowingTextTail()
        textTail.ArrangeTextTail()

    def OnRender(self):
        if self.cover:
            self.cover_drawn = True
        else:
            self.drawn += 1
            now = time.perf_counter()
            if self.last_drawn is not None:
                self.frame_times.append(now - self.last_drawn)
            self.last_drawn = now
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
        self.camera_dragged = True
        return self.Mouse(player.MBT_RIGHT, player.MBS_PRESS)

    def OnMouseRightButtonUp(self):
        self.camera_dragged = False
        return self.Mouse(player.MBT_RIGHT, player.MBS_CLICK)

    @staticmethod
    def Mouse(button, state):
        player.SetMouseState(button, state)
        return True

# The VIDs the layout looks through for characters, every so many updates.
LAYOUT_VIDS = range(1, 4096)
LAYOUT_SEARCH_FRAMES = 30
# Height over the feet whose projection marks a character's head.
HEAD_HEIGHT = 190


def frame_time_summary(seconds):
    """The times from one drawn frame to the next: their median, 95th percentile (nearest rank) and worst, in
    milliseconds."""
    if not seconds:
        return "no frame times"
    ordered = sorted(seconds)
    rank = lambda share: ordered[min(len(ordered) - 1, max(0, -(-len(ordered) * share // 100) - 1))]
    return "frame times (drawn to drawn): median %.1f ms, 95th percentile %.1f ms, worst %.1f ms" % (
        rank(50) * 1000.0, rank(95) * 1000.0, ordered[-1] * 1000.0)


# What character_layout last found, for write_layout.
last_layout = []


def register_hand(vid):
    """The weapon part of the character's race hangs on the race's hand bone. The race is loaded with its first
    character, so this comes once the character is there, before the server hands it anything to hold."""
    chr.SelectInstance(vid)
    chrmgr.SelectRace(chr.GetRace())
    chrmgr.RegisterAttachingBoneName(chr.PART_WEAPON, HAND_BONE)


def register_name_colors():
    """The characters take their name colour when made: the loading registers these before the first comes."""
    named = [(getattr(chrmgr, name), rgb) for name, rgb in NAMED_COLORS]
    # The empires' players (16 + empire) as the plain ones.
    named += [(chrmgr.NAMECOLOR_EMPIRE_PC + empire, NAME_COLORS[2][1]) for empire in range(4)]
    for index, rgb in list(NAME_COLORS) + named:
        chrmgr.RegisterNameColor(index, *rgb)


def character_layout(vids):
    """Where each character stands on the screen: one line a character, "<vid> main|other feet <x> <y> head <x> <y>
    name <x> <y> chat 0|1". Projections hold only in the game window's update, where the view is the world's."""
    main = player.GetMainCharacterIndex()
    lines = []
    for vid in vids:
        if not chr.HasInstance(vid):
            continue
        feet = chr.GetProjectPosition(vid, 0)
        head = chr.GetProjectPosition(vid, HEAD_HEIGHT)
        name = textTail.GetPosition(vid)
        lines.append("%d %s feet %d %d head %d %d name %d %d chat %d\n" % (
            vid, "main" if vid == main else "other", feet[0], feet[1], head[0], head[1], name[0], name[1],
            1 if textTail.IsChat(vid) else 0))
    return lines


def write_layout(path):
    """The characters' places of the last update, for the demo's check beside the screenshot."""
    with open(path, "w") as f:
        # The end line tells a whole layout from one cut short.
        f.writelines(last_layout + ["end\n"])
