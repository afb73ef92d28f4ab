#!/usr/bin/env python3
"""tour_check.py <client folder> <client log> <server record> <width> <height>: whether a tour run went through. The
client's "syserr.txt" holds no error line (logs_check.py) and its log no sanitizer report; the server's record has every
step of the tour complete ("tour step <step>: complete") and ends with "tour: every step complete"; the client passed
every step it began and saved a whole JPEG of the screen for each, showing what its layout says (screen_problems(): the
damage's digits, digits_check.py; the party's names, the dialogue and the boards' texts, text_check.py; the atlas,
minimap_check.py). The shots of the world (the walk's, and each step's own from 02 on), judged by what the passes beside
each say drew their pixels (world_check.py): the main character's shadow at its feet (where the layout beside each puts
them) on lit ground the terrain drew, nothing the world's passes drew pure white (leaves or anything else drawn without
its texture; the sky's clouds may be), the sky's pass sky-coloured, and each thing the frame held in view (the scene
beside it, scene_check.py) drawn by its own pass as it should be. The toolkit's windows of every shot drawn by the
interface and looking like their pictures and colours (windows_check.py), the login screen's and the character select's
shots there (login_check.py), the select's character standing and of the race the server gave its slot
(select_check.py). What the server's record says it sent: the minimap centred where it had the main character
(minimap_check.py), the chat board's lines in its order (chat_check.py). The world's colour of each shot of
the world (colour_check.py): the fog over the far ground against the fog the game set, the ground's light and its
textures filtered against clean runs' shots of the same place. The texts of every screenshot read as
their strings in their font (text_check.py). Each missing or failed step is named. A check that raises on a shot fails
the run naming the shot (guard.py); each judgement's count of the shots it judged, of those where its thing is in
view, is printed first ("tour summary: ..."), and one that judged none of them fails the run (tally.py). Prints what is
wrong and exits 1, or exits 0."""
import fnmatch
import glob
import os
import re
import sys

import chat_check
import colour_check
import digits_check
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
import select_check
import splat_check
import tally
import text_check
import windows_check
import world_check

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]
    except OSError:
        return None


def problems(folder, log_path, record_path, width, height):
    # Each check runs through guard.py: one that raises fails the run, naming the shots it was judging. Each
    # judgement counts the shots it judged of those where its thing is in view (tally.py).
    tally.reset()
    found = guard.whole("syserr.txt", logs_check.log_problems, folder, "tour check")
    found += guard.whole("the minimap's stage", minimap_check.stage_problems)
    log = read_lines(log_path)
    if log is None:
        return found + ["no client log at " + log_path]
    found += ["client log: " + line for line in log if SANITIZER.search(line)]

    record = read_lines(record_path)
    if record is None:
        return found + ["no server record at " + record_path]
    begun = [line.split()[2].rstrip(":") for line in record if line.startswith("tour step ") and "begins" in line]
    complete = [line.split()[2].rstrip(":") for line in record if line.endswith(": complete")]
    found += ["server: " + line for line in record if line.startswith("tour step ") and
              ("MISSING" in line or "UNKNOWN" in line or "NEVER" in line)]
    if "tour: every step complete" not in record:
        found.append("the server's record does not end the tour with every step complete")

    passed = [line.split()[3] for line in log if line.startswith("demo: tour: step ") and line.endswith(" passed")]
    started = [line.split()[3] for line in log if line.startswith("demo: tour: step ") and line.endswith(" begins")]
    for step in started:
        if step not in passed:
            failure = [line for line in log if line.startswith("demo: tour: step %s " % step)]
            found.append("step %s did not pass%s" % (step, ": " + failure[-1] if failure else ""))
    for step in begun:
        if step not in passed:
            found.append("step %s began on the server, the client never passed it" % step)
    # Every shot's picture and records whole, each listing what its screen must show: a check finding nothing
    # listed judges nothing.
    found += records_check.folder_problems(records_check.tour_shots(folder), width, height)
    found += walk_problems(folder)
    for step in passed:
        if step not in complete:
            found.append("step %s passed in the client but is not complete in the server's record" % step)
        shots = glob.glob(os.path.join(folder, "screenshot", "*_%s.jpg" % step))
        if len(shots) != 1:
            found.append("step %s: %d screenshots instead of one" % (step, len(shots)))
            continue
    found += step_digit_problems(folder)
    # How the figures, what they hold and the minimap's arrow look on every shot (the walk's judged with the rest);
    # the pose changing while the main character walks, the world moving under it.
    found += figures_check.folder_problems(folder, set(world_shots(folder)))
    found += minimap_check.folder_problems(folder, set(world_shots(folder)))
    found += shots_text_problems(folder)
    found += names_check.folder_problems(records_check.tour_shots(folder))
    found += screen_problems(folder, record)
    found += windows_check.problems(folder)
    # The select's character of the race the server gave its slot.
    found += guard.whole("the select's shot", select_check.race_problems, folder, record)
    # The chat board's lines in the order the server sent them.
    found += guard.whole("the tour's shots", chat_check.problems, folder, record)
    # The minimap centred where the server had the main character.
    found += guard.whole("the tour's shots", minimap_check.centre_folder_problems,
                         sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))), record)
    # What each character wears and holds as the server sent it.
    found += guard.whole("the tour's shots", gear_check.folder_problems, folder, record)
    # A judgement that judged none of the shots where its thing is in view has said nothing of them.
    return found + tally.problems()


