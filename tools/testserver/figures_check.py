"""How the figures and what they hold look on a screenshot, from what the scene beside it records of each (a
character's race, its feet, its head bone and its body's box; a held weapon's box): a figure textured, not one flat
colour however it is lit (figure_problems(), judged with every listed thing, world_check.things_problems), its head
up at its head bone's end and drawn there, its clothes in the colour of its race's own pictures (the demo's
pictures.txt says which), what it holds drawn. Across shots: a walking figure's pose changes between shots a moment
apart, and the world moves under a character who walks. problems() judges one shot, pose_problems() and
move_problems() the tour's shots taken for them."""
import glob
import os
import re
import shlex

import effects_check
import guard
import jpeg_blocks
import pose_check
import records
import scene_check
import tally

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO_DATA = os.path.join(ROOT, "data", "demo")

# A figure's head is judged where its body's box is this tall at least (pixels): its head bone above its feet by this
# share of that height at least (the demo's walkers show 0.7 and more, the dog 0.3 and more; upside down, below
# them), and drawn: of the pixels within HEAD_REACH of the height round the point that nothing over the figure covers
# (HEAD_JUDGED at least), its pass drew this share.
HEAD_LEAST, HEAD_UP, HEAD_REACH, HEAD_JUDGED, HEAD_DRAWN = 30, 0.05, 0.1, 12, 0.25
# A figure's colour: of its coloured pixels (chroma this much at least, lit; judged from so many), those whose hue
# lies this near (degrees) the main colour of its race's pictures (its clothes; the dog's fur) are this share at least.
# The demo's figures show 0.03 and more (the main character seen from behind: its cap and belt), most 0.3 and more;
# the main character in the rival's clothes 0.00, with red and blue swapped the dog and the rival 0.00.
HUE_CHROMA, HUE_NEAR, HUE_JUDGED, HUE_SHARE = 30, 20, 300, 0.01
# A held weapon: where this many pixels of its box lie outside its holder's body and nothing covers them, its pass
# drew this many of them at least (the demo's rod 140 of 4300 on the fishing step's shot; not drawn, none).
WEAPON_JUDGED, WEAPON_DRAWN = 60, 12
# Between shots a moment apart of a walking figure, its outline (the pixels its pass drew, placed by its feet) differs
# by this share of the pixels of both at least somewhere among them (the demo's walk 0.085; one stance, gliding, 0.001
# at most; walking on the spot 0.021).
POSE_CHANGE, POSE_JUDGED, POSE_NEAR = 0.04, 150, 1
# Two outlines are compared where both could show, when each keeps this share of its pixels there at least.
POSE_SHOWN = 0.6
# Seen side-on, legs half a stride apart swap places in one outline: then the figure's own pixels tell, placed by its
# feet, their luma over their shot's middle luma. Of those both shots share (inside the outline), this share at least
# differs by LOOK_STEP of the middle between some two (20 runs of the demo's walk: 0.13 and more wherever the outline
# changed less than POSE_CHANGE; one stance in frames drawn apart 0.016 at most).
LOOK_CHANGE, LOOK_STEP = 0.08, 0.2
# The stance is judged from shots of so many frames drawn apart at least.
POSE_FRAMES = 3
# Between the walk's shots the world moves under the main character: the things it passes (trees, objects) lie this
# many pixels elsewhere on the screen between some two shots, their median (the demo's walk 246 at most between two
# legs; walking on the spot, 0 between legs of one way).
MOVE_PIXELS = 12


