"""How each figure, tree and object of a screenshot's scene looks, judged on its own pixels (scene_check.py lists the
things and asks whether their passes drew them): a figure textured, not one flat colour however it is lit and
shaded; a tree and an object neither black nor flat, in whole or in part (a bark, the leaves, a wall); the water
lit. A picture painted one colour stays one colour when lit: its faces differ in brightness, but inside a face it
shows no detail and across faces no other hue. So a figure's varied pixels are counted: a pixel brighter or darker
than both its neighbours two pixels away (a step between two faces is neither), or of another hue than the figure's
own. The pictures are read with their colour (jpeg_blocks.read(..., colour=True)); without it only the detail is
judged."""

# A thing's own pixels lie in its box, drawn by its pass, and in no other box of that pass (a figure behind it shows
# there, or one before it hides it); judged are those whose neighbours this far each way are its own too (the
# picture's colour bleeds a little across an edge).
REACH = 2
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
# A tree or an object: its pixels darker than DARK (luma), this many at most. The demo's show 5 at most, a bark
# painted black 134 and more where its trunk shows, a crate painted black 110 and more. (White is the world's white
# checks': the demo visit's sparks light a few pixels of the house near white.)
DARK, SHADE_PIXELS = 8, 40
# A tree or an object judged from this many pixels is flat where this share of them at least is even (luma within
# EVEN of its neighbours). The demo's trees show 0.065 at most (400 of them; a far one at the screen's edge), a crown
# painted one colour 0.18 and more, a bark 0.14 where it is wide enough to judge; its house and crates 0.082 at most,
# painted one colour 0.3 and more.
EVEN, EVEN_JUDGED, EVEN_SHARE = 2, 200, {"tree": 0.1, "object": 0.2}
# A tree's trunk (its pixels in the lowest TRUNK_ROWS of its box, so many at least) no paler than this (middle luma):
# the demo's bark shows 32 to 48 there, painted white 125 and more (lit, in its shade), where a thin trunk is too
# narrow for a flat patch.
TRUNK_ROWS, TRUNK_JUDGED, TRUNK_PALE = 0.3, 30, 90
# The water lit, and no paler than the sky it mirrors: the middle luma of its pixels between these (the demo's 98 to
# 102; painted black 31 to 34, white 225 to 235).
WATER_LIT, WATER_PALE = 60, 170


# An effect listed over a thing adds light where its particles are (a glow, sparks): its pixels are left out of the
# thing's judgement when enough of the thing lies outside the effects' boxes; otherwise the thing is judged on those
# inside too that no particle lights: LIT_RISE brighter than the thing's own light parts (its LIGHT_PART-th luma) makes
# a pixel lit, and so does lying within LIT_NEAR of one (the detail and hue above look that far each way). Measured
# against its middle, a figure's own skin, hair and stripes read as lit, and what is left of it is the flat inside of
# its cloth (the main character under the pick-up's box 0.08 of its pixels varied, 0.37 so).
LIT_RISE, LIT_NEAR, LIGHT_PART = 40, 3, 0.9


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


# What an effect's line lists of it after its depth, a box each: its particles' quads, its meshes, its lights' reach.
EFFECT_PARTS = ("quads", "meshes", "lights")


def effect_quads(thing, key="quads"):
    """The boxes the effect's line gives after the key ("quads <left> <top> <right> <bottom>...", "meshes ...",
    "lights ..."), None when it gives no such key."""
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
    if not values:
        return outside
    rise = values[int(len(values) * LIGHT_PART)] + LIT_RISE
    near = range(-LIT_NEAR, LIT_NEAR + 1)

    def lit(x, y):
        return any((picture.brightness(x + dx, y + dy) or 0) > rise for dy in near for dx in near)
    return outside + [p for p in pixels if inside(*p) and not lit(*p)]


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
        values = [picture.brightness(x + d, y) for d in range(-REACH, REACH + 1)] + [
            picture.brightness(x, y + d) for d in range(-REACH, REACH + 1)]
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


def open_share(thing, scene):
    """The share of the figure's box outside the boxes of the other figures."""
    left, top, right, bottom = thing.box
    others = [other.box for other in scene if other is not thing and other.kind == "character"]
    if right <= left or bottom <= top:
        return 0.0
    hidden = sum(1 for y in range(top, bottom) for x in range(left, right)
                 if any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in others))
    return 1 - hidden / ((right - left) * (bottom - top))


