"""What a screenshot's frame held in view, as the client records it beside the screenshot when VESK_SCREENSHOT_SCENE=1
("<shot>.scene", app/demo/ScreenShotScene.h: each thing's kind, name, box on the screen and depth), judged against
the passes that drew its pixels (screen_passes.py): each thing big enough to judge drew a fair share of its box with
its own pass, where nothing nearer covers it, and what it drew is what it should be: a figure textured, a tree's
crown cut out against what lies behind it, the water and the sky in their colours (the sky with its gradient, no flat
sheet), the minimap's disc the map's picture, a name or a bubble its text. problems() names each thing missing or
wrong; read() and things() give the record, for tests too."""
import os

import scene_looks
import screen_passes

# The pass that draws each kind of thing.
PASS = {"character": "characters", "tree": "trees", "object": "objects", "water": "other", "sky": "sky",
        "minimap": "interface", "name": "interface", "bubble": "interface"}
# Drawn over the world: what these passes drew hides whatever lies below it (sparks, a board, the names).
OVER = ("interface", "effects")
# Pixels looked at: every STEP-th each way (enough for shares; a box is judged from this many pixels at least).
STEP, JUDGED = 2, 60
# A thing is judged when its box is this tall and wide at least (pixels), and the part nothing covers this share of it.
LEAST = {"character": (24, 12), "tree": (24, 24), "object": (16, 16), "water": (16, 32), "sky": (24, 64),
         "minimap": (32, 32), "name": (8, 12), "bubble": (8, 12)}
OPEN_SHARE = 0.3
# Of the part nothing covers, the thing's own pass drew this share at least (a figure fills about half of its box, a
# crown about half of its; what is not drawn at all, nothing).
SHARE = {"character": 0.15, "tree": 0.08, "object": 0.2, "water": 0.1, "sky": 0.3, "minimap": 0.6, "name": 0.1,
         "bubble": 0.1}
# A crown is cut out: the tree's pixels beside pixels of what lies behind it are this share of its pixels at least
# (leaves drawn as whole squares leave few).
CUT_SHARE = 0.02
# The sky is no flat sheet: its pixels' luma spread between their tenth and ninetieth hundredths this much at least.
SKY_SPREAD = 6
# The minimap's disc shows a picture: its pixels' luma spread so much, and its middle lit.
DISC_SPREAD, DISC_LIT = 12, 30
# Text: this many of its pixels far from the mean of their box (glyphs against their outline or the ground).
TEXT_CONTRAST, TEXT_PIXELS = 40, 6


class Thing:
    def __init__(self, kind, name, box, depth):
        self.kind, self.name, self.box, self.depth = kind, name, box, depth

    def label(self):
        if self.kind == "character":
            vid, role = (self.name.split() + ["other"])[:2]
            return "the main character" if role == "main" else "character %s" % vid
        if self.kind in ("name", "bubble"):
            return "the %s of character %s" % ("name" if self.kind == "name" else "chat bubble", self.name)
        if self.kind in ("sky", "minimap"):
            return "the " + self.kind
        return "the %s %s" % ({"object": "object", "tree": "tree at", "water": "water of patch"}[self.kind],
                              self.name)


def read(path):
    """The things recorded at path, None when there is no such file; a ValueError names what is broken."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return None
    if not lines or lines[0] != ["VESK", "scene", "1"]:
        raise ValueError("%s: not a scene record" % path)
    found = []
    for words in lines[1:]:
        if not words or words[0] == "size":
            continue
        try:
            at = words.index("box")
            box = tuple(int(w) for w in words[at + 1:at + 5])
            depth = float(words[at + 6]) if words[at + 5:at + 6] == ["depth"] else 0.0
        except (ValueError, IndexError):
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        if words[0] not in PASS or len(box) != 4:
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        found.append(Thing(words[0], " ".join(words[1:at]), box, depth))
    return found


def beside(shot):
    return read(os.path.splitext(shot)[0] + ".scene")


def things(*lines):
    """Things from (kind, name, (left, top, right, bottom), depth) tuples, for tests."""
    return [Thing(*line) for line in lines]


def pixels(box, width, height):
    left, top, right, bottom = box
    return [(x, y) for y in range(max(0, top), min(height, bottom), STEP)
            for x in range(max(0, left), min(width, right), STEP)]


def covered(thing, x, y, drawn, nearer):
    """Whether what drew pixel (x, y) lies over the thing: the interface or an effect, or a nearer thing of another
    pass whose box holds the pixel."""
    if drawn in OVER:
        return True
    return any(other.box[0] <= x < other.box[2] and other.box[1] <= y < other.box[3] and PASS[other.kind] == drawn
               for other in nearer)


def cut_problems(thing, picture, passes, own):
    """A crown cut out: its leaves' edges leave the tree's pixels beside others all over its box."""
    edge = sum(1 for x, y in own if any(0 <= x + dx < picture.width and 0 <= y + dy < picture.height and
                                        passes.at(x + dx, y + dy) != "trees"
                                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))))
    if len(own) >= JUDGED and edge < CUT_SHARE * len(own):
        return ["%s shows no cut-out leaves: %d of its %d pixels at an edge" % (thing.label(), edge, len(own))]
    return []


def spread(values):
    values = sorted(values)
    return values[len(values) * 9 // 10] - values[len(values) // 10] if values else 0


def sky_problems(thing, picture, own):
    """The sky's gradient and clouds: no flat sheet."""
    values = [picture.brightness(x, y) for x, y in own]
    if None in values or len(values) < JUDGED:
        return []
    if spread(values) < SKY_SPREAD:
        return ["the sky is a flat sheet: its pixels' luma within %d" % spread(values)]
    return []


