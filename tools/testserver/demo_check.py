#!/usr/bin/env python3
"""demo_check.py <client folder> <server record> <width> <height>: whether a demo run went through. The client's
"syserr.txt" holds no error line (a line of the client's error log, stamped "MMDD HH:MM:SSSSS :: ", other than the
trace of a frame far behind, "FrameSkip", or of a script traceback; what libraries print there themselves, such as a
sound library missing its device, is shown but passes), there is one screenshot, a whole JPEG of the given size, and
the server's record shows
the account login (credentials after the cipher), the character select, the entry to the game, movement, the chat
line and the pick-up, in that order. The screenshot's pixels show the world as the game window lays it out
(game.py of the demo's root pack): sky above the horizon, a tree or building against it, each character where the
layout beside the screenshot ("<shot>.layout") puts it, textured and named, the chat bubble over the speaker, a
shadow by the main character's feet, and the chat line's bright text at the bottom left; each thing the frame held in
view (the scene beside it, scene_check.py) drawn by its own pass as it should be, and each text it shows reading as
its string in its font (text_check.py); the world's colour (the fog over the far ground, the ground's light, its
textures filtered) as clean visits show it (colour_check.py); the minimap centred where the server's record had the
main character (minimap_check.py) and the chat board's lines in the order it sent them (chat_check.py). The sound
output's counts of the run ("mixed-sounds.txt") show the music and the pick-up sound mixed. The shot where the walk
starts is judged as a shot of the world, those of the main character mid-stride walking across the view
("screenshot/stride/") for their figures as the tour's stride shots are (their shapes against their poses,
pose_check.py, and the main character's stance changing between them), and each for their windows and what their
layout places, as the tour's are. A
check that raises on a shot fails the run naming the shot (guard.py); each judgement's count of the shots it judged is
printed ("demo summary: ..."), and one that judged none of those where its thing is in view fails the run (tally.py).
Prints what is wrong and exits 1, or prints that the run passed and exits 0."""
import glob
import os
import re
import sys

import chat_check
import colour_check
import faces_check
import figures_check
import gear_check
import guard
import jpeg_blocks
import logs_check
import minimap_check
import names_check
import records
import records_check
import screen_check
import splat_check
import tally
import text_check
import windows_check
import world_check

RECORD_STEPS = (
    "account login: credentials after the cipher",
    "character select",
    "enter game",
    "move",
    "chat",
    "pick up",
)


luma = jpeg_blocks.luma


