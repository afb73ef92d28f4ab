"""Which pass of the frame drew each pixel of a screenshot, as the client records it beside the screenshot when
VESK_SCREENSHOT_PASSES=1 ("<shot>.passes", ui/graphic/ScreenShotPasses.h): text lines naming the size and the passes,
then a byte a pixel. read() gives a Passes; blocks() makes one from a pass per 8 x 8 block, for pictures made in tests.
white_problems() and sky_problems() judge what the world's and the sky's passes drew, for the walk and demo checks.
The passes: other, character_shadows, sky, terrain, terrain_shadows, objects, trees, characters, effects, interface,
and none for a pixel no draw reached."""
import os

# What the world is made of: the ground, what stands on it and the figures. Water is drawn among "other".
WORLD = ("terrain", "terrain_shadows", "objects", "trees", "characters", "other")
GROUND = ("terrain", "terrain_shadows")
# The share of a block's pixels one pass must have drawn for the block to be that pass's.
MOSTLY = 0.75
# A block pure white: every channel at least this. Blocks this light at least may be the sky's clouds.
WHITE, WHITISH = 250, 200
# A pass shows no texture where this share of its whole blocks at least (of this many) have a luma spread this small
# (a textured pass of the demo shows a few in a hundred; a picture painted flat, lit, three in four or more).
FLAT_SHARE, FLAT_JUDGED, FLAT_SPREAD = 0.5, 30, 4
# Flat blocks side by side of the ground, the trees or the figures: this many make a patch without texture (the demo's
# show three at most; a trunk painted flat, twenty and more).
PATCH_PASSES, FLAT_PATCH = ("terrain", "terrain_shadows", "trees", "characters"), 12
# The ground right before the camera, its texture magnified, may show a patch of low contrast (the warp's map, 14
# blocks); a ground painted one colour shows hundreds.
FLAT_GROUND_PATCH = 40
# A pixel pure white: its luma at least this; the world's passes may draw fewer than so many of them (a glint).
WHITE_LUMA, WHITE_PIXELS = 248, 48
# The sky is judged where its pass drew this many blocks at least; a block of it darker than this (luma) is no sky's.
SKY_JUDGED, SKY_LIT = 20, 60
# A sky of this many blocks at least shows clouds: this share of its blocks whitish (the demo's show a fifth or more).
CLOUDS_JUDGED, CLOUDS_SHARE = 300, 0.03


class Passes:
    def __init__(self, width, height, names, tags):
        self.width, self.height = width, height
        self._names = names  # tag -> name
        self._tags = tags  # a tag a pixel, rows top first
        self._blocks = {}

    def at(self, x, y):
        """The name of the pass that drew pixel (x, y)."""
        return self._names.get(self._tags[y * self.width + x], "none")

    def frame(self):
        """The tags of every pixel: equal for two shots of one drawn frame."""
        return self._tags

    def tag(self, name):
        """The byte that marks the pixels the pass drew, None when the record names no such pass."""
        return next((tag for tag, known in self._names.items() if known == name), None)

    def row(self, y, left, right):
        """The bytes that mark the pixels of row y from left to right."""
        return self._tags[y * self.width + left:y * self.width + right]

    def block(self, bx, by):
        """The pass that drew most of block (bx, by), at least MOSTLY of it, else "mixed"; "none" off the picture."""
        key = (bx, by)
        if key not in self._blocks:
            counts = {}
            for y in range(max(0, by * 8), min(by * 8 + 8, self.height)):
                for x in range(max(0, bx * 8), min(bx * 8 + 8, self.width)):
                    name = self.at(x, y)
                    counts[name] = counts.get(name, 0) + 1
            total = sum(counts.values())
            name, count = max(counts.items(), key=lambda item: item[1]) if counts else ("none", 0)
            self._blocks[key] = name if total and count >= MOSTLY * total else ("mixed" if total else "none")
        return self._blocks[key]

    def whole(self, bx, by):
        """Whether one pass drew every pixel of block (bx, by)."""
        first = self.at(bx * 8, by * 8)
        return bx * 8 + 8 <= self.width and by * 8 + 8 <= self.height and all(
            self.at(x, y) == first for y in range(by * 8, by * 8 + 8) for x in range(bx * 8, bx * 8 + 8))

    def world(self, bx, by):
        return self.block(bx, by) in WORLD

    def claim(self, boxes, name):
        """The pixels of the boxes (left, top, right, bottom) drawn by the pass name from here on: a draw that only adds
        light writes no tag, and what lies below it keeps its own."""
        tag = self._tag_for(name)
        tags = bytearray(self._tags)
        for left, top, right, bottom in boxes:
            for y in range(max(0, top), min(self.height, bottom)):
                row = y * self.width
                tags[row + max(0, left):row + min(self.width, right)] = bytes([tag]) * max(0, min(self.width, right) -
                                                                                       max(0, left))
        self._tags = bytes(tags)
        self._blocks = {}

    def claim_pixels(self, pixels, name):
        """The pixels ((x, y) each) drawn by the pass name from here on, as claim() gives a box's."""
        tag = self._tag_for(name)
        tags = bytearray(self._tags)
        for x, y in pixels:
            tags[y * self.width + x] = tag
        self._tags = bytes(tags)
        self._blocks = {}

    def _tag_for(self, name):
        tag = self.tag(name)
        if tag is None:
            # The record keeps 255 for "none": a new name takes the lowest byte unused.
            tag = next(tag for tag in range(256) if tag not in self._names)
            self._names[tag] = name
        return tag


