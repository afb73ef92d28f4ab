#!/usr/bin/env python3
"""tour_check.py <client folder> <client log> <server record> <width> <height>: whether a tour run went through. The
client's "syserr.txt" holds no error line (as demo_check.py reads it) and its log no sanitizer report; the server's
record has every step of the tour complete ("tour step <step>: complete") and ends with "tour: every step complete";
the client passed every step it began and saved a whole JPEG of the screen for each, showing what its layout says
(tour_screen.py). The walk's screenshots, judged by what the passes beside each (screen_passes.py) say drew their
pixels: the main character's shadow at its feet (where the layout beside each puts them) on lit ground the terrain
drew, nothing the world's passes drew pure white (leaves or anything else drawn without its texture; the sky's clouds
may be), the sky's pass sky-coloured, and each thing the frame held in view (the scene beside it, scene_check.py)
drawn by its own pass as it should be. The toolkit's windows of every shot drawn by the interface and looking like
their pictures and colours, the login screen's and the character select's shots there, the select's character standing
(ui_check.py). The texts of every screenshot read as their strings in their font (text_check.py). Each missing or
failed step is named. Prints what is wrong and exits 1, or exits 0."""
import glob
import os
import re
import sys

import demo_check
import jpeg_blocks
import minimap_map
import scene_check
import scene_kinds
import screen_passes
import shot_records
import text_check
import tour_screen
import ui_check

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]
    except OSError:
        return None


def problems(folder, log_path, record_path, width, height):
    found = demo_check.log_problems(folder, "tour check") + minimap_map.stage_problems()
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
    found += shot_records.folder_problems(shot_records.tour_shots(folder), width, height)
    found += walk_problems(folder)
    for step in passed:
        if step not in complete:
            found.append("step %s passed in the client but is not complete in the server's record" % step)
        shots = glob.glob(os.path.join(folder, "screenshot", "*_%s.jpg" % step))
        if len(shots) != 1:
            found.append("step %s: %d screenshots instead of one" % (step, len(shots)))
            continue
        with open(shots[0], "rb") as f:
            size = demo_check.jpeg_size(f.read())
        if size != (width, height):
            found.append("%s: %s instead of a %dx%d JPEG" % (shots[0], size or "not a whole JPEG", width, height))
    found += step_digit_problems(folder)
    # How the figures, what they hold and the minimap's arrow look on every shot (the walk's judged with the rest);
    # the pose changing while the main character walks, the world moving under it.
    found += scene_kinds.folder_problems(folder, set(glob.glob(os.path.join(folder, "screenshot", WALK_SHOTS))))
    found += shots_text_problems(folder)
    found += tour_screen.problems(folder, record)
    found += ui_check.problems(folder)
    return found


# The walk's screenshots: the step's own when it passed, and one at each stop of its loop.
WALK_SHOTS = "*_walk*.jpg"
# Blocks (8 x 8 pixels) round the feet searched for the ground: this far each side, above and below them.
SHADOW_SIDE, SHADOW_ABOVE, SHADOW_BELOW = 15, 4, 10
# Where the shadow touches the feet: this far each side of the feet's block, from rows above (a shadow falling away
# from the camera) to the row below.
TOUCH_SIDE, TOUCH_ABOVE, TOUCH_BELOW = 3, 3, 1
# Round another character's feet its own shadow may lie: this many blocks each side, and rows above and below; of
# those, only the blocks nearer its feet than the main character's are its.
OTHER_SHADOW_SIDE, OTHER_SHADOW_ROWS = 10, 4
# The shadow's blocks: darker than the ground round them by this factor (the ground's median).
SHADOW_DARKER = 0.75
# Ground darker than this (luma of its median block) is no lit ground: a black or unlit frame shows no shadow.
GROUND_LIT = 16
# Side-on with the sun behind it, the shadow is a sliver a few pixels wide behind the legs, too thin to darken a block:
# then this many pixels side by side, each darker by SHADOW_DARKER than the ground's pixels round it, make it.
SLIVER_PIXELS = 6


