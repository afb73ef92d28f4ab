"""Whether each thing the scene record lists (records.read_scene) is drawn at all, judged against the passes that drew
its pixels: each thing big enough to judge drew a fair share (SHARE) of its box with its own pass, where nothing nearer
covers it (open_pixels(), drawn_pixels(); world_check.thing_problems judges each listed thing so); a tree's crown cut
out against what lies behind it and the trees standing on the ground; the sky with its gradient, no flat sheet; the
water drawn. How each kind looks beyond that is judged by its own check
(figures_check.py, world_check.py, minimap_check.py, text_check.py, digits_check.py), which take a listed thing's own
pixels from here (open_pixels(), own_pixels(), inner())."""
import itertools

import records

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
# screen's edge, or its far shore, shows too little of it beside the ground (the bank before it hides the rest). The
# walk's camera, turned further on a slow run, leaves the lake's patches 72 to 94 pixels wide at the left edge: the
# water a strip 10 pixels wide there (200 of their 300 to 370 pixels looked at) or, turned a little more, none (their
# far shore alone); the far shore of the lake seen whole at the edge gives 770.
WATER_JUDGED = 7 * JUDGED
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


def pixels(box, width, height):
    left, top, right, bottom = box
    return [(x, y) for y in range(max(0, top), min(height, bottom), STEP)
            for x in range(max(0, left), min(width, right), STEP)]


def covered(thing, x, y, drawn, nearer):
    """Whether what drew pixel (x, y) lies over the thing: the interface or an effect, or a nearer thing of another
    pass whose box holds the pixel."""
    if drawn in OVER:
        return True
    return any(other.box[0] <= x < other.box[2] and other.box[1] <= y < other.box[3] and records.PASS[other.kind] == drawn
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
    covers = [(other.box, passes.tag(records.PASS[other.kind])) for other in nearer if records.PASS[other.kind] != "trees"]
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


def sky_sheet_problems(thing, picture, own):
    """The sky's gradient and clouds: no flat sheet."""
    values = [picture.brightness(x, y) for x, y in own]
    if None in values or len(values) < JUDGED:
        return []
    if spread(values) < SKY_SPREAD:
        return ["the sky is a flat sheet: its pixels' luma within %d" % spread(values)]
    return []


def middle(box, width=None, height=None):
    """The middle half of a box each way: where a figure's body, a crown, a house or a lake lies, not the corners
    beside a round crown or the shore round the water; a thing whose middle is hidden is not judged. Along a way the
    screen's edge (width, height: when given) cuts the box, its middle lies elsewhere: there the whole of what shows."""
    left, top, right, bottom = box
    across = 0 if width and (left <= 0 or right >= width) else (right - left) // 4
    down = 0 if height and (top <= 0 or bottom >= height) else (bottom - top) // 4
    return (left + across, top + down, right - across, bottom - down)


def water_middle(box, width, height):
    """The middle of a lake's patch: of its box, the middle half each way; along a way the screen's edge cuts it, the
    half of what shows next to the cut, where the patch's middle lies (what shows away from the cut may be its shore
    alone: the far shore of a lake seen from its side, at the screen's edge, shows the water by the edge and the sand
    beyond it over most of the patch's box)."""
    left, top, right, bottom = middle(box)
    if box[0] <= 0:
        left, right = box[0], box[0] + (box[2] - box[0]) // 2
    elif box[2] >= width:
        left, right = box[2] - (box[2] - box[0]) // 2, box[2]
    if box[1] <= 0:
        top, bottom = box[1], box[1] + (box[3] - box[1]) // 2
    elif box[3] >= height:
        top, bottom = box[3] - (box[3] - box[1]) // 2, box[3]
    return left, top, right, bottom


def drawn_pixels(thing, picture, passes, scene, whole=None):
    """The pixels that tell whether the thing is drawn, (seen, own) as open_pixels gives them (whole: those of its
    whole box, when known), or None: those of its box's middle where enough of it is open; else a figure's whole box
    (tight round its body, and a figure before another may show only its legs), else none (a house and the minimap
    over a tree leave the corners beside its crown)."""
    if thing.kind == "minimap":
        return open_pixels(thing, minimap_share_area(thing), picture, passes, scene)
    if thing.kind not in ("character", "tree", "object", "water"):
        return whole or open_pixels(thing, thing.box, picture, passes, scene)
    area = water_middle(thing.box, picture.width, picture.height) if thing.kind == "water" else \
        middle(thing.box, picture.width, picture.height)
    found = open_pixels(thing, area, picture, passes, scene, MIDDLE_JUDGED)
    if found is None and thing.kind == "character":
        found = whole or open_pixels(thing, thing.box, picture, passes, scene)
    return found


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
            ("sky", "water") + records.KINDS_ELSEWHERE]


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
        if drawn == records.PASS[thing.kind]:
            own.append((x, y))
            seen.append((x, y))
        elif thing.kind in ("name", "bubble", "minimap") or not covered(thing, x, y, drawn, nearer):
            seen.append((x, y))
    if len(seen) < (least or JUDGED) or len(seen) < OPEN_SHARE * len(everything):
        return None
    return seen, own


