"""What a screenshot's frame held in view, as the client records it beside the screenshot when VESK_SCREENSHOT_SCENE=1
("<shot>.scene", app/demo/ScreenShotScene.h: each thing's kind, name, box on the screen and depth), judged against
the passes that drew its pixels (screen_passes.py): each thing big enough to judge drew a fair share of its box with
its own pass, where nothing nearer covers it, and what it drew is what it should be: a figure textured, a tree's
crown cut out against what lies behind it (and the trees standing on the ground), the water and the sky in their
colours (the sky with its gradient, no flat sheet), the minimap's disc the map's picture, a name or a bubble its text,
a damage digit lit over what lies behind it and showing its own digit. problems() names each thing missing or wrong;
read() and things() give the record, for tests too."""
import itertools
import os

import scene_looks
import screen_passes
import tour_screen

# The pass that draws each kind of thing.
PASS = {"character": "characters", "tree": "trees", "object": "objects", "water": "other", "sky": "sky",
        "minimap": "interface", "name": "interface", "bubble": "interface", "digit": "effects",
        "effect": "effects", "weapon": "characters", "arrow": "interface", "item": "effects"}
# Judged elsewhere: what a figure holds, the minimap's arrow (scene_kinds.py), the items on the ground (names_check.py).
KINDS_ELSEWHERE = ("weapon", "arrow", "item")
# Drawn over the world: what these passes drew hides whatever lies below it (sparks, a board, the names).
OVER = ("interface", "effects")
# Pixels looked at: every STEP-th each way (enough for shares; a box is judged from this many pixels at least).
STEP, JUDGED = 2, 60
# A thing is judged when its box is this tall and wide at least (pixels), and the part nothing covers this share of it.
LEAST = {"character": (24, 12), "tree": (24, 24), "object": (16, 16), "water": (16, 32), "sky": (24, 64),
         "minimap": (32, 32), "name": (8, 12), "bubble": (8, 12), "digit": (16, 8)}
OPEN_SHARE = 0.3
# Of the part nothing covers, the thing's own pass drew this share at least (a figure fills about half of its box, a
# crown about half of its; what is not drawn at all, nothing).
SHARE = {"character": 0.15, "tree": 0.08, "object": 0.2, "water": 0.1, "sky": 0.3, "minimap": 0.6, "name": 0.1,
         "bubble": 0.1}
# The water is judged from this many pixels of the middles of its patches' boxes at least: a sliver of the lake at the
# screen's edge, or its far shore, shows too little of it beside the ground (the bank before it hides the rest).
WATER_JUDGED = 4 * JUDGED
# A box's middle is judged from this many pixels at least.
MIDDLE_JUDGED = JUDGED // 2
# A crown is cut out: along the rows and columns of its box, the leaves' ragged edges leave runs of the tree's pixels
# and of what lies behind them at most CUT_RUN long between two edges; of the edges this share at least close one
# (the demo's crowns 0.22 and up; leaves drawn as whole squares give straight edges and long runs, 0.08 at most). A
# box is judged from so many edges.
CUT_RUN, CUT_SHARE, CUT_EDGES = 3, 0.13, 60
# The trees stand on the ground: where their pass drew this many pixels at least, their edges along the rows beside
# the ground's are this many at least, or this share of their pixels with the ground right under them (their visible
# lower edge, so many at least to judge). A trunk before the ground gives two edges a row over a foot a few pixels
# wide, a crown's lower leaves a ragged edge; trees the ground was drawn over, wherever it lies behind them, keep them
# only against the sky and end on a long straight cut, whose slope gives a few edges (14 at most). The demo's shots
# give 20 and more where the house, the figures, the minimap or a board hide most of the trunks.
STANDING_PIXELS, STANDING_EDGES, STANDING_SHARE, STANDING_BOTTOM = 2000, 40, 0.3, 40
# The sky is no flat sheet: its pixels' luma spread between their tenth and ninetieth hundredths this much at least.
SKY_SPREAD = 6
# The minimap's disc shows a picture: its pixels' luma spread so much, and its middle lit.
DISC_SPREAD, DISC_LIT = 12, 30
# A damage digit adds light, so the effects pass claims none of its pixels: of the pixels of its box nothing covers,
# those brighter than the ground under them (lit_pixels: the ground on both sides, a DIGIT_AWAY-th of the box's
# height away, past a bar's width) are DIGIT_LIT of them for each bar of its seven at least; and read as a seven-bar
# digit (tour_screen.read_digit), they show its own. Brighter means DIGIT_RISE, or over a bright ground (the sky, the
# lit lake), where the added light reaches white sooner, half the light left above it (DIGIT_HEADROOM), DIGIT_LEAST
# at least.
DIGIT_RISE, DIGIT_HEADROOM, DIGIT_LEAST, DIGIT_LIT, DIGIT_AWAY = 50, 0.5, 12, 0.012, 6
# Of its lit pixels, this share at least lies in its glyph (the columns and rows that hold its bars).
DIGIT_INSIDE = 0.8
# Where the glyph lies in a digit's box, shares of its width and height in from the left, top, right and bottom (the
# demo's digit pictures); a digit is judged only where this share of its own bars' pixels at least can be read, not
# hidden by a nearer figure or a text (the ground beside a "1" behind the head tells nothing of it).
DIGIT_GLYPH, DIGIT_BARS_READ = (0.22, 0.15, 0.15, 0.1), 0.3
# Text: this many of its pixels far from the mean of their box (glyphs against their outline or the ground).
TEXT_CONTRAST, TEXT_PIXELS = 40, 6