def character_problems(picture, layout, width, height, passes):
    """Each character textured, its name above it; the speaker's chat bubble; the main character's shadow."""
    found = []
    inside = lambda x, y: 0 <= x < width and 0 <= y < height

    def contrast(x0, x1, y0, y1):
        # Text: pixels far from their block's mean, which the ground's texture never is.
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if inside(x, y) and
                   abs((picture.brightness(x, y) or 0) - luma(picture.block_colour(x, y))) > text_check.TEXT_CONTRAST)
    figures = records.characters(layout)
    for vid, (main, feet, head, name, chat) in sorted(figures.items()):
        who = "the main character" if main else "character %d" % vid
        half = max(8, (feet[1] - head[1]) // 5)
        body = [picture.block_colour(x, y) for y in range(max(head[1], name[1] + 12), feet[1], 8)
                for x in range(feet[0] - half, feet[0] + half, 8) if inside(x, y)]
        if not body or max(max(c) - min(c) for c in body) < 40:
            found.append("%s is not textured (no coloured block on its body)" % who)
        if name[1] >= feet[1] - 10 or contrast(name[0] - 40, name[0] + 40, name[1] - 10, name[1] + 10) < 40:
            found.append("no name above %s" % who)
        if main and (not chat or contrast(name[0] - 80, name[0] + 80, name[1] + 8, name[1] + 30) < 60):
            found.append("no chat bubble over %s" % who)
        if main:
            found += world_check.shadow_beside_feet_problems(picture, feet, width, height, passes)
    if len(figures) < 4 or sum(1 for c in figures.values() if c.main) != 1:
        found.append("%d characters in the layout, not the main character and three others" % len(figures))
    return found


def picture_problems(data, width, height, layout, passes, scene):
    """What the screenshot lacks of the game window's world (frame_problems)."""
    if passes is None:
        return ["no record of the passes that drew it beside it (the client writes one with VESK_SCREENSHOT_PASSES=1)"]
    if (passes.width, passes.height) != (width, height):
        return ["the passes beside it are %dx%d, not %dx%d" % (passes.width, passes.height, width, height)]
    try:
        picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
    except (ValueError, KeyError, IndexError) as error:
        return ["the screenshot cannot be read: %s" % error]
    return frame_problems(picture, width, height, layout, passes, scene)


def frame_problems(picture, width, height, layout, passes, scene):
    """What the picture lacks of the game window's world, where the passes beside it say what drew each block: all a
    walk's shot is judged for (world_check.py: each thing the frame held in view drawn as it should be, nothing of the
    world pure white or without texture, the sky with its clouds, the main character's shadow), sky above the horizon
    and ground below, a tree or a building against the sky (their passes, in their colours), the characters (textured,
    named, the speaker's bubble, the main one's shadow) and the chat line."""
    # The world's checks leave an effect's light claimed in the passes: the horizon is judged around it.
    found = world_check.problems(picture, layout, passes, scene)
    found += world_check.horizon_problems(picture, width, height, passes, scene)
    found += character_problems(picture, layout, width, height, passes)
    found += faces_check.problems(picture, passes, scene, records.PASS.get)
    chat = world_check.chat_area(width, height)
    text = sum(1 for y in range(chat[1], chat[3]) for x in range(chat[0], chat[2])
               if (picture.brightness(x, y) or 0) > 200)
    if text < 40:
        found.append("no chat text at the bottom left (%d bright pixels)" % text)
    return found


# What the sound output must have mixed, in frames at the demo's 22,050 a second: a second of the music, half one of
# the pick-up sound.
MIXED_AT_LEAST = {"bgm/field.wav": 22050, "sound/demo/pickup.wav": 11025}


# Which volume setting of the client's settings (tesra2.cfg) each sound plays at: at 0 it is never mixed.
VOLUME_OF = {"bgm/field.wav": "MUSIC_VOLUME", "sound/demo/pickup.wav": "VOICE_VOLUME"}
LEADING_NUMBER = re.compile(r"\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")


def settings(path):
    """{setting in capitals: value} of the client's settings file (the last line of a setting stands; the client
    writes the values it used back there as it ends); {} without one."""
    found = {}
    try:
        with open(path, encoding="latin-1") as f:
            for line in f.read().replace("\r", "\n").split("\n"):
                words = line.split(None, 1)
                if words:
                    found[words[0].upper()] = words[1].strip() if len(words) > 1 else ""
    except OSError:
        pass
    return found


def leading_number(value):
    """A setting's value read as the client reads a number: its leading one, 0 when it has none."""
    number = LEADING_NUMBER.match(value)
    try:
        return float(number.group(1)) if number else 0.0
    except OverflowError:
        return float("inf")


def silent(value):
    """Whether a volume setting's value is silence: 0, or too small for a float. A value out of range takes the
    default, full volume."""
    return abs(leading_number(value)) < 1e-38


def sound_problems(path, config=None):
    """The client's count of what its sound output mixed (the null device counts too), one "<name> <frames>" a line;
    a sound whose volume the player's settings (config, tesra2.cfg) turn to 0 is not asked for, nor any without a
    sound card."""
    mixed = {}
    try:
        with open(path) as f:
            mixed = {w[0]: int(w[1]) for w in (line.split() for line in f) if len(w) == 2 and w[1].isdigit()}
    except OSError:
        pass
    chosen = settings(config) if config else {}
    if leading_number(chosen.get("NO_SOUND_CARD", "")) == 1:
        return []
    return ["the sound output mixed %d frames of %s, not %d" % (mixed.get(name, 0), name, least)
            for name, least in MIXED_AT_LEAST.items() if mixed.get(name, 0) < least and
            not (VOLUME_OF[name] in chosen and silent(chosen[VOLUME_OF[name]]))]


def start_problems(folder, shot, scene):
    """The world moved under the walk: between the shot saved where it started and the last, the things in view lie
    elsewhere on the screen."""
    starts = sorted(glob.glob(os.path.join(folder, "screenshot", "start", "*.jpg")))
    if not starts:
        return ["%s: no shot of where the walk started beside it (screenshot/start/)" % shot]
    try:
        first = records.scene_beside(starts[0])
    except ValueError as error:
        return ["%s: its scene cannot be read: %s" % (starts[0], error)]
    # Named on the last shot: "<shot>: the main character does not walk ...".
    return figures_check.move_problems([(starts[0], first), (shot, scene)])


def start_frame_problems(shot, width, height):
    """The shot where the walk starts, judged as a shot of the world (world_check.frame_problems()); no chat is said
    yet, and its world's colour is judged for its fog alone (no clean runs' reference of it)."""
    with open(shot, "rb") as f:
        data = f.read()
    # A shot of the wrong size or not a whole JPEG is told by records_check.
    if jpeg_blocks.size(data) != (width, height):
        return []
    try:
        picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
        passes, scene = records.passes_beside(shot), records.scene_beside(shot)
    except (ValueError, KeyError, IndexError) as error:
        return ["%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error)]
    if passes is None or scene is None:
        return []  # named by the checks of the records (records_check.py)
    layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
    return guard.named(shot, colour_check.fog_problems, picture, passes, scene) + guard.named(
        shot, splat_check.problems, picture, passes, scene) + guard.named(
        shot, world_check.frame_problems, picture, layout, passes, scene)


def stance_problems(strides):
    """The main character's stance changing between the shots of it mid-stride (figures_check.pose_problems())."""
    return figures_check.pose_problems([figures_check.stride(shot) for shot in strides], records.PASS.get)


def problems(folder, record_path, width, height):
    # Each check runs through guard.py: one that raises fails the run, naming the shots it was judging. Each
    # judgement counts the shots it judged of those where its thing is in view (tally.py).
    tally.reset()
    found = guard.whole("syserr.txt", logs_check.log_problems, folder)
    found += guard.whole("the minimap's stage", minimap_check.stage_problems)
    found += guard.whole("mixed-sounds.txt", sound_problems, os.path.join(folder, "mixed-sounds.txt"),
                         os.path.join(folder, "tesra2.cfg"))

    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
    if len(shots) != 1:
        found.append("%d screenshots instead of one" % len(shots))
    # Every shot's picture and records whole, each listing what its screen must show: a check finding nothing listed
    # judges nothing.
    starts = sorted(glob.glob(os.path.join(folder, "screenshot", "start", "*.jpg")))
    strides = sorted(glob.glob(os.path.join(folder, "screenshot", "stride", "*.jpg")))
    if not strides:
        found.append("no shot of the main character mid-stride on its walk (screenshot/stride/)")
    walk = starts + strides
    found += records_check.folder_problems(shots + walk, width, height)
    try:
        with open(record_path, encoding="utf-8", errors="replace") as f:
            record = [line.rstrip("\n") for line in f]
    except OSError as error:
        record = None
        found.append("no server record: %s" % error)
    # The visit's shots judged as the tour judges its own: the start's as a shot of the world, both for their texts,
    # names, windows and what their layout places.
    found += names_check.folder_problems(shots + walk)
    found += windows_check.shots_problems(shots + walk)
    for shot in shots + walk:
        found += screen_check.shot_problems(shot, record or [])
        found += guard.named(shot, guard.reading(text_check.shot_problems, "the screenshot or its texts cannot be read",
                                                 (ValueError, KeyError, IndexError)), shot)
    for shot in starts:
        found += start_frame_problems(shot, width, height)
    # The stride's shots for their figures alone, as the tour's are (mid-walk is no fixed place for the world's
    # colour), and the main character's stance between them.
    unreadable = "the screenshot, its passes or its scene cannot be read"
    for shot in strides:
        found += guard.named(shot, guard.reading(figures_check.shot_problems, unreadable, figures_check.UNREADABLE),
                             shot, records.PASS.get)
    found += guard.whole("the stride's shots", guard.reading(stance_problems, unreadable, figures_check.UNREADABLE),
                         strides)
    for shot in shots:
        with open(shot, "rb") as f:
            data = f.read()
        # A shot of the wrong size or not a whole JPEG is told by records_check above.
        if jpeg_blocks.size(data) == (width, height):
            layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
            try:
                passes = records.passes_beside(shot)
                scene = records.scene_beside(shot)
            except ValueError as error:
                found.append("%s: its passes or its scene cannot be read: %s" % (shot, error))
                continue
            # The world's colour against clean visits' (colour_check.py), before the checks claim pixels in the passes.
            found += guard.named(shot, colour_check.run_problems, shot, colour_check.VISIT, data, passes, scene)
            found += guard.named(shot, splat_check.shot_problems, data, passes, scene)
            found += guard.named(shot, picture_problems, data, width, height, layout, passes, scene)
            # Its problems are named with their shots already.
            found += guard.whole(shot, start_problems, folder, shot, scene)
    if record is None:
        return found + tally.problems()
    # The minimap centred where the server had the main character.
    found += guard.whole("the visit's shots", minimap_check.centre_folder_problems, shots + walk, record)
    # The chat board's lines in the order the server sent them.
    found += guard.whole("the visit's shots", chat_check.folder_problems, shots + walk, record)
    # What each character wears and holds as the server sent it.
    found += guard.whole("the visit's shots", gear_check.shots_problems, shots + walk, record)
    at = 0
    for step in RECORD_STEPS:
        while at < len(record) and not record[at].startswith(step):
            at += 1
        if at == len(record):
            found.append("the server's record lacks \"%s\" where it belongs" % step)
            break
        at += 1
    # A judgement that judged none of the shots where its thing is in view has said nothing of them.
    return found + tally.problems()


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2], int(argv[3]), int(argv[4]))
    for line in tally.lines():
        print("demo summary: " + line)
    for problem in found:
        print("demo check: " + problem)
    if not found:
        print("demo check: passed (log, screenshot, sounds and the server's record)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