def white_pixel_problems(picture, passes):
    """No more than a few pixels the world's passes drew pure white, among the picture's detailed blocks: a thin
    trunk or a far figure drawn without its texture shares its blocks with what lies round it."""
    counts = {}
    for bx, by in picture.detailed():
        for y in range(by * 8, min(by * 8 + 8, picture.height)):
            for x in range(bx * 8, min(bx * 8 + 8, picture.width)):
                if picture.brightness(x, y) >= WHITE_LUMA:
                    name = passes.at(x, y)
                    if name in WORLD:
                        counts[name] = counts.get(name, 0) + 1
    white = {name: count for name, count in counts.items() if count >= WHITE_PIXELS}
    if not white:
        return []
    return ["%s pixels of the world pure white" % ", ".join("%d of the %s" % (count, name.replace("_", " "))
                                                              for name, count in sorted(white.items()))]


def flat_problems(picture, passes):
    """Each of the world's passes shows texture, judged on the detailed blocks it drew whole: not most of them flat
    (their pixels' luma within a few steps, as a picture painted one colour gives however it is lit), and, for the
    ground, the trees and the figures, no patch of flat blocks side by side (a trunk drawn without its bark). A wall
    may be flat near by: the objects have no patch judged."""
    flat, judged = {}, {}
    for bx, by in picture.detailed():
        name = passes.block(bx, by)
        if name not in WORLD or not passes.whole(bx, by):
            continue
        values = [picture.brightness(x, y) for y in range(by * 8, by * 8 + 8) for x in range(bx * 8, bx * 8 + 8)]
        judged[name] = judged.get(name, 0) + 1
        if max(values) - min(values) <= FLAT_SPREAD:
            flat[(bx, by)] = name
    found = []
    for name, count in sorted(judged.items()):
        flats = sum(1 for kind in flat.values() if kind == name)
        if count >= FLAT_JUDGED and flats >= FLAT_SHARE * count:
            found.append("the %s drew no texture: %d of its %d whole blocks flat" % (name.replace("_", " "), flats,
                                                                                   count))
    # Patches: flat blocks of one pass touching side or corner.
    seen = set()
    for block, name in sorted(flat.items(), key=lambda item: (item[0][1], item[0][0])):
        if block in seen or name not in PATCH_PASSES:
            continue
        patch, todo = [], [block]
        seen.add(block)
        while todo:
            bx, by = todo.pop()
            patch.append((bx, by))
            for near in ((bx + dx, by + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if flat.get(near) == name and near not in seen:
                    seen.add(near)
                    todo.append(near)
        if len(patch) >= (FLAT_GROUND_PATCH if name in GROUND else FLAT_PATCH):
            bx, by = min(patch, key=lambda b: (b[1], b[0]))
            found.append("the %s drew a patch of %d blocks without texture at %d %d" %
                         (name.replace("_", " "), len(patch), bx * 8, by * 8))
    return found


def luma(colour):
    return sum(colour) / 3


def white_problems(picture, passes):
    """No block the world's passes drew pure white: leaves or anything else drawn without its texture. The sky's
    clouds, the effects and the interface may be white."""
    columns, rows = picture.width // 8, picture.height // 8
    white = [(bx, by) for by in range(rows) for bx in range(columns)
             if passes.world(bx, by) and min(picture.block_colour(bx * 8, by * 8)) >= WHITE]
    if not white:
        return []
    kinds = sorted({passes.block(bx, by) for bx, by in white})
    return ["%d blocks of the world pure white (%s), the first at %d %d" %
            (len(white), ", ".join(kinds), white[0][0] * 8, white[0][1] * 8)]


def sky_like(colour):
    """A block the sky may show: blue (the sky's own, or its haze), or whitish (a cloud)."""
    return min(colour) >= WHITISH or colour[2] > max(colour[0], colour[1])


def sky_problems(picture, passes):
    """What the sky's pass drew looks like a sky: most of its blocks blue or whitish, and not dark; a wide one with
    some clouds."""
    columns, rows = picture.width // 8, picture.height // 8
    sky = [picture.block_colour(bx * 8, by * 8) for by in range(rows) for bx in range(columns)
           if passes.block(bx, by) == "sky"]
    if len(sky) < SKY_JUDGED:
        return []
    like = sum(1 for colour in sky if sky_like(colour) and luma(colour) >= SKY_LIT)
    clouds = sum(1 for colour in sky if min(colour) >= WHITISH)
    if 2 * like < len(sky):
        middle = sorted(sky, key=luma)[len(sky) // 2]
        return ["the sky is not sky-coloured: %d of its %d blocks blue or white and lit, its median block %d %d %d" %
                ((like, len(sky)) + tuple(int(c) for c in middle))]
    # A wide sky shows some of its clouds (a sky without its pictures is the bare gradient).
    if len(sky) >= CLOUDS_JUDGED and clouds < CLOUDS_SHARE * len(sky):
        return ["the sky shows no clouds: %d of its %d blocks whitish" % (clouds, len(sky))]
    return []


def read(path):
    """The passes recorded at path, None when there is no such file; a ValueError names what is broken."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    return parse(data, path)


def parse(data, path):
    """The passes of a record's bytes; a ValueError names what is broken, and the path."""
    names, size, at = {}, None, 0
    while True:
        end = data.find(b"\n", at)
        if end < 0:
            raise ValueError("%s: no pixels line" % path)
        words = data[at:end].decode("ascii", "replace").split()
        at = end + 1
        if words == ["pixels"]:
            break
        if words[:1] == ["size"] and len(words) == 3:
            size = int(words[1]), int(words[2])
        elif words[:1] == ["pass"] and len(words) == 3:
            names[int(words[1])] = words[2]
        elif words != ["VESK", "passes", "1"]:
            raise ValueError("%s: an unknown line %s" % (path, " ".join(words)))
    if size is None or len(data) - at != size[0] * size[1]:
        raise ValueError("%s: not %s pixels" % (path, "x".join(map(str, size)) if size else "its size in"))
    return Passes(size[0], size[1], names, data[at:])


def beside(shot):
    """The passes recorded beside a screenshot."""
    return read(os.path.splitext(shot)[0] + ".passes")


def blocks(width, height, kinds, default="terrain"):
    """Passes made from a name per 8 x 8 block ({(bx, by): name}, default for the rest), for tests."""
    names = {}
    tags = bytearray(width * height)
    for y in range(height):
        for x in range(width):
            name = kinds.get((x // 8, y // 8), default)
            tags[y * width + x] = names.setdefault(name, len(names))
    return Passes(width, height, {tag: name for name, tag in names.items()}, bytes(tags))