class Thing:
    def __init__(self, kind, name, box, depth, more=()):
        self.kind, self.name, self.box, self.depth = kind, name, box, depth
        self.more = tuple(more)  # the record's words after the depth (scene_kinds.more reads them)

    def label(self):
        if self.kind == "character":
            vid, role = (self.name.split() + ["other"])[:2]
            return "the main character" if role == "main" else "character %s" % vid
        if self.kind in ("name", "bubble"):
            return "the %s of character %s" % ("name" if self.kind == "name" else "chat bubble", self.name)
        if self.kind == "digit":
            vid, number, place = (self.name.split() + ["?", "?", "?"])[:3]
            return "the damage digit %s of %s over character %s" % (digit_of(number, place), number, vid)
        if self.kind in ("sky", "minimap"):
            return "the " + self.kind
        if self.kind in KINDS_ELSEWHERE:
            return "the %s of %s" % (self.kind, self.name)
        return "the %s %s" % ({"object": "object", "tree": "tree at", "water": "water of patch"}[self.kind],
                              self.name)


def read(path):
    """The things recorded at path, None when there is no such file; a ValueError names what is broken."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    return parse(text, path)


def parse(text, path):
    """The things of a record's text; a ValueError names what is broken, and the path."""
    lines = [line.split() for line in text.splitlines()]
    if not lines or lines[0] != ["VESK", "scene", "1"]:
        raise ValueError("%s: not a scene record" % path)
    found = []
    for words in lines[1:]:
        if not words or words[0] in ("size", "end"):
            continue
        try:
            at = words.index("box")
            box = tuple(int(w) for w in words[at + 1:at + 5])
            depth = float(words[at + 6]) if words[at + 5:at + 6] == ["depth"] else 0.0
        except (ValueError, IndexError):
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        if words[0] not in PASS or len(box) != 4:
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        found.append(Thing(words[0], " ".join(words[1:at]), box, depth, words[at + 7:] if words[at + 5:at + 6] == ["depth"] else ()))
    return found


def beside(shot):
    return read(os.path.splitext(shot)[0] + ".scene")


def things(*lines):
    """Things from (kind, name, (left, top, right, bottom), depth[, more words]) tuples, for tests."""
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


def crown_lines(thing, passes, nearer):
    """The rows and the columns of the tree's box, a value a pixel: 1 the trees' pass drew it, 0 what lies behind,
    2 what lies over the tree (the interface, an effect, a nearer thing inside its own box)."""
    left, top, right, bottom = (max(0, thing.box[0]), max(0, thing.box[1]), min(passes.width, thing.box[2]),
                                min(passes.height, thing.box[3]))
    values = bytearray(256)
    for name in OVER:
        if passes.tag(name) is not None:
            values[passes.tag(name)] = 2
    if passes.tag("trees") is not None:
        values[passes.tag("trees")] = 1
    covers = [(other.box, passes.tag(PASS[other.kind])) for other in nearer if PASS[other.kind] != "trees"]
    rows = []
    for y in range(top, bottom):
        tags = passes.row(y, left, right)
        row = bytearray(tags.translate(values))
        for (x0, y0, x1, y1), tag in covers:
            if tag is not None and y0 <= y < y1:
                for x in range(max(x0, left), min(x1, right)):
                    if tags[x - left] == tag:
                        row[x - left] = 2
        rows.append(bytes(row))
    return rows + [bytes(column) for column in zip(*rows)]