# The walk's screenshots: the step's own when it passed, and one at each stop of its loop.
WALK_SHOTS = "*_walk*.jpg"
# The steps' own shots but the login's and the select's (the walk's to the minimap's) show the world as the walk's do.
STEP_SHOT = re.compile(r"(?<![0-9])[0-9][0-9]_(?!login|select)[a-z]+\.jpg$")


def world_shots(folder):
    """The shots of the game's world: the walk's, and each step's own."""
    return sorted(shot for shot in glob.glob(os.path.join(folder, "screenshot", "*.jpg"))
                  if fnmatch.fnmatch(os.path.basename(shot), WALK_SHOTS) or STEP_SHOT.search(os.path.basename(shot)))


def walk_problems(folder):
    """The shots of the world (the walk's and the steps'), each judged for the world: the shadow at the main
    character's feet where it stands, nothing pure white, each thing drawn as it should be."""
    shots = world_shots(folder)
    found = []
    # The world's colour against clean runs' shots of the same places (colour_check.py).
    reference, broken = colour_check.reference_or_problem()
    for shot in shots:
        with open(shot, "rb") as f:
            data = f.read()
        layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
        try:
            # Every block in detail, with its colour: its pixels tell a thin white trunk, a flat ground or a figure of
            # one colour.
            picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
            passes = records.passes_beside(shot)
            scene = records.scene_beside(shot)
        except (ValueError, KeyError, IndexError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        found += ["%s: %s" % (shot, broken)] if broken else guard.named(
            shot, colour_check.shot_problems, shot, "tour", picture, passes, scene, reference)
        found += guard.named(shot, splat_check.problems, picture, passes, scene)
        found += guard.named(shot, world_check.frame_problems, picture, layout, passes, scene)
    return found


def step_digit_problems(folder):
    """The damage digits each screenshot shows (its scene lists them), each lit and showing its digit; the shots of the
    world judge them with the rest."""
    found = []
    walk = set(world_shots(folder))
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        try:
            scene = None if shot in walk else records.scene_beside(shot)
            if not any(thing.kind == "digit" for thing in scene or []):
                continue
            passes = records.passes_beside(shot)
            with open(shot, "rb") as f:
                picture = jpeg_blocks.read(f.read(), lambda bx, by: True)
        except (ValueError, KeyError, IndexError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        if passes is None:
            found.append("%s: no record of the passes that drew it beside it" % shot)
            continue
        found += guard.named(shot, digits_check.digits_problems, picture, passes, scene)
    return found


def shots_text_problems(folder):
    """The texts of every screenshot read as their strings (text_check.py)."""
    found = []
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        found += guard.named(shot, guard.reading(text_check.shot_problems, "the screenshot or its texts cannot be read",
                                                 (ValueError, KeyError, IndexError)), shot)
    return found


def main(argv):
    if len(argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2], argv[3], int(argv[4]), int(argv[5]))
    for line in tally.lines():
        print("tour summary: " + line)
    for problem in found:
        print("tour check: " + problem)
    return 1 if found else 0


def screen_problems(folder, record):
    """What the step screenshots of the folder show wrong of what the layout beside each places, each named with its
    screenshot: the boards' texts inside their boards, the damage's digits, the party's names, the dialogue, the
    atlas."""
    return [problem for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
            for problem in screen_check.shot_problems(shot, record)]


if __name__ == "__main__":
    sys.exit(main(sys.argv))
