"""The lake on a shot of the world, from the scene beside it (where its patches and the figures are) and the demo's
stage (the pictures the water is drawn with, the map's water cells and level): what its pass drew in the patches' boxes
of the hue of its pictures, and never over a figure standing before it. The water lies flat at the map's level (its
files on the stage, never the drawing): a figure stands on the ground the scene record places under its feet, above
the water on the shore or wading in the shallows, and what of it rises above the water's surface hides the lake
behind it, so the water's pass may draw over no more than what of a figure lies under the surface. problems() judges
one shot."""
import colorsys

import os
import struct

import figures_check
import jpeg_blocks
import minimap_check
import pose_check
import records
import splat_check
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


def trunk_pixels(thing, width, height, bottom=None):
    """The pixels of a figure's head and body on a screen of that size, down to row bottom at most: trunk()'s rows of
    its body's box, a fifth of its width across round the line from its feet to its head bone where the record gives
    them (a figure bent in a strike, side-on, fills its box to one side: the box's middle may show what lies behind
    it), else round the box's middle."""
    box = records.point(thing, "body", 4) or thing.box
    left, top, right, low = trunk(box)
    low = low if bottom is None else min(low, int(bottom))
    feet, head = records.point(thing, "feet"), records.point(thing, "head")
    half = (right - left) / 2.0
    found = []
    for y in range(max(0, top), min(height, low)):
        if feet and head and feet[1] != head[1]:
            middle = head[0] + (feet[0] - head[0]) * (y - head[1]) / (feet[1] - head[1])
        else:
            middle = (left + right) / 2.0
        found += [(x, y) for x in range(max(0, int(round(middle - half))), min(width, int(round(middle + half))))]
    return found


class Lake:
    """The map's water as its files on the stage give it: each terrain's water cells (water.wtr: a number a cell, 255
    where none, then each number's level) and the height of their surface, the level by the map's height scale."""

    def __init__(self, data, scale):
        self.data, self.scale = data, scale
        self._cells = {}

    def cells(self, tx, ty):
        """(side, cells, levels) of the terrain's water, None where it has none."""
        if (tx, ty) not in self._cells:
            data = splat_check.read_bytes(os.path.join(self.data.folder, "%06d" % (tx * 1000 + ty), "water.wtr"))
            self._cells[(tx, ty)] = parse_water(data) if data is not None else None
        return self._cells[(tx, ty)]

    def surface(self, x, y):
        """The height (z) of the water's surface over map position (x, y) (y grows to the south), None where no water
        lies there."""
        size = self.data.terrain_size()
        px, py = x - self.data.base[0], y - self.data.base[1]
        if px < 0 or py < 0:
            return None
        tx, ty = int(px // size), int(py // size)
        water = self.cells(tx, ty) if tx < self.data.size[0] and ty < self.data.size[1] else None
        if water is None:
            return None
        side, cells, levels = water
        cx, cy = int((px - tx * size) // self.data.cell), int((py - ty * size) // self.data.cell)
        number = cells[cy * side + cx] if 0 <= cx < side and 0 <= cy < side else 255
        return levels[number] * self.scale if number < len(levels) else None


def parse_water(data):
    """(side, cells, levels) of a water.wtr's bytes (its levels 16 or 32 bits each, as the client reads both), None
    where it holds no water."""
    if len(data) < 7:
        return None
    width, height = struct.unpack("<HH", data[2:6])
    count, ids = data[6], width * height
    rest = len(data) - 7 - ids
    if not count or width != height or rest not in (2 * count, 4 * count):
        return None
    levels = struct.unpack("<%d%s" % (count, "H" if rest == 2 * count else "I"), data[7 + ids:])
    return width, data[7:7 + ids], levels


_lakes = {}


def stage_lake(stage=None):
    """The Lake of the map on the stage (VESK_DEMO_STAGE where stage is None), None without a map."""
    stage = os.environ.get(records.STAGE_VARIABLE) if stage is None else stage
    if not stage:
        return None
    if stage not in _lakes:
        data = splat_check.stage_map(stage)
        scale = float(splat_check.read_words(os.path.join(data.folder, "Setting.txt")).get(
            "heightscale", ["1"])[0]) if data else 1.0
        _lakes[stage] = Lake(data, scale) if data else None
    return _lakes[stage]


def under_water(lake, place):
    """The surface's height where the ground at the place (x, y, z of the scene record's "places": y grows to the north)
    lies under the lake's surface, else None."""
    level = lake.surface(place[0], -place[1])
    return level if level is not None and place[2] < level else None


# The water's surface rises and falls by up to the wave's depth (the client's 15 units) under its level.
WAVE = 15


def water_line(thing, surface, ground):
    """The row of the screen where the water's surface (its height) meets the figure standing on the ground (its
    height under the feet): where the figure's model (its "place") puts the point that high above its feet; the feet's
    row for a figure above the water, None where the record gives no place."""
    feet = records.point(thing, "feet")
    place = pose_check.place_of(thing)
    if feet is None or place is None:
        return None
    depth = surface - ground
    if depth <= 0:
        return feet[1]
    point = [sum(v * place[row][c] for row, v in enumerate((0.0, 0.0, depth, 1.0))) for c in range(4)]
    return point[1] / point[3] if point[3] > 0 else None


def lake_pixels(thing, passes, scene, lake):
    """The pixels of the figure's head and body (trunk()) above the water's surface with the lake behind them: the
    map's water lies over the ground the scene record's places show there. None where the record does not place the
    ground under the figure."""
    places = getattr(scene, "places", None) or {}
    block = lambda x, y: (x // 8 * 8 + 4, y // 8 * 8 + 4)
    feet = records.point(thing, "feet")
    ground = places.get(block(*feet)) if feet else None
    if ground is None:
        return None
    pixels = trunk_pixels(thing, passes.width, passes.height)
    behind = {}
    for x, y in pixels:
        place = places.get(block(x, y))
        if place is not None and block(x, y) not in behind:
            behind[block(x, y)] = under_water(lake, place)
    levels = [level for level in behind.values() if level is not None]
    if not levels:
        return []
    line = water_line(thing, max(levels) + WAVE, ground[2])
    return [(x, y) for x, y in pixels if (line is None or y < int(line)) and behind.get(block(x, y)) is not None]


def before_problems(waters, passes, scene, lake=None):
    """Each figure whose head and body lie before the lake shows them, not the water drawn over them: with the map's
    water (lake), the pixels of its head and body above the water's surface where the lake lies behind them
    (lake_pixels()), else those in the boxes of the lake's patches."""
    found = []
    water, figures = records.PASS["water"], records.PASS["character"]
    for thing in scene:
        if thing.kind != "character":
            continue
        pixels = lake_pixels(thing, passes, scene, lake) if lake is not None else None
        if pixels is None:
            pixels = [(x, y) for x, y in trunk_pixels(thing, passes.width, passes.height)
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
    lake = stage_lake(stage)
    if not waters and lake is None:
        return []
    return (hue_problems(waters, picture, passes, picture_hue(stage)) if waters else []) + \
        before_problems(waters, passes, scene or [], lake)