def short_runs(lines):
    """Of the edges between the tree and what lies behind it along the lines, how many, and how many close a run at
    most CUT_RUN long that an edge opened."""
    edges = short = 0
    for line in lines:
        opened, start = False, 0
        for value, group in itertools.groupby(line):
            run = len(list(group))
            closed = value != 2 and start + run < len(line) and line[start + run] != 2
            edges += closed
            short += closed and opened and run <= CUT_RUN
            opened, start = closed, start + run
    return edges, short


def cut_problems(thing, passes, nearer):
    """A crown cut out: its leaves' edges ragged, short runs of leaves and gaps between them, not the long straight
    edges of leaves drawn as whole squares."""
    edges, short = short_runs(crown_lines(thing, passes, nearer))
    if edges >= CUT_EDGES and short < CUT_SHARE * edges:
        return ["%s shows no cut-out leaves: %d of the %d edges of its leaves close a run of %d pixels at most" %
                (thing.label(), short, edges, CUT_RUN)]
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


def middle(box, width=None, height=None):
    """The middle half of a box each way: where a figure's body, a crown, a house or a lake lies, not the corners
    beside a round crown or the shore round the water; a thing whose middle is hidden is not judged. Along a way the
    screen's edge (width, height: when given) cuts the box, its middle lies elsewhere: there the whole of what shows."""
    left, top, right, bottom = box
    across = 0 if width and (left <= 0 or right >= width) else (right - left) // 4
    down = 0 if height and (top <= 0 or bottom >= height) else (bottom - top) // 4
    return (left + across, top + down, right - across, bottom - down)


def drawn_pixels(thing, picture, passes, scene, whole=None):
    """The pixels that tell whether the thing is drawn, (seen, own) as open_pixels gives them (whole: those of its
    whole box, when known), or None: those of its box's middle where enough of it is open; else a figure's whole box
    (tight round its body, and a figure before another may show only its legs), else none (a house and the minimap
    over a tree leave the corners beside its crown)."""
    if thing.kind == "minimap":
        return open_pixels(thing, minimap_share_area(thing), picture, passes, scene)
    if thing.kind not in ("character", "tree", "object", "water"):
        return whole or open_pixels(thing, thing.box, picture, passes, scene)
    # A lake's patch cut by the screen's edge may show its shore alone there.
    size = (picture.width, picture.height) if thing.kind != "water" else ()
    found = open_pixels(thing, middle(thing.box, *size), picture, passes, scene, MIDDLE_JUDGED)
    if found is None and thing.kind == "character":
        found = whole or open_pixels(thing, thing.box, picture, passes, scene)
    return found


def claim_effects(passes, scene, picture):
    """The effects listed claim in the passes the pixels their light may have drawn: it is added over the world, writes
    no pass of its own, and a glow may turn a figure's or the ground's pixels white. Of their particles' boxes
    (scene_looks.effect_boxes), those brighter than the world's own light (effect_light); a box however large claims
    no more. A digit's box stays as drawn: it is judged."""
    if scene:
        # The light an effect carries with its sparks (a bolt's) lights the ground and the figures round them: a quad's
        # reach is its box grown by its own size each way.
        quads = scene_looks.effect_boxes(scene)
        boxes = [grown(box, 1) for box in quads]
        # A bolt's light falls on the figure it flies at, past its sparks' glow: a figure within twice a quad's size
        # of it may be lit over its whole box.
        boxes += [thing.box for thing in scene if thing.kind == "character" and
                  any(touches(thing.box, grown(box, 2)) for box in quads)]
        passes.claim_pixels(effect_light(picture, passes, boxes), "effects")