def disc_problems(thing, picture, own):
    """The minimap's disc shows the map's picture: varied and lit, not one flat colour."""
    values = [picture.brightness(x, y) for x, y in own]
    if None in values or len(values) < JUDGED:
        return []
    middle = sorted(values)[len(values) // 2]
    if spread(values) < DISC_SPREAD or middle < DISC_LIT:
        return ["the minimap's disc shows no map: its pixels' luma within %d, the middle %d" %
                (spread(values), middle)]
    return []


def text_problems(thing, picture, own):
    """A name or a bubble shows text: pixels far from their block's mean."""
    contrast = sum(1 for x, y in own if picture.brightness(x, y) is not None and
                   abs(picture.brightness(x, y) - screen_passes.luma(picture.block_colour(x, y))) > TEXT_CONTRAST)
    if contrast < TEXT_PIXELS:
        return ["%s shows no text: %d pixels of it against the ground" % (thing.label(), contrast)]
    return []


def minimap_share_area(thing):
    """The disc inside the minimap's square: its middle, where the map always shows."""
    left, top, right, bottom = thing.box
    inset = (right - left) // 5
    return (left + inset, top + inset, right - inset, bottom - inset)


def problems(picture, passes, scene):
    """Each thing of the scene big enough to judge drawn by its own pass over a fair share of what nothing covers of
    its box, and drawn as it should be."""
    if scene is None:
        return ["no record of what it holds in view beside it (the client writes one with VESK_SCREENSHOT_SCENE=1)"]
    found = []
    waters = [thing for thing in scene if thing.kind == "water"]
    for thing in scene:
        if thing.kind == "water":
            continue
        found += thing_problems(thing, picture, passes, scene)
    if waters:
        found += water_problems(waters, picture, passes, scene)
        found += scene_looks.water_problems(waters, picture, passes, PASS.get)
    return found


def open_pixels(thing, box, picture, passes, scene):
    """The pixels of the box nothing over the thing covers, and of them those its pass drew; None when too few."""
    height, width = box[3] - box[1], box[2] - box[0]
    least_height, least_width = LEAST[thing.kind]
    if height < least_height or width < least_width:
        return None
    nearer = [other for other in scene if other is not thing and other.depth < thing.depth and other.kind not in
              ("sky", "water")] if thing.kind not in ("name", "bubble", "minimap") else []
    everything = pixels(box, picture.width, picture.height)
    seen, own = [], []
    for x, y in everything:
        drawn = passes.at(x, y)
        if drawn == PASS[thing.kind]:
            own.append((x, y))
            seen.append((x, y))
        elif thing.kind in ("name", "bubble", "minimap") or not covered(thing, x, y, drawn, nearer):
            seen.append((x, y))
    if len(seen) < JUDGED or len(seen) < OPEN_SHARE * len(everything):
        return None
    return seen, own


def thing_problems(thing, picture, passes, scene):
    box = minimap_share_area(thing) if thing.kind == "minimap" else thing.box
    found = open_pixels(thing, box, picture, passes, scene)
    if found is None:
        return []
    seen, own = found
    if len(own) < SHARE[thing.kind] * len(seen):
        return ["%s is not drawn: its pass drew %d of the %d pixels looked at in its box %d %d %d %d" %
                ((thing.label(), len(own), len(seen)) + tuple(thing.box))]
    if thing.kind == "character":
        return scene_looks.figure_problems(thing, picture, passes, scene, PASS.get)
    if thing.kind == "tree":
        found = cut_problems(thing, picture, passes, own)
        return found + scene_looks.shade_problems(thing, picture, passes, scene, PASS.get)
    if thing.kind == "object":
        return scene_looks.shade_problems(thing, picture, passes, scene, PASS.get)
    if thing.kind == "sky":
        return sky_problems(thing, picture, own)
    if thing.kind == "minimap":
        return disc_problems(thing, picture, own)
    if thing.kind in ("name", "bubble"):
        return text_problems(thing, picture, own)
    return []


def water_problems(waters, picture, passes, scene):
    """The water of the patches in view, judged together (a patch's box holds its shore too): its pass drew a share of
    the pixels of their boxes that nothing covers."""
    seen, own = set(), set()
    for thing in waters:
        found = open_pixels(thing, thing.box, picture, passes, scene)
        if found:
            seen.update(found[0])
            own.update(found[1])
    if len(seen) >= JUDGED and len(own) < SHARE["water"] * len(seen):
        return ["the water is not drawn: its pass drew %d of the %d pixels looked at in the boxes of %d patches" %
                (len(own), len(seen), len(waters))]
    return []
