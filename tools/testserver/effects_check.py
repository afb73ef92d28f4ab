"""The effects: a burst's sparks, a glow, a bolt. Their light is added over the world and writes no pass of its own,
so where it falls the world's pixels may turn bright or white: claim_effects() claims in the passes the pixels an
effect's light could have drawn (inside its particles' boxes, brighter than the world's own light there), and the
world's checks judge around them; a box however large claims no more. unlit() gives a thing's pixels no effect's light
reaches, for judging the thing's looks under an effect. The damage digits are effects too, judged as digits
(digits_check.py)."""
import jpeg_blocks
import records
import scene_check
import tally


# An effect's light rises above the world's own: a pixel of its boxes this much brighter (luma) than the
# LIGHT_PART-th of the pixels its pass drew outside them (of its pixels inside them, where too few lie outside) may be
# its light, and so may those within LIGHT_NEAR of one (a spark's glow fades out round its middle). The demo's pick-up
# sparks lift the grass by 60 to 150 and turn their middles white; a shadow or ground painted white stays as it was.
# Over a thing (unlit) it is measured against the thing's own light parts: a figure's own skin, hair and stripes read
# as lit, and what is left of it is the flat inside of its cloth (the main character under the pick-up's box 0.08 of
# its pixels varied, 0.37 so).
LIGHT_RISE, LIGHT_PART, LIGHT_NEAR = 40, 0.9, 3
# A thing under effects' boxes whose middle pixel is this light (luma) is washed out by their glow (a bolt's spark over
# the wild dog leaves its pixels at 248 and up; the demo's figures' own middles lie under 160).
LIGHT_WASHED = 230


def effect_boxes(scene, parts=None):
    """The boxes of the effects the scene lists, not the damage digits (those are judged as digits): each particle's
    quad's, each mesh's and each light's reach where the record gives them (a burst's box may reach across the screen
    while its sparks light a few spots), else the effect's. With parts, only the boxes of those (of EFFECT_PARTS)."""
    digits = {thing.box for thing in scene if thing.kind == "digit"}
    boxes = []
    for thing in scene:
        if thing.kind != "effect" or thing.box in digits:
            continue
        listed = {key: effect_quads(thing, key) for key in EFFECT_PARTS}
        if all(part is None for part in listed.values()):
            boxes += [thing.box]
            continue
        boxes += [box for key in parts or EFFECT_PARTS for box in listed[key] or []]
    return boxes


# What an effect's line lists of it after its depth, a box each: its particles' quads, its meshes, its lights' reach,
# a flight's trail its strips.
EFFECT_PARTS = ("quads", "meshes", "lights", "strips")
# The parts whose light falls only inside their boxes: all but the quads, whose sparks' glow reaches round them.
BOXED_PARTS = ("meshes", "lights", "strips")


def effect_quads(thing, key="quads"):
    """The boxes the effect's line gives after the key ("quads <left> <top> <right> <bottom>...", "meshes ...",
    "lights ...", "strips ..."), None when it gives no such key."""
    words = list(thing.more)
    if key not in words:
        return None
    values = []
    for word in words[words.index(key) + 1:]:
        try:
            values.append(int(word))
        except ValueError:
            break
    return [tuple(values[i:i + 4]) for i in range(0, len(values) - 3, 4)]