def character_boxes(layout):
    """Each character's blocks on the screen, from its head to the row above its feet (the shadow starts in theirs),
    by vid; and the main character's vid."""
    boxes, main_vid = {}, None
    for vid, (main, feet, head, name, chat) in layout.items():
        # A figure is about a third as wide as it is tall: half its width is a sixth of its height, in blocks.
        half = max(1, -(-(feet[1] - head[1]) // 48))
        boxes[vid] = (feet[0] // 8 - half, head[1] // 8, feet[0] // 8 + half, feet[1] // 8 - 1)
        if main:
            main_vid = vid
    return boxes, main_vid


def inside(box, bx, by):
    return box[0] <= bx <= box[2] and box[1] <= by <= box[3]


def shadow_problems(picture, layout, passes):
    """The shadow's dark blocks touch the main character's feet: of the lit ground round the feet (the blocks the
    terrain drew, the characters' bodies and the other characters' own shadows left out), some block clearly darker
    than the ground lies next to the feet, or, where the shadow is too thin to darken a block, a sliver of its pixels
    does. No dark block or sliver at all, or ground that is not lit (a black frame, whoever stands on the feet), fails;
    only the shadow of feet hidden behind another character, or a third of the ground round them, is not judged."""
    boxes, main_vid = character_boxes(layout)
    if main_vid is None:
        return ["no main character in the layout beside it"]
    feet = layout[main_vid][1]
    fx, fy = feet[0] // 8, feet[1] // 8
    others = [(boxes[vid], layout[vid][1][0] // 8, layout[vid][1][1] // 8) for vid in boxes if vid != main_vid]

    def others_shadow(bx, by):
        # A neighbour's shadow lies round its own feet; a block as near the main character's feet is the main's.
        return any(abs(bx - ox) <= OTHER_SHADOW_SIDE and abs(by - oy) <= OTHER_SHADOW_ROWS and
                   (bx - ox) ** 2 + (by - oy) ** 2 < (bx - fx) ** 2 + (by - fy) ** 2 for _, ox, oy in others)

    # Where the shadow touches the feet, counted from the sides of the main character's own box: the blocks inside it
    # are left out of the ground (its legs are no shadow) but where the terrain drew the whole block.
    # A third of it behind other figures may hide the shadow from the camera.
    main_box = boxes[main_vid]
    touch = [(bx, by) for by in range(fy - TOUCH_ABOVE, fy + TOUCH_BELOW + 1)
             for bx in range(main_box[0] - TOUCH_SIDE, main_box[2] + TOUCH_SIDE + 1)]
    hidden = 3 * sum(1 for block in touch if any(inside(box, *block) for box, _, _ in others)) >= len(touch)
    ground = {}
    for by in range(fy - SHADOW_ABOVE, fy + SHADOW_BELOW + 1):
        for bx in range(fx - SHADOW_SIDE, fx + SHADOW_SIDE + 1):
            if not (0 <= bx < picture.width // 8 and 0 <= by < picture.height // 8):
                continue
            if passes.block(bx, by) not in screen_passes.GROUND:
                continue
            # The main character's box is wider than a figure seen side-on: there the passes tell its legs from the
            # ground beside them, where a low sun's shadow lies.
            if inside(main_box, bx, by) and not passes.whole(bx, by):
                continue
            if any(inside(box, bx, by) for vid, box in boxes.items() if vid != main_vid) or others_shadow(bx, by):
                continue
            ground[(bx, by)] = demo_check.block_level(picture, bx, by)
    if len(ground) < 40:
        if 0 <= feet[0] < picture.width and 0 <= feet[1] < picture.height:
            return ["no ground round the main character's feet (%d %d): the terrain drew %d blocks of it" %
                    (feet + (len(ground),))]
        return ["the main character's feet (%d %d) are not on the screen" % feet]
    levels = sorted(ground.values())
    median = levels[len(levels) // 2]
    if median < GROUND_LIT:
        return ["no lit ground round the main character's feet (%d %d): its median block's luma is %d" %
                (feet[0], feet[1], median)]
    # Feet behind a neighbour standing on them show no shadow to judge; the ground round them still is lit.
    if any(inside(box, fx, fy) for box, _, _ in others):
        return []
    dark = {block: level for block, level in ground.items() if level <= SHADOW_DARKER * median}
    near = [block for block in dark if block in touch]
    if near or hidden:
        return []
    # Too thin for any block's mean: the ground's pixels round the feet, in blocks the figure shares with it too.
    if sliver(picture, passes, [block for block in touch if not others_shadow(*block)], [box for box, _, _ in others]):
        return []
    if not dark:
        return ["no shadow round the main character's feet (%d %d): no block darker than the ground (%d)" %
                (feet[0], feet[1], median)]
    (dx, dy), darkest = min(dark.items(), key=lambda item: item[1])
    return ["the main character's shadow lies off its feet (%d %d): its darkest block at %d %d (%d, the ground %d), "
            "none next to the feet" % (feet[0], feet[1], dx * 8 + 4, dy * 8 + 4, darkest, median)]


def sliver(picture, passes, blocks, others):
    """Whether the ground's pixels in the blocks hold a shadow too thin for the blocks' means: a run of SLIVER_PIXELS
    touching pixels each clearly darker than the ground's round it (the median of its block's and the next blocks').
    The blocks of the others' boxes are left out, and those whose pixels the picture lacks."""
    cache = {}

    def ground_pixels(bx, by):
        if (bx, by) not in cache:
            cache[(bx, by)] = [] if any(inside(box, bx, by) for box in others) or \
                picture.brightness(bx * 8, by * 8) is None else \
                [(x, y) for y in range(by * 8, min(by * 8 + 8, picture.height))
                 for x in range(bx * 8, min(bx * 8 + 8, picture.width)) if passes.at(x, y) in screen_passes.GROUND]
        return cache[(bx, by)]

    dark = set()
    for bx, by in blocks:
        own = ground_pixels(bx, by)
        if not own:
            continue
        round_it = sorted(picture.brightness(x, y) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                          for x, y in ground_pixels(bx + dx, by + dy))
        level = SHADOW_DARKER * round_it[len(round_it) // 2]
        dark.update((x, y) for x, y in own if picture.brightness(x, y) <= level)
    return len(scene_check.largest_patch(dark)) >= SLIVER_PIXELS


def walk_frame_problems(picture, layout, passes, scene):
    """One screenshot of the walk: each thing it holds in view drawn as it should be (scene_check.py), nothing of the
    world pure white, the sky sky-coloured, the shadow at the feet."""
    if passes is None:
        return ["no record of the passes that drew it beside it (the client writes one with VESK_SCREENSHOT_PASSES=1)"]
    if (passes.width, passes.height) != (picture.width, picture.height):
        return ["the passes beside it are %dx%d, the picture %dx%d" %
                (passes.width, passes.height, picture.width, picture.height)]
    # Each thing judged on what the passes say drew it, an effect's light over it left out there; the white and the
    # flat checks leave out every pixel of the effects' boxes.
    found = scene_check.problems(picture, passes, scene)
    scene_check.claim_effects(passes, scene)
    return (found + screen_passes.white_problems(picture, passes) +
            screen_passes.white_pixel_problems(picture, passes) + screen_passes.flat_problems(picture, passes) +
            screen_passes.sky_problems(picture, passes) +
            shadow_problems(picture, layout, passes) +
            scene_kinds.problems(picture, passes, scene, scene_check.PASS.get))


def walk_problems(folder):
    """The walk's screenshots: the shadow at the main character's feet where it stands, nothing pure white."""
    shots = sorted(glob.glob(os.path.join(folder, "screenshot", WALK_SHOTS)))
    found = []
    for shot in shots:
        with open(shot, "rb") as f:
            data = f.read()
        layout = demo_check.read_layout(os.path.splitext(shot)[0] + ".layout")
        try:
            # Every block in detail, with its colour: its pixels tell a thin white trunk, a flat ground or a figure of
            # one colour.
            picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
            passes = screen_passes.beside(shot)
            scene = scene_check.beside(shot)
        except (ValueError, KeyError, IndexError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        found += ["%s: %s" % (shot, problem) for problem in walk_frame_problems(picture, layout, passes, scene)]
    return found


def step_digit_problems(folder):
    """The damage digits each step's screenshot shows (its scene lists them), each lit and showing its digit; the walk's
    shots judge them with the rest."""
    found = []
    walk = set(glob.glob(os.path.join(folder, "screenshot", WALK_SHOTS)))
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        try:
            scene = None if shot in walk else scene_check.beside(shot)
            if not any(thing.kind == "digit" for thing in scene or []):
                continue
            passes = screen_passes.beside(shot)
            with open(shot, "rb") as f:
                picture = jpeg_blocks.read(f.read(), lambda bx, by: True)
        except (ValueError, KeyError, IndexError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        if passes is None:
            found.append("%s: no record of the passes that drew it beside it" % shot)
            continue
        found += ["%s: %s" % (shot, problem) for problem in scene_check.digits_problems(picture, passes, scene)]
    return found


def shots_text_problems(folder):
    """The texts of every screenshot read as their strings (text_check.py)."""
    found = []
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        try:
            found += ["%s: %s" % (shot, problem) for problem in text_check.shot_problems(shot)]
        except (ValueError, KeyError, IndexError) as error:
            found.append("%s: the screenshot or its texts cannot be read: %s" % (shot, error))
    return found


def main(argv):
    if len(argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2], argv[3], int(argv[4]), int(argv[5]))
    for problem in found:
        print("tour check: " + problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