def race_palettes(data=DEMO_DATA):
    """{race number: (folder, [(r, g, b) of the main picture's colours])} from the demo's data: the race list of the
    loading script, races.txt's folders and the pictures pictures.txt paints there (the largest cloth first)."""
    try:
        with open(os.path.join(data, "packs", "root", "introloading.py")) as f:
            races = re.findall(r"\((\d+), \"#?(?:d:/quor work/)?([^\"]+?)/?\"\)", f.read())
        with open(os.path.join(data, "races.txt")) as f:
            folders = [line.split()[1] for line in f if line.strip() and not line.startswith("#")]
        with open(os.path.join(data, "pictures.txt")) as f:
            cloths = [shlex.split(line) for line in f if line.startswith("cloth ")]
    except OSError:
        return {}
    palettes = {}
    for number, name in races:
        folder = next((known for known in folders if known == name or known.endswith("/" + name)), None)
        if folder is None:
            continue
        pictures = []
        for words in cloths:
            if os.path.dirname(words[2]) == "quor work/" + folder:
                pictures.append((int(words[3]), [tuple(bytes.fromhex(c[:6])) for c in words[4:6]]))
        if pictures:
            size, colours = max(pictures, key=lambda picture: picture[0])
            palettes[int(number)] = (folder, colours)
    return palettes