def grown(box, times):
    """The box (left, top, right, bottom) grown each way by times its own size."""
    left, top, right, bottom = box
    return (left - times * (right - left), top - times * (bottom - top), right + times * (right - left),
            bottom + times * (bottom - top))


def touches(a, b):
    """Whether boxes a and b (left, top, right, bottom) share a pixel."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


# An effect's light rises above the world's own: a pixel of its boxes this much brighter (luma) than the LIGHT_PART-th
# of the pixels its pass drew outside them (of its pixels inside them, where too few lie outside) may be its light,
# and so may those within LIGHT_NEAR of one (a spark's glow fades out round its middle). The demo's pick-up sparks
# lift the grass by 60 to 150 and turn their middles white; a shadow or ground painted white stays as it was.
LIGHT_RISE, LIGHT_PART, LIGHT_NEAR = 40, 0.9, 3


def effect_light(picture, passes, boxes):
    """The pixels of the boxes an effect's light may have drawn (see LIGHT_RISE) over the world's passes: the sky's
    clouds are brighter than its blue, and an effect's light there only adds to them; the interface lies over it."""
    width, height = passes.width, passes.height
    inside = bytearray(width * height)
    for left, top, right, bottom in boxes:
        for y in range(max(0, top), min(height, bottom)):
            inside[y * width + max(0, left):y * width + min(width, right)] = b"\1" * max(0, min(width, right) -
                                                                                    max(0, left))
    if not any(inside):
        return set()

    def level(x, y):
        # A block read without its pixels gives its mean.
        value = picture.brightness(x, y)
        return screen_passes.luma(picture.block_colour(x, y)) if value is None else value

    outside, within = {}, {}
    for y in range(0, height, STEP):
        for x in range(0, width, STEP):
            (within if inside[y * width + x] else outside).setdefault(passes.at(x, y), []).append(level(x, y))
    levels = {}
    for name in set(outside) | set(within):
        values = sorted(outside.get(name, []))
        if len(values) < JUDGED:
            values = sorted(values + within.get(name, []))
        levels[name] = values[int(len(values) * LIGHT_PART)] + LIGHT_RISE
    lit = set()
    for y in range(height):
        row = y * width
        for x in range(width):
            if inside[row + x] and passes.at(x, y) in screen_passes.WORLD:
                value = level(x, y)
                if value > levels.get(passes.at(x, y), 255):
                    lit.add((x, y))
    near = range(-LIGHT_NEAR, LIGHT_NEAR + 1)
    return {(x + dx, y + dy) for x, y in lit for dy in near for dx in near
            if 0 <= x + dx < width and 0 <= y + dy < height and inside[(y + dy) * width + x + dx] and
            passes.at(x + dx, y + dy) in screen_passes.WORLD}


def problems(picture, passes, scene):
    """Each thing of the scene big enough to judge drawn by its own pass over a fair share of what nothing covers of
    its box, and drawn as it should be."""
    if scene is None:
        return ["no record of what it holds in view beside it (the client writes one with VESK_SCREENSHOT_SCENE=1)"]
    found = []
    waters = [thing for thing in scene if thing.kind == "water"]
    for thing in scene:
        if thing.kind in ("water", "effect") + KINDS_ELSEWHERE:
            continue
        found += thing_problems(thing, picture, passes, scene)
    if waters:
        found += water_problems(waters, picture, passes, scene)
        found += scene_looks.water_problems(waters, picture, passes, PASS.get)
    return found + standing_problems(passes, scene)


def standing_problems(passes, scene):
    """The trees in view stand on the ground: their trunks and their crowns' lower edges beside the ground, not cut
    off wherever the ground lies behind them (the ground drawn over them)."""
    if not any(thing.kind == "tree" for thing in scene):
        return []
    marks = bytearray(b"." * 256)
    for name, mark in (("trees", b"T"), ("terrain", b"G"), ("terrain_shadows", b"G")):
        if passes.tag(name) is not None:
            marks[passes.tag(name)] = mark[0]
    drawn = edges = bottom = 0
    above = None
    for y in range(passes.height):
        row = passes.row(y, 0, passes.width).translate(marks)
        drawn += row.count(b"T")
        edges += row.count(b"TG") + row.count(b"GT")
        if above is not None:
            bottom += sum(1 for a, b in zip(above, row) if a == 84 and b == 71)  # "T" over "G"
        above = row
    if drawn >= STANDING_PIXELS and edges < STANDING_EDGES and bottom >= STANDING_BOTTOM and \
            edges < STANDING_SHARE * bottom:
        return ["the trees stand on no ground: %d edges of their %d pixels beside the ground's along the rows, their "
                "lower edge on the ground %d pixels long" % (edges, drawn, bottom)]
    return []


