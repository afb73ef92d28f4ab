"""The lake on a shot of the world, from the scene beside it (where its patches and the figures are) and the demo's
stage (the pictures the water is drawn with): what its pass drew in the patches' boxes of the hue of its pictures,
and never over a figure standing before it. The water lies flat at the map's level: a figure on the shore stands above
it and hides it, so the water's pass may draw over no more than a figure's feet wading in the shallows (a figure's
head and body are never under the demo's lake). problems() judges one shot."""
import colorsys

import figures_check
import jpeg_blocks
import minimap_check
import records
import tally

# The water's pictures, as the client loads them (its animation's frames, from the first up to the first missing).
PICTURES = "quor work/special/water/%02d.dds"
FRAMES = 30

# The water's hue: of the coloured pixels its pass drew (chroma HUE_CHROMA at least, lit; HUE_JUDGED of them at least),
# this share at least lies within HUE_NEAR degrees of its pictures' own hue. The demo's lake shows 0.93 and more (its
# pictures' 209 degrees, the sand under the shallows and the fog pulling a few aside); painted dark red, none.
HUE_CHROMA, HUE_NEAR, HUE_JUDGED, HUE_SHARE = 16, 35, 200, 0.5

# A figure before the lake: its trunk, the middle fifth of its body's box across from a tenth of its height down to
# six tenths (its head and body, above any shallows it wades in), where that lies in a patch's box. Of those pixels
# the figures' or the water's pass drew (BEFORE_JUDGED at least), the water's drew this share at most: the demo's
# figures show 0.15 at most there (the light between an arm and the body), the lake drawn over them most.
BEFORE_JUDGED, BEFORE_SHARE = 60, 0.4

_hues = {}


def picture_hue(stage=None):
    """The hue (degrees) of the water's pictures in the stage, their opaque colour averaged; None without a stage or
    pictures."""
    stage = minimap_check.stage_folder() if stage is None else stage
    if stage is None:
        return None
    if stage not in _hues:
        total, count = [0.0, 0.0, 0.0], 0
        for frame in range(1, FRAMES + 1):
            picture = minimap_check.stage_picture(stage, PICTURES % frame)
            if picture is None:
                break
            for r, g, b, a in picture.pixels:
                total[0] += r * a
                total[1] += g * a
                total[2] += b * a
                count += a
        _hues[stage] = colorsys.rgb_to_hsv(*(c / count / 255.0 for c in total))[0] * 360.0 if count else None
    return _hues[stage]


def hue_problems(waters, picture, passes, expected):
    """What the water's pass drew in the patches' boxes of the hue of its pictures."""
    tally.in_view("water hue")
    drawn = passes.tag(records.PASS["water"])
    if expected is None or drawn is None:
        return []
    hues = []
    for y in range(passes.height):
        inside = [(max(0, w.box[0]), min(passes.width, w.box[2])) for w in waters if w.box[1] <= y < w.box[3]]
        if not inside:
            continue
        tags = passes.row(y, 0, passes.width)
        for x in {x for left, right in inside for x in range(left, right) if tags[x] == drawn}:
            colour = picture.colour(x, y)
            if colour is not None and max(colour) >= 40:
                hue, chroma = jpeg_blocks.hue(colour)
                if chroma >= HUE_CHROMA:
                    hues.append(hue)
    if len(hues) < HUE_JUDGED:
        return []
    tally.judged("water hue")
    near = sum(1 for hue in hues if figures_check.hue_apart(hue, expected) <= HUE_NEAR)
    if near < HUE_SHARE * len(hues):
        middle = sorted(hues)[len(hues) // 2]
        return ["the water is drawn in another hue than its pictures': %d of its %d coloured pixels near their hue "
                "%d, the middle of theirs %d" % (near, len(hues), expected, middle)]
    return []


def trunk(box):
    """A figure's head and body: the middle fifth of its box across, from a tenth of its height down to six tenths."""
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    return left + 2 * width // 5, top + height // 10, right - 2 * width // 5, top + height * 6 // 10


def before_problems(waters, passes, scene):
    """Each figure whose head and body lie over a patch of the lake shows them, not the water drawn over them."""
    found = []
    water, figures = records.PASS["water"], records.PASS["character"]
    for thing in scene:
        if thing.kind != "character":
            continue
        left, top, right, bottom = trunk(records.point(thing, "body", 4) or thing.box)
        pixels = [(x, y) for y in range(max(0, top), min(passes.height, bottom))
                  for x in range(max(0, left), min(passes.width, right))
                  if any(w.box[0] <= x < w.box[2] and w.box[1] <= y < w.box[3] for w in waters)]
        if not pixels:
            continue
        tally.in_view("water under figures")
        drawn = [passes.at(x, y) for x, y in pixels]
        over, own = drawn.count(water), drawn.count(figures)
        if over + own < BEFORE_JUDGED:
            continue
        tally.judged("water under figures")
        if over > BEFORE_SHARE * (over + own):
            found.append("the water is drawn over %s before it: its pass drew %d of the %d pixels of its head and body "
                         "the figures' and the water's passes drew" % (thing.label(), over, over + own))
    return found


def problems(picture, passes, scene, stage=None):
    """The lake on one shot of the world: the hue of its pictures, under the figures before it."""
    waters = [thing for thing in scene or () if thing.kind == "water"]
    if not waters:
        return []
    return hue_problems(waters, picture, passes, picture_hue(stage)) + before_problems(waters, passes, scene)