def hue_apart(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def colour_share(picture, pixels, expected):
    """Of the coloured pixels (chroma HUE_CHROMA at least, lit), the share whose hue lies within HUE_NEAR of the
    expected one, and how many are coloured."""
    hues = [jpeg_blocks.hue(colour)[0] for colour in (picture.colour(x, y) for x, y in pixels)
            if colour is not None and max(colour) >= 40 and jpeg_blocks.hue(colour)[1] >= HUE_CHROMA]
    if not hues:
        return 0.0, 0
    return sum(1 for h in hues if hue_apart(h, expected) <= HUE_NEAR) / len(hues), len(hues)


def covered_by(thing, scene, x, y, kind_pass):
    """Whether a thing listed nearer than the thing, of a pass other than its own or a figure before it, holds the
    pixel in its box."""
    return any(other is not thing and other.depth < thing.depth and other.kind not in ("sky", "water", "weapon") and
               other.box[0] <= x < other.box[2] and other.box[1] <= y < other.box[3] for other in scene)


def head_problems(thing, passes, scene, kind_pass):
    """A figure's head bone up above its feet on the screen, and its pass drew round it."""
    head, feet, body = records.point(thing, "head"), records.point(thing, "feet"), records.point(thing, "body", 4)
    if not head or not feet or not body:
        return []
    height = body[3] - body[1]
    if height < HEAD_LEAST or not all(0 <= p[0] < passes.width and 0 <= p[1] < passes.height for p in (head, feet)):
        return []
    if feet[1] - head[1] < HEAD_UP * height:
        return ["%s stands on its head: its head bone at %d %d, its feet at %d %d" % ((thing.label(),) + head + feet)]
    reach = max(3, int(HEAD_REACH * height))
    own = kind_pass(thing.kind)
    seen = drawn = 0
    for y in range(max(0, head[1] - reach), min(passes.height, head[1] + reach + 1)):
        for x in range(max(0, head[0] - reach), min(passes.width, head[0] + reach + 1)):
            name = passes.at(x, y)
            if name in ("interface", "effects") or name != own and covered_by(thing, scene, x, y, kind_pass):
                continue
            seen += 1
            drawn += name == own
    if seen >= HEAD_JUDGED and drawn < HEAD_DRAWN * seen:
        return ["%s has no head at its head bone %d %d: its pass drew %d of the %d pixels round it" %
                ((thing.label(),) + head + (drawn, seen))]
    return []


def colour_problems(thing, picture, passes, scene, kind_pass, palettes, race=None):
    """A figure in its race's own colours: some share of its coloured pixels near its clothes' hue (or its fur's).
    The race is the one given (the server's), else the one the scene records."""
    race = (race,) if race is not None else records.point(thing, "race", 1)
    if race is None or race[0] not in palettes or picture is None or \
            scene_check.open_share(thing, scene) < FIGURE_OPEN:
        return []
    if scene_check.middle_open(thing, scene, kind_pass) < MIDDLE_OPEN:
        return []
    folder, colours = palettes[race[0]]
    pixels = [p for p in scene_check.inner(scene_check.own_pixels(thing, scene, passes, kind_pass))
              if picture.colour(*p) is not None]
    expected = jpeg_blocks.hue(colours[0])[0]
    share, count = colour_share(picture, pixels, expected)
    if count >= HUE_JUDGED and share < HUE_SHARE:
        return ["%s is not in its own colours: %d of its %d coloured pixels near the hue of its pictures' (%s) %d" %
                (thing.label(), round(share * count), count, folder, expected)]
    return []


def weapon_problems(thing, passes, scene, kind_pass):
    """What a figure holds drawn: its pass drew some of the weapon's box beyond its holder's body."""
    holder = next((other for other in scene if other.kind == "character" and other.name.split()[:1] ==
                   thing.name.split()[:1]), None)
    body = records.point(holder, "body", 4) if holder else None
    if body is None:
        return []
    own = kind_pass(thing.kind)
    seen = drawn = 0
    left, top, right, bottom = thing.box
    for y in range(max(0, top), min(passes.height, bottom)):
        for x in range(max(0, left), min(passes.width, right)):
            if body[0] <= x < body[2] and body[1] <= y < body[3]:
                continue
            name = passes.at(x, y)
            if name in ("interface", "effects") or name != own and covered_by(holder, scene, x, y, kind_pass):
                continue
            seen += 1
            drawn += name == own
    if seen >= WEAPON_JUDGED and drawn < WEAPON_DRAWN:
        return ["what character %s holds is not drawn: its pass drew %d of the %d pixels of its box %d %d %d %d "
                "beyond the body" % ((thing.name, drawn, seen) + tuple(thing.box))]
    return []


def problems(picture, passes, scene, kind_pass, palettes=None):
    """What the shot shows wrong of its figures and what they hold; picture may be None (the colours are then not
    judged)."""
    if scene is None or passes is None:
        return []
    if palettes is None:
        palettes = race_palettes()
    found = []
    for thing in scene:
        if thing.kind == "character":
            found += head_problems(thing, passes, scene, kind_pass)
            found += colour_problems(thing, picture, passes, scene, kind_pass, palettes)
        elif thing.kind == "weapon":
            found += weapon_problems(thing, passes, scene, kind_pass)
    return found


def outline(thing, scene, passes, kind_pass):
    """The pixels the figure's pass drew in its box, placed by its feet; None without its feet."""
    feet = records.point(thing, "feet")
    if feet is None:
        return None
    return {(x - feet[0], y - feet[1]) for x, y in scene_check.own_pixels(thing, scene, passes, kind_pass)}


def outline_change(a, b):
    """The share of two outlines' pixels with none of the other within POSE_NEAR pixels each way: a stance shifted by
    a pixel or drawn a pixel wider is the same stance."""
    def near(pixels):
        return {(x + dx, y + dy) for x, y in pixels for dx in range(-POSE_NEAR, POSE_NEAR + 1)
                for dy in range(-POSE_NEAR, POSE_NEAR + 1)}
    return (len(a - near(b)) + len(b - near(a))) / (len(a) + len(b))


def looks(thing, scene, passes, kind_pass, picture):
    """{(x, y) placed by the feet: luma over the middle luma} of the figure's inner pixels; None without them."""
    feet = records.point(thing, "feet")
    if feet is None or picture is None:
        return None
    pixels = [(x, y) for x, y in scene_check.inner(scene_check.own_pixels(thing, scene, passes, kind_pass))
              if picture.brightness(x, y) is not None]
    values = sorted(picture.brightness(x, y) for x, y in pixels)
    if not values or values[len(values) // 2] <= 0:
        return None
    middle = values[len(values) // 2]
    return {(x - feet[0], y - feet[1]): picture.brightness(x, y) / middle for x, y in pixels}


def look_change(a, b):
    """The share of the pixels two looks share that differ by LOOK_STEP at least; None when they share too few."""
    shared = [key for key in a if key in b]
    if len(shared) < POSE_JUDGED:
        return None
    return sum(1 for key in shared if abs(a[key] - b[key]) >= LOOK_STEP) / len(shared)


def hiding(thing, scene, passes, kind_pass):
    """Where, placed by the figure's feet, its outline cannot show: off the screen or in the other boxes of its pass."""
    feet = records.point(thing, "feet")
    others = [other.box for other in scene if other is not thing and other.kind != "weapon" and
              kind_pass(other.kind) == kind_pass(thing.kind)]

    def hidden(x, y):
        x, y = x + feet[0], y + feet[1]
        return not (0 <= x < passes.width and 0 <= y < passes.height) or any(
            o[0] <= x < o[2] and o[1] <= y < o[3] for o in others)
    return hidden


def shown_change(a, b):
    """outline_change of two (shape, hidden) where both could show; None when either keeps less than POSE_SHOWN of
    its outline there (a neighbour passing before the figure hides a part in one shot, not in the other)."""
    (shape_a, hidden_a), (shape_b, hidden_b) = a, b
    kept_a = {p for p in shape_a if not hidden_b(*p)}
    kept_b = {p for p in shape_b if not hidden_a(*p)}
    if len(kept_a) < max(POSE_JUDGED, POSE_SHOWN * len(shape_a)) or \
            len(kept_b) < max(POSE_JUDGED, POSE_SHOWN * len(shape_b)):
        return None
    return outline_change(kept_a, kept_b)


def pose_problems(shots, kind_pass):
    """[(shot, scene, passes[, picture])] of a main character told to walk, a moment apart: its outline or, with the
    picture, its pixels differ between some two. Each shot is judged whatever motion the game chose and whether or
    not the figure moved on the ground: told to walk, a figure the game keeps standing (or whose animation froze)
    shows one stance."""
    outlines, shown_in = [], {}
    for shot, scene, passes, *picture in shots:
        main = next((t for t in scene or [] if t.kind == "character" and t.name.endswith(" main")), None)
        shape = outline(main, scene, passes, kind_pass) if main and passes else None
        if shape is not None and len(shape) >= POSE_JUDGED:
            look = looks(main, scene, passes, kind_pass, picture[0] if picture else None)
            outlines.append((shot, (shape, hiding(main, scene, passes, kind_pass)), passes.frame(), look))
    # Two stances are compared where neither shot's neighbours hide the figure (shown_change): it is in view where
    # its outline shows outside the neighbours of every shot.
    for shot, (shape, _), frame, _ in outlines:
        if sum(1 for p in shape if not any(hidden(*p) for _, (_, hidden), _, _ in outlines)) >= \
                POSE_SHOWN * len(shape):
            shown_in.setdefault(frame, shot)
    # The stance is in view where the figure shows, outside the other figures' boxes, in as many frames as it is
    # judged from (passing behind a neighbour in one of three, it shows two stances alone, which may mirror each
    # other).
    if len(shown_in) >= POSE_FRAMES:
        for shot in shown_in.values():
            tally.in_view("stance", shot)
    # Two shots of one frame (none drawn between them on a busy machine) tell nothing of a pose: only shots whose
    # passes differ are compared. Nor do two frames alone: on a busy machine the figure's walk may have gone on by a
    # frame or two between them (its legs a pixel apart) while the world moved on under it.
    pairs = [(a, b) for i, a in enumerate(outlines) for b in outlines[i + 1:] if a[2] != b[2]]
    if len({frame for _, _, frame, _ in outlines}) < POSE_FRAMES:
        return []
    # A pair where either figure mostly hides behind another tells nothing, by its outline nor by its pixels; nor do
    # the pairs left, where they hold fewer frames than the stance is judged from (the figure hidden in the third
    # shot leaves one pair, whose two stances may mirror each other about the legs passing).
    pairs = [(a, b, shown_change(a[1], b[1])) for a, b in pairs]
    pairs = [(a, b, change) for a, b, change in pairs if change is not None]
    if len({shot[2] for a, b, _ in pairs for shot in (a, b)}) < POSE_FRAMES:
        return []
    changes = [change for _, _, change in pairs]
    for shot in {shot[0] for a, b, _ in pairs for shot in (a, b)}:
        tally.judged("stance", shot)
    if not changes or max(changes) >= POSE_CHANGE:
        return []
    shown = [look_change(a[3], b[3]) for a, b, _ in pairs if a[3] is not None and b[3] is not None]
    shown = [change for change in shown if change is not None]
    if shown and max(shown) >= LOOK_CHANGE:
        return []
    return ["%s: the main character keeps one stance while it is told to walk: its outline differs by %.2f at most%s "
            "between the %d shots a moment apart" % (outlines[-1][0], max(changes), ", its pixels by %.2f" %
                                                     max(shown) if shown else "", len(outlines))]


def shift(a, b):
    """How far the trees and objects of scene a lie elsewhere in scene b (pixels, their median: their middles across,
    their feet down), None without one in both."""
    before = {(t.kind, t.name): t.box for t in a or [] if t.kind in ("tree", "object")}
    moved = sorted(abs(t.box[0] + t.box[2] - before[(t.kind, t.name)][0] - before[(t.kind, t.name)][2]) / 2 +
                   abs(t.box[3] - before[(t.kind, t.name)][3]) for t in b or [] if (t.kind, t.name) in before)
    return moved[len(moved) // 2] if moved else None


def move_problems(shots):
    """[(shot, scene)] of a walk: the trees and objects in view lie elsewhere on the screen between some two shots."""
    shifts = [(shift(a, b), shot) for (_, a), (shot, b) in zip(shots, shots[1:]) if shift(a, b) is not None]
    if len(shifts) and max(shifts)[0] < MOVE_PIXELS:
        return ["%s: the main character does not walk: the things in view moved %d pixels at most between the %d "
                "shots of its walk" % (shifts[-1][1], max(shifts)[0], len(shots))]
    return []


def shot_problems(shot, kind_pass):
    """One shot judged by problems(), its picture read where its figures and the minimap's arrow are."""
    scene, passes = records.scene_beside(shot), records.passes_beside(shot)
    boxes = [thing.box for thing in scene or [] if thing.kind == "character"]
    if not boxes or passes is None:
        return []
    picture = jpeg_blocks.read_round(shot, boxes, colour=True)
    return problems(picture, passes, scene, kind_pass) + pose_check.problems(picture, passes, scene)


def stride(shot):
    """(shot, scene, passes, picture) of a stride's shot, its picture read round the main character."""
    scene, passes = records.scene_beside(shot), records.passes_beside(shot)
    boxes = [thing.box for thing in scene or [] if thing.kind == "character" and thing.name.endswith(" main")]
    return shot, scene, passes, jpeg_blocks.read_round(shot, boxes)


def folder_problems(folder, judged=()):
    """The tour's shots: each not among those judged already (with problems(), by the walk check) judged by
    shot_problems(); the stride shots' poses and the walk's shots' moves. Problems named "<shot>: <what>"."""
    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
    found = []
    unreadable = "the screenshot, its passes or its scene cannot be read"
    for shot in shots:
        if shot not in judged:
            found += guard.named(shot, guard.reading(shot_problems, unreadable, UNREADABLE), shot, records.PASS.get)
    walk = ", ".join(os.path.basename(shot) for shot in shots if re.search(r"_(stride|walk)\d+\.jpg$", shot))
    return found + guard.whole("the walk's shots (%s)" % walk, guard.reading(
        walk_problems, "the walk's shots' passes or scenes cannot be read", UNREADABLE), shots)


# What a broken record beside a shot raises as it is read (named by records_check.py too).
UNREADABLE = (ValueError, KeyError, IndexError)


def walk_problems(shots):
    """The stride shots' poses and the walk's shots' moves, of the tour's shots."""
    strides = [stride(shot) for shot in shots if re.search(r"_stride\d+\.jpg$", shot)]
    walks = [(shot, records.scene_beside(shot)) for shot in shots if re.search(r"_walk\d+\.jpg$", shot)]
    return pose_problems(strides, records.PASS.get) + move_problems(walks)


# A pixel is varied when its luma is this much above or below both its neighbours DETAIL_STEP pixels away, across or
# down; or when its chromaticity (r, g, b over their sum) lies this far from the thing's middle one, summed over r
# and g, where it is lit enough to tell (r + g + b this much) and away from a step of brightness (within HUE_EDGE of
# its neighbours REACH each way).
DETAIL, DETAIL_STEP = 6, 2


HUE, HUE_LIT, HUE_EDGE = 0.15, 60, 16


# Judged from this many pixels: a figure textured has this share of them varied at least. The demo's figures show
# 0.254 and more (929 of them on the walk's and the visit's shots of 28 runs), a figure painted one colour 0.166 at
# most (the dog grey, its legs' shaded faces thin lines; red 0.126, black 0.013, the others 0.065).
FIGURE_JUDGED, FIGURE_VARIED = 400, 0.2


# A figure's looks are judged where this share of the middle of its box at least lies outside the other figures'
# boxes: behind or before another, a figure shows there its arms or its head alone (one flat skin, no clothes).
MIDDLE_OPEN = 0.5


# A figure in the shade shows little of its texture (the wild dog's weave, a few hundredths of its light, sinks into
# the picture's grain): its judged pixels' middle luma this much at least. The demo's dog in the shade, side-on,
# shows 36 and 0.12 to 0.21 of its pixels varied; lit, 46 and up and 0.25 and more; painted grey, 60 and up.
FIGURE_LIT = 45


# A figure's look is judged where this share of its box at least lies outside the boxes of the other figures: their
# pixels there are left out (either may have drawn them), and what is left of a figure among others is a part of it,
# its head or an arm and a leg beside a neighbour, skin or cloth of one colour. The demo's walker so, 0.40 to 0.56 of
# its box open, shows 0.11 to 0.13 of its pixels varied and 0.01 in its clothes' hue; 0.59 open and more, 0.32 varied.
FIGURE_OPEN = 0.7


def varied(picture, pixels):
    """How many of the pixels show detail or another hue than the middle one."""
    step = DETAIL_STEP

    def detail(x, y):
        v = picture.brightness(x, y)
        for a, b in ((picture.brightness(x - step, y), picture.brightness(x + step, y)),
                     (picture.brightness(x, y - step), picture.brightness(x, y + step))):
            if None not in (a, b) and (v > max(a, b) + DETAIL or v < min(a, b) - DETAIL):
                return True
        return False
    def smooth(x, y):
        # Away from a step in brightness: the picture's colour is coarser than its brightness, and an edge's pixels
        # take some of the hue beyond it.
        values = [picture.brightness(x + d, y) for d in range(-scene_check.REACH, scene_check.REACH + 1)] + [
            picture.brightness(x, y + d) for d in range(-scene_check.REACH, scene_check.REACH + 1)]
        return None not in values and max(values) - min(values) <= HUE_EDGE
    hues = {}
    for x, y in pixels:
        colour = picture.colour(x, y)
        if colour and sum(colour) >= HUE_LIT and smooth(x, y):
            hues[(x, y)] = (colour[0] / sum(colour), colour[1] / sum(colour))
    middle = (sorted(h[0] for h in hues.values())[len(hues) // 2],
              sorted(h[1] for h in hues.values())[len(hues) // 2]) if hues else (0, 0)
    return sum(1 for x, y in pixels if detail(x, y) or (x, y) in hues and
               abs(hues[(x, y)][0] - middle[0]) + abs(hues[(x, y)][1] - middle[1]) > HUE)


def figure_problems(thing, picture, passes, scene, kind_pass):
    """A figure textured by the characters' pass: enough of its own pixels varied, where its body shows and enough of
    it lies outside the other figures' boxes."""
    tally.in_view("figures")
    if scene_check.middle_open(thing, scene, kind_pass) < MIDDLE_OPEN or scene_check.open_share(thing, scene) < FIGURE_OPEN:
        return []
    judged = [(x, y) for x, y in scene_check.inner(scene_check.own_pixels(thing, scene, passes, kind_pass))
              if picture.brightness(x, y) is not None]
    judged = effects_check.unlit(judged, picture, scene, FIGURE_JUDGED)
    if len(judged) < FIGURE_JUDGED:
        return []
    if sorted(picture.brightness(x, y) for x, y in judged)[len(judged) // 2] < FIGURE_LIT:
        return []
    tally.judged("figures")
    count = varied(picture, judged)
    if count < FIGURE_VARIED * len(judged):
        return ["%s is drawn without texture, one flat colour: %d of its %d pixels show detail or another hue" %
                (thing.label(), count, len(judged))]
    return []