def figure_problems(thing, picture, passes, scene, kind_pass):
    """A figure textured by the characters' pass: enough of its own pixels varied, where its body shows and enough of
    it lies outside the other figures' boxes."""
    if middle_open(thing, scene, kind_pass) < MIDDLE_OPEN or open_share(thing, scene) < FIGURE_OPEN:
        return []
    judged = [(x, y) for x, y in inner(own_pixels(thing, scene, passes, kind_pass))
              if picture.brightness(x, y) is not None]
    judged = unlit(judged, picture, scene, FIGURE_JUDGED)
    if len(judged) < FIGURE_JUDGED:
        return []
    if sorted(picture.brightness(x, y) for x, y in judged)[len(judged) // 2] < FIGURE_LIT:
        return []
    count = varied(picture, judged)
    if count < FIGURE_VARIED * len(judged):
        return ["%s is drawn without texture, one flat colour: %d of its %d pixels show detail or another hue" %
                (thing.label(), count, len(judged))]
    return []


def dark(picture, pixels):
    """How many of the pixels are near black, and how many are read."""
    values = [picture.brightness(x, y) for x, y in pixels]
    values = [v for v in values if v is not None]
    return sum(1 for v in values if v < DARK), len(values)


def smooth(picture, pixels):
    """How many of the pixels are even with their neighbours REACH each way, across and down (their luma within
    EVEN): a picture painted one colour is even all over its faces, leaves and bark and the grain of a wall nowhere
    much."""
    count = 0
    for x, y in pixels:
        values = [picture.brightness(x + d, y) for d in range(-REACH, REACH + 1)] + [
            picture.brightness(x, y + d) for d in range(-REACH, REACH + 1)]
        count += None not in values and max(values) - min(values) <= EVEN
    return count


def shade_problems(thing, picture, passes, scene, kind_pass):
    """A tree or an object neither black nor flat, in whole or in part: a bark or leaves, a wall or a roof drawn
    black shows a patch of near-black pixels, where the demo's lit ones show none (a few at most); drawn one
    colour, lit, a share of even pixels."""
    pixels = own_pixels(thing, scene, passes, kind_pass)
    black, count = dark(picture, pixels)
    found = []
    if black >= SHADE_PIXELS:
        found.append("%s is drawn black in part: %d of its %d pixels near black" % (thing.label(), black, count))
    if thing.kind == "tree":
        found += trunk_problems(thing, picture, unlit(sorted(pixels), picture, scene, TRUNK_JUDGED))
    judged = [p for p in inner(pixels) if picture.brightness(*p) is not None]
    even = smooth(picture, judged)
    if len(judged) >= EVEN_JUDGED and even >= EVEN_SHARE[thing.kind] * len(judged):
        found.append("%s is drawn flat in part: %d of its %d pixels even with their neighbours" %
                     (thing.label(), even, len(judged)))
    return found


def trunk_problems(thing, picture, pixels):
    """A tree's bark dark as the demo's is, not pale: a bark drawn white or grey lights its trunk."""
    left, top, right, bottom = thing.box
    low = bottom - (bottom - top) * TRUNK_ROWS
    values = sorted(v for v in (picture.brightness(x, y) for x, y in pixels if y >= low) if v is not None)
    if len(values) >= TRUNK_JUDGED and values[len(values) // 2] > TRUNK_PALE:
        return ["%s shows a pale bark: its trunk's middle luma %d" % (thing.label(), values[len(values) // 2])]
    return []


def water_problems(waters, picture, passes, kind_pass):
    """The water of the patches in view lit, not pale: the middle luma of what its pass drew in their boxes (the demo's
    is about 100 wherever it is seen; its pictures painted black show the ground through at about 33, white about
    230)."""
    drawn = kind_pass("water")
    pixels = {(x, y) for thing in waters for y in range(max(0, thing.box[1]), min(passes.height, thing.box[3]))
              for x in range(max(0, thing.box[0]), min(passes.width, thing.box[2])) if passes.at(x, y) == drawn}
    values = sorted(v for v in (picture.brightness(x, y) for x, y in pixels) if v is not None)
    if len(values) < EVEN_JUDGED:
        return []
    middle = values[len(values) // 2]
    if middle < WATER_LIT or middle > WATER_PALE:
        return ["the water is drawn %s: the middle of its %d pixels' luma %d" %
                ("dark" if middle < WATER_LIT else "pale", len(values), middle)]
    return []