def nearer_things(thing, scene):
    """The things that may lie over the thing: those listed nearer (a name, a bubble, the minimap lie over all)."""
    if thing.kind in ("name", "bubble", "minimap"):
        return []
    return [other for other in scene if other is not thing and other.depth < thing.depth and other.kind not in
            ("sky", "water") + KINDS_ELSEWHERE]


def open_pixels(thing, box, picture, passes, scene, least=None):
    """The pixels of the box nothing over the thing covers, and of them those its pass drew; None when the thing is too
    small or too few of them are open."""
    height, width = thing.box[3] - thing.box[1], thing.box[2] - thing.box[0]
    least_height, least_width = LEAST[thing.kind]
    if height < least_height or width < least_width:
        return None
    # Another thing's own pixels inside its box hide this one or stand where it is not: either way they tell nothing of
    # it, whichever is listed nearer (a thing's depth is its box's nearest corner's: a wide house behind a tree may
    # have one nearer than the tree's).
    nearer = [other for other in scene if other is not thing and other.kind not in ("sky", "water")]
    # Where a figure's box overlaps the box of one standing behind it, that one may have drawn what the characters'
    # pass drew there: the overlap tells nothing of this one (a figure not drawn before another).
    behind = [other.box for other in scene if other is not thing and other.kind == thing.kind == "character" and
              other.depth > thing.depth]
    everything = pixels(box, picture.width, picture.height)
    seen, own = [], []
    for x, y in everything:
        if any(left <= x < right and top <= y < bottom for left, top, right, bottom in behind):
            continue
        drawn = passes.at(x, y)
        if drawn == PASS[thing.kind]:
            own.append((x, y))
            seen.append((x, y))
        elif thing.kind in ("name", "bubble", "minimap") or not covered(thing, x, y, drawn, nearer):
            seen.append((x, y))
    if len(seen) < (least or JUDGED) or len(seen) < OPEN_SHARE * len(everything):
        return None
    return seen, own


def thing_problems(thing, picture, passes, scene):
    if thing.kind == "digit":
        return digit_problems(thing, picture, passes, scene)
    whole = open_pixels(thing, thing.box, picture, passes, scene)
    if whole is None:
        return []
    found = drawn_pixels(thing, picture, passes, scene, whole)
    seen, own = found or ([], [])
    if found and len(own) < SHARE[thing.kind] * len(seen):
        return ["%s is not drawn: its pass drew %d of the %d pixels looked at in its box %d %d %d %d" %
                ((thing.label(), len(own), len(seen)) + tuple(thing.box))]
    if thing.kind == "character":
        return scene_looks.figure_problems(thing, picture, passes, scene, PASS.get)
    if thing.kind == "tree":
        found = cut_problems(thing, passes, nearer_things(thing, scene))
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
        found = drawn_pixels(thing, picture, passes, scene)
        if found:
            seen.update(found[0])
            own.update(found[1])
    if len(seen) >= WATER_JUDGED and len(own) < SHARE["water"] * len(seen):
        return ["the water is not drawn: its pass drew %d of the %d pixels looked at in the boxes of %d patches" %
                (len(own), len(seen), len(waters))]
    return []


def digit_of(number, place):
    """The digit of the number at the place (0 the ones), or "?"."""
    try:
        return int(number) // 10 ** int(place) % 10
    except ValueError:
        return "?"