def water_drawn_problems(waters, picture, passes, scene):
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


# A thing's own pixels lie in its box, drawn by its pass, and in no other box of that pass (a figure behind it shows
# there, or one before it hides it); judged are those whose neighbours this far each way are its own too (the
# picture's colour bleeds a little across an edge).
REACH = 2


def own_pixels(thing, scene, passes, kind_pass):
    """Every pixel of the thing's box its pass drew, outside the other boxes of that pass."""
    left, top, right, bottom = thing.box
    # What a figure holds is drawn with it, inside its box: no other figure.
    others = [other.box for other in scene if other is not thing and other.kind != "weapon" and
              kind_pass(other.kind) == kind_pass(thing.kind)]
    drawn = kind_pass(thing.kind)
    found = set()
    for y in range(max(0, top), min(passes.height, bottom)):
        for x in range(max(0, left), min(passes.width, right)):
            if passes.at(x, y) == drawn and not any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in others):
                found.add((x, y))
    return found


def middle_open(thing, scene, kind_pass):
    """The share of the middle of the thing's box (its middle half each way: a figure's body and clothes) outside the
    other boxes of its pass."""
    left, top, right, bottom = thing.box
    across, down = (right - left) // 4, (bottom - top) // 4
    others = [other.box for other in scene if other is not thing and other.kind != "weapon" and
              kind_pass(other.kind) == kind_pass(thing.kind)]
    middle = [(x, y) for y in range(top + down, bottom - down) for x in range(left + across, right - across)]
    if not middle:
        return 0.0
    return sum(1 for x, y in middle if not any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in others)) / len(middle)


def inner(pixels):
    """The pixels whose neighbours REACH each way are all of the set."""
    across = {(x, y) for x, y in pixels if all((x + d, y) in pixels for d in range(-REACH, REACH + 1))}
    return [(x, y) for x, y in pixels if all((x, y + d) in across for d in range(-REACH, REACH + 1))]


def open_share(thing, scene):
    """The share of the figure's box outside the boxes of the other figures."""
    left, top, right, bottom = thing.box
    others = [other.box for other in scene if other is not thing and other.kind == "character"]
    if right <= left or bottom <= top:
        return 0.0
    hidden = sum(1 for y in range(top, bottom) for x in range(left, right)
                 if any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in others))
    return 1 - hidden / ((right - left) * (bottom - top))


def minimap_share_area(thing):
    """The disc inside the minimap's square: its middle, where the map always shows."""
    left, top, right, bottom = thing.box
    inset = (right - left) // 5
    return (left + inset, top + inset, right - inset, bottom - inset)