def unlit(pixels, picture, scene, least):
    """The pixels outside the effects' boxes when they are least at least, else those no effect's light reaches."""
    boxes = effect_boxes(scene)
    inside = lambda x, y: any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in boxes)
    outside = [p for p in pixels if not inside(*p)]
    if len(outside) >= least or len(outside) == len(pixels):
        return outside
    values = sorted(v for v in (picture.brightness(*p) for p in pixels) if v is not None)
    # A thing washed out by a spark's glow has no light parts of its own left to measure against: none of it is
    # judged.
    if not values or values[len(values) // 2] >= LIGHT_WASHED:
        return outside
    rise = values[int(len(values) * LIGHT_PART)] + LIGHT_RISE
    near = range(-LIGHT_NEAR, LIGHT_NEAR + 1)

    def lit(x, y):
        return any((picture.brightness(x + dx, y + dy) or 0) > rise for dy in near for dx in near)
    return outside + [p for p in pixels if inside(*p) and not lit(*p)]


def claim_effects(passes, scene, picture):
    """The effects listed claim in the passes the pixels their light may have drawn: it is added over the world, writes
    no pass of its own, and a glow may turn a figure's or the ground's pixels white. Of their particles' boxes
    (effects_check.effect_boxes), those brighter than the world's own light (effect_light); a box however large claims
    no more. A digit's box stays as drawn: it is judged."""
    if scene:
        # A spark's glow lights the ground and the figures round it: a quad's reach is its box grown by its own size
        # each way. A mesh (a bolt's ring), a light and a trail's strip claim what their boxes hold, the light's box
        # its whole reach.
        quads = effect_boxes(scene, ("quads",))
        boxes = [grown(box, 1) for box in quads] + effect_boxes(scene, BOXED_PARTS)
        # A bolt's light falls on the figure it flies at, past its sparks' glow: a figure within twice a quad's size
        # of it may be lit over its whole box.
        boxes += [thing.box for thing in scene if thing.kind == "character" and
                  any(touches(thing.box, grown(box, 2)) for box in quads)]
        passes.claim_pixels(effect_light(picture, passes, boxes), "effects")


# A trail is drawn along its strips: its spine runs through the middles of its strips' boxes, one after the other (each
# box holds its strip as wide each way as the strip is across, so on a slow frame, where the flight moved a few pixels
# between strips, a box's diagonals run mostly across the trail, and their far ends over the ground beside it). Its light
# (a bright yellow, added over the world) lifts the picture to TRAIL_LIT at least within a pixel (the demo's trails 238
# and up, the narrow end of its oldest strip 94; a trail drawn elsewhere leaves the grass at 40 to 90). Judged at
# TRAIL_POINTS along each strip's stretch of the spine (from halfway to the strip before to halfway to the one after:
# under load a figure and the bolt's head may cover every middle but two) where the ground, the water or the sky shows
# (a figure, a tree or the interface may lie before it) outside every other effect's sparks and meshes (the bolt's head
# flies over the trail's newest strips, bright whether the trail is drawn there or not), on TRAIL_JUDGED strips at
# least (on a slow frame the bolt's head and a figure may leave two in view; one strip's stretch alone is little
# more than its middle); TRAIL_SHARE of those points show its light.
TRAIL_POINTS = (0.1, 0.3, 0.5, 0.7, 0.9)
TRAIL_LIT, TRAIL_JUDGED, TRAIL_SHARE = 160, 2, 0.5
TRAIL_BEHIND = ("terrain", "terrain_shadows", "sky", "other")


def trail_problems(picture, passes, scene):
    """A flight's trail drawn where the record lists its strips (effect "trail <id>", "strips ..."): most of the points
    along their diagonals show its light. Before the effects claim their pixels (claim_effects), which renames their
    passes."""
    found = []
    effects = [thing for thing in scene or [] if thing.kind == "effect"]
    for thing in effects:
        strips = effect_quads(thing, "strips")
        if not strips:
            continue
        others = [box for other in effects if other is not thing for key in ("quads", "meshes")
                  for box in effect_quads(other, key) or []]
        shown = [[(x, y) for x, y in points if 0 <= x < passes.width and 0 <= y < passes.height and
                  passes.at(x, y) in TRAIL_BEHIND and
                  not any(left <= x < right and top <= y < bottom for left, top, right, bottom in others)]
                 for points in along(strips)]
        judged = list(dict.fromkeys(point for points in shown for point in points))
        tally.in_view("effects")
        if sum(1 for points in shown if points) < TRAIL_JUDGED:
            continue
        tally.judged("effects")
        lit = [(x, y) for x, y in judged if max(level(picture, x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                                                if 0 <= x + dx < passes.width and 0 <= y + dy < passes.height) >= TRAIL_LIT]
        if len(lit) < TRAIL_SHARE * len(judged):
            found.append("the %s is not drawn along its strips: %d of the %d points looked at show its light" %
                         (thing.name, len(lit), len(judged)))
    return found


def along(strips):
    """The points looked at along each strip, a list a strip: on the trail's spine through the strips' middles."""
    middles = [((left + right) / 2, (top + bottom) / 2) for left, top, right, bottom in strips]
    found = []
    for i, (x, y) in enumerate(middles):
        before = middles[i - 1] if i else (x, y)
        after = middles[i + 1] if i + 1 < len(middles) else (x, y)
        start = ((before[0] + x) / 2, (before[1] + y) / 2)
        end = ((after[0] + x) / 2, (after[1] + y) / 2)
        points = []
        for share in TRAIL_POINTS:
            # Through the middle: the first half of the stretch from start, the second toward end.
            if share < 0.5:
                weight = share * 2
                px, py = start[0] + (x - start[0]) * weight, start[1] + (y - start[1]) * weight
            else:
                weight = (share - 0.5) * 2
                px, py = x + (end[0] - x) * weight, y + (end[1] - y) * weight
            points.append((int(px), int(py)))
        found.append(points)
    return found


def level(picture, x, y):
    """The pixel's luma; a block read without its pixels gives its mean."""
    value = picture.brightness(x, y)
    return jpeg_blocks.luma(picture.block_colour(x, y)) if value is None else value


def grown(box, times):
    """The box (left, top, right, bottom) grown each way by times its own size."""
    left, top, right, bottom = box
    return (left - times * (right - left), top - times * (bottom - top), right + times * (right - left),
            bottom + times * (bottom - top))


def touches(a, b):
    """Whether boxes a and b (left, top, right, bottom) share a pixel."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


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

    outside, within = {}, {}
    for y in range(0, height, scene_check.STEP):
        for x in range(0, width, scene_check.STEP):
            (within if inside[y * width + x] else outside).setdefault(passes.at(x, y), []).append(level(picture, x, y))
    levels = {}
    for name in set(outside) | set(within):
        values = sorted(outside.get(name, []))
        if len(values) < scene_check.JUDGED:
            values = sorted(values + within.get(name, []))
        levels[name] = values[int(len(values) * LIGHT_PART)] + LIGHT_RISE
    lit = set()
    for y in range(height):
        row = y * width
        for x in range(width):
            if inside[row + x] and passes.at(x, y) in records.WORLD:
                value = level(picture, x, y)
                if value > levels.get(passes.at(x, y), 255):
                    lit.add((x, y))
    near = range(-LIGHT_NEAR, LIGHT_NEAR + 1)
    return {(x + dx, y + dy) for x, y in lit for dy in near for dx in near
            if 0 <= x + dx < width and 0 <= y + dy < height and inside[(y + dy) * width + x + dx] and
            passes.at(x + dx, y + dy) in records.WORLD}


# An effect's sparks add their light to what lies under them: a quad's corners, where its picture fades out, show at
# least what lies just round the quad. A quad drawn over the world instead (its blend opaque) shows its picture's dark
# corners as a black slab. Judged on quads QUAD_LEAST pixels across at least: each corner's patch (CORNER_PART of the
# quad's size, CORNER_INSET in from its edge past the JPEG's blur at the box's edge) against the pixels RING_GAP to
# RING_GAP + RING_WIDTH out round that corner. Left out of both: the interface, and what a thing nearer the eye than
# the effect drew inside its box (its pass says so: a spark's own pixels are no figure's); left out of the ring, what
# the effect's other parts may light (another spark's glow round this one's corners lifts the ring, not the corner;
# the corner under another spark is lit the more). A corner is darker when its luma is under CORNER_DARKER of the
# ring's and DARKER_BY levels under it, over a ring of RING_LEAST at least (over the night's black nothing shows
# darker); a quad with CORNERS_DARK of its judged corners darker is drawn over the world. A clean tour's and visit's
# 27 sparks' corners: the least 0.54 of their ring's luma, none of them two under 0.95; the sparks' blend made
# opaque: 0.01.
QUAD_LEAST, CORNER_PART, CORNER_INSET = 8, 0.2, 1
RING_GAP, RING_WIDTH, RING_LEAST = 2, 3, 40
CORNER_DARKER, DARKER_BY, CORNERS_DARK = 0.35, 30, 2
# Each patch is judged on this many of its pixels at least.
PATCH_LEAST = 3


def overwrite_problems(picture, passes, scene):
    """Each effect whose sparks show darker than what lies round them: drawn over the world, not added to it (see
    QUAD_LEAST). Before the effects claim their pixels (claim_effects), which renames their passes."""
    found = []
    effects = [thing for thing in scene or [] if thing.kind == "effect"]
    digits = {thing.box for thing in scene or [] if thing.kind == "digit"}
    for thing in effects:
        if thing.box in digits:
            continue
        quads = [box for box in effect_quads(thing) or [] if min(box[2] - box[0], box[3] - box[1]) >= QUAD_LEAST]
        if not quads:
            continue
        tally.in_view("effects")
        parts = [box for other in effects for key in ("quads", "meshes", "strips")
                 for box in effect_quads(other, key) or []]
        nearer = [(other.box, records.PASS.get(other.kind)) for other in scene
                  if other.kind not in ("effect", "digit", "sky") and other.depth < thing.depth]
        slab = set()
        for quad in quads:
            judged, dark = quad_corners(picture, passes, quad, [box for box in parts if box != quad], nearer)
            if judged:
                tally.judged("effects")
            if judged and len(dark) >= CORNERS_DARK:
                _, corner, ring = min(dark)
                found.append("the effect %s is drawn over the world, not added to it: %d of the %d corners of its "
                             "spark at %d,%d-%d,%d show darker than what lies round them (luma %d beside %d)" %
                             (thing.name, len(dark), judged, quad[0], quad[1], quad[2], quad[3], corner, ring))
                break
            slab |= black_pixels(picture, passes, quad, parts, nearer)
        else:
            if len(slab) >= BLACK_LEAST:
                found.append("the effect %s is drawn over the world, not added to it: %d pixels of its sparks are "
                             "black (luma under %d) over lit ground" % (thing.name, len(slab), BLACK))
    return found


# Sparks laid over each other and over a figure's feet leave few corners to judge: there a spark drawn over the world
# shows black where its picture does (its edges, its gaps), over ground lit round it. BLACK_LEAST pixels of an
# effect's quads under BLACK luma, each quad's ring lit (RING_LEAST on its median), is a slab. Clean tours and visits:
# the darkest pixel of their sparks' quads 26 (a shade at the feet under them); the sparks' blend made opaque: 119 to
# 449 such pixels a shot.
BLACK, BLACK_LEAST = 16, 24


def black_pixels(picture, passes, quad, parts, nearer):
    """The pixels of the quad under BLACK luma, neither the interface's nor a nearer thing's (quad_corners), where the
    ring round it is lit; else none."""
    left, top, right, bottom = quad
    reach = RING_GAP + RING_WIDTH
    ring = sorted(value for y in range(max(0, top - reach), min(picture.height, bottom + reach))
                  for x in range(max(0, left - reach), min(picture.width, right + reach))
                  if not (left - RING_GAP < x < right + RING_GAP - 1 and top - RING_GAP < y < bottom + RING_GAP - 1)
                  and passes.at(x, y) != "interface" and not any(box[0] <= x < box[2] and box[1] <= y < box[3]
                                                                for box in parts if box != quad)
                  for value in (picture.brightness(x, y),) if value is not None)
    if len(ring) < PATCH_LEAST or ring[len(ring) // 2] < RING_LEAST:
        return set()
    tally.judged("effects")
    return {(x, y) for y in range(max(0, top), min(picture.height, bottom))
            for x in range(max(0, left), min(picture.width, right))
            if passes.at(x, y) != "interface" and (picture.brightness(x, y) or 0) < BLACK and
            picture.brightness(x, y) is not None and
            not any(box[0] <= x < box[2] and box[1] <= y < box[3] and passes.at(x, y) == own for box, own in nearer)}


def quad_corners(picture, passes, quad, parts, nearer):
    """(how many of the quad's corners were judged, [(share, corner luma, ring luma)] of those darker than their
    ring). parts: the boxes of the effects' other parts; nearer: (box, pass) of the things nearer the eye."""
    left, top, right, bottom = quad
    side_x = max(2, int((right - left) * CORNER_PART))
    side_y = max(2, int((bottom - top) * CORNER_PART))
    reach = RING_GAP + RING_WIDTH
    inside = lambda box, x, y: box[0] <= x < box[2] and box[1] <= y < box[3]

    def levels(area, keep, ring):
        x0, y0, x1, y1 = area
        values = []
        for y in range(max(0, y0), min(picture.height, y1)):
            for x in range(max(0, x0), min(picture.width, x1)):
                drawn = passes.at(x, y)
                if not keep(x, y) or drawn == "interface" or \
                        any(inside(box, x, y) and drawn == own for box, own in nearer) or \
                        (ring and any(inside(box, x, y) for box in parts)):
                    continue
                value = picture.brightness(x, y)
                if value is not None:
                    values.append(value)
        return values

    judged, dark = 0, []
    for cx, cy in ((left, top), (right, top), (left, bottom), (right, bottom)):
        # The corner's patch inside the quad, and the ring's square outside it round the same corner.
        px0 = left + CORNER_INSET if cx == left else right - CORNER_INSET - side_x
        py0 = top + CORNER_INSET if cy == top else bottom - CORNER_INSET - side_y
        patch = levels((px0, py0, px0 + side_x, py0 + side_y), lambda x, y: True, False)
        rx0 = left - reach if cx == left else right - side_x
        ry0 = top - reach if cy == top else bottom - side_y
        ring = levels((rx0, ry0, rx0 + side_x + reach, ry0 + side_y + reach),
                      lambda x, y: x < left - RING_GAP + 1 or x >= right + RING_GAP - 1 or
                      y < top - RING_GAP + 1 or y >= bottom + RING_GAP - 1, True)
        if len(patch) < PATCH_LEAST or len(ring) < PATCH_LEAST:
            continue
        corner, round_it = sum(patch) / len(patch), sum(ring) / len(ring)
        if round_it < RING_LEAST:
            continue
        judged += 1
        if corner < CORNER_DARKER * round_it and corner < round_it - DARKER_BY:
            dark.append((corner / round_it, corner, round_it))
    return judged, dark