def digit_problems(thing, picture, passes, scene):
    """A damage digit lights a fair share of its box for the bars it has, and the lit pixels show it."""
    left, top, right, bottom = thing.box
    least_height, least_width = LEAST["digit"]
    if bottom - top < least_height or right - left < least_width:
        return []
    # What another listed thing drew in its box is no light of the digit's (the stripes of a figure beside it),
    # whichever is listed nearer.
    nearer = [other for other in scene if other is not thing and other.kind not in ("sky", "water", "digit", "effect")]
    # A name or a bubble lies over the digit all over its box: its text's outline and blur are no light of the digit.
    texts = [other.box for other in scene if other.kind in ("name", "bubble")]
    not_trees = [other for other in nearer if other.kind != "tree"]

    def ground(x, y):
        # Not what the interface (a text's letters and outline) or a nearer thing drew there; a trunk listed nearer
        # may stand behind the digit (see below), and is ground.
        drawn = passes.at(x, y)
        return drawn == "effects" or not covered(thing, x, y, drawn, not_trees)

    def across_ground(x, y, dx, dy):
        # A bar's light is read against the ground a bar's width and more away across it: where a text or a nearer
        # thing drew there (a chat line's white over a flat bar, the head beside an upright one), it cannot show.
        return all(ground(x + sx, y + sy) for sx, sy in ((-dx, -dy), (dx, dy))
                   if 0 <= x + sx < picture.width and 0 <= y + sy < picture.height)

    everything = [(x, y) for y in range(max(0, top), min(picture.height, bottom))
                  for x in range(max(0, left), min(picture.width, right))]
    seen = [(x, y) for x, y in everything
            if (passes.at(x, y) == "effects" or not covered(thing, x, y, passes.at(x, y), nearer)) and
            picture.brightness(x, y) is not None and
            not any(box[0] <= x < box[2] and box[1] <= y < box[3] for box in texts)]
    # Over ground so light that white rises less than a digit's least light above it (a sunlit white shore) no digit
    # can show: those pixels are judged as covered ones.
    away = max(2, (bottom - top) // DIGIT_AWAY)
    seen = [(x, y) for x, y in seen if has_room(picture, x, y, away)]
    if len(seen) < JUDGED or len(seen) < OPEN_SHARE * len(everything):
        return []
    # A tree's depth is its crown's nearest corner: its trunk listed nearer may stand behind the digit and show its
    # light. Whether the digit is drawn is told by those pixels too; it is read only where nothing is listed nearer.
    looked = set(seen)
    trunks = [(x, y) for x, y in everything if (x, y) not in looked and picture.brightness(x, y) is not None and
              passes.at(x, y) == PASS["tree"] and
              not covered(thing, x, y, passes.at(x, y), not_trees) and
              not any(box[0] <= x < box[2] and box[1] <= y < box[3] for box in texts) and
              has_room(picture, x, y, away)]
    digit = digit_of(*(thing.name.split() + ["?", "?"])[1:3])
    own = bar_pixels(digit, thing.box)
    looked |= set(trunks)
    if sum(1 for (x, y), (dx, dy) in own.items() if (x, y) in looked and across_ground(x, y, dx * away, dy * away)) < \
            DIGIT_BARS_READ * len(own):
        return []
    lit = lit_pixels(seen + trunks, picture, thing.box)
    bars = len(tour_screen.SEGMENTS.get(digit, "abcdefg"))
    if len(lit) < DIGIT_LIT * bars * len(seen + trunks):
        return ["%s is not drawn: %d of the %d pixels looked at in its box %d %d %d %d lit above the ground" %
                ((thing.label(), len(lit), len(seen + trunks)) + tuple(thing.box))]
    if len(seen) < len(everything):
        return []  # read only whole: a bar under a name reads as none
    # The glyph: the lit pixels its bars join (a speck or a pebble of the ground lies apart); a "1" three pixels wide.
    # Scaled down, a bar may end a pixel short of the next one's corner: a one-pixel gap still joins them.
    bars_lit = largest_patch(lit, reach=2)
    columns = [x for x, y in bars_lit if sum(1 for other in bars_lit if other[0] == x) >= 2]
    rows = [y for x, y in bars_lit if sum(1 for other in bars_lit if other[1] == y) >= 2]
    if not columns or not rows:
        return ["%s shows no digit: %d of the %d pixels looked at lit, apart" % (thing.label(), len(lit), len(seen))]
    glyph = (min(min(columns), max(columns) - 2), min(rows), max(columns), max(rows))
    shown = tour_screen.read_digit(lambda x, y: (x, y) in lit, glyph)
    # A digit's bars round dark holes, and nothing else lit in its box (a bright edge behind it fills its glyph).
    inside = sum(1 for x, y in lit if glyph[0] <= x <= glyph[2] and glyph[1] <= y <= glyph[3])
    if shown not in (None, 1) and holes_lit(lit, glyph) or inside < DIGIT_INSIDE * len(lit):
        shown = None
    if shown != digit:
        return ["%s shows %s: %d of the %d pixels looked at lit, %d %d %d %d" %
                ((thing.label(), "no digit" if shown is None else "a %d" % shown, len(lit), len(seen)) + glyph)]
    return []


def bar_pixels(digit, box):
    """{pixel: the way across its bar} of the digit's bars (all seven for an unknown one) where its glyph lies in the
    box."""
    width, height = box[2] - box[0], box[3] - box[1]
    left, top = box[0] + round(DIGIT_GLYPH[0] * width), box[1] + round(DIGIT_GLYPH[1] * height)
    right, bottom = box[2] - round(DIGIT_GLYPH[2] * width), box[3] - round(DIGIT_GLYPH[3] * height)
    thick, middle = max(2, (right - left) // 4), (top + bottom) // 2
    bars = {"a": (left, top, right, top + thick), "g": (left, middle - thick // 2, right, middle + (thick + 1) // 2),
            "d": (left, bottom - thick, right, bottom), "f": (left, top, left + thick, middle),
            "b": (right - thick, top, right, middle), "e": (left, middle, left + thick, bottom),
            "c": (right - thick, middle, right, bottom)}
    return {(x, y): (0, 1) if bar in "agd" else (1, 0) for bar in tour_screen.SEGMENTS.get(digit, "abcdefg")
            for x0, y0, x1, y1 in [bars[bar]] for x in range(x0, x1) for y in range(y0, y1)}


def has_room(picture, x, y, away):
    """Whether the ground a bar's width and more away on both sides, across or down, leaves a digit's light room to
    rise above it."""
    for dx, dy in ((away, 0), (0, away)):
        sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
        if None not in sides and max(sides) + DIGIT_LEAST < 255:
            return True
    return False


def lit_pixels(seen, picture, box):
    """The pixels brighter than the ground on both sides of them, across or down, a bar's width and more away (the
    ground under a digit may be lit unevenly: the trunk and the bright sky at the horizon behind it), by so much as the
    light left above that ground lets the digit's light rise."""
    away = max(2, (box[3] - box[1]) // DIGIT_AWAY)

    def lit(x, y):
        value = picture.brightness(x, y)
        for dx, dy in ((away, 0), (0, away)):
            sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
            if None not in sides:
                ground = max(sides)
                if value > ground + max(DIGIT_LEAST, min(DIGIT_RISE, DIGIT_HEADROOM * (255 - ground))):
                    return True
        return False
    return {(x, y) for x, y in seen if lit(x, y)}


def largest_patch(pixels, reach=1):
    """The largest set of the pixels joined side by side or corner to corner, or across gaps of reach - 1 pixels."""
    left, best = set(pixels), set()
    while left:
        patch, todo = set(), [left.pop()]
        while todo:
            x, y = todo.pop()
            patch.add((x, y))
            for near in ((x + dx, y + dy) for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)):
                if near in left:
                    left.remove(near)
                    todo.append(near)
        if len(patch) > len(best):
            best = patch
    return best


def holes_lit(lit, glyph):
    """Whether the middles of a seven-bar glyph's two holes are lit, as no digit's are."""
    left, top, right, bottom = glyph
    width, height = right - left + 1, bottom - top + 1
    for y0, y1 in ((0.2, 0.36), (0.64, 0.8)):
        cells = [(x, y) for x in range(left + int(0.35 * width), left + max(int(0.35 * width) + 1, int(0.65 * width)))
                 for y in range(top + int(y0 * height), top + max(int(y0 * height) + 1, int(y1 * height)))]
        if sum(1 for cell in cells if cell in lit) > len(cells) // 2:
            return True
    return False


def digits_problems(picture, passes, scene):
    """The damage digits of the scene alone (a step's screenshot, where the rest is not judged)."""
    return [problem for thing in scene or [] if thing.kind == "digit"
            for problem in digit_problems(thing, picture, passes, scene)]
