#!/usr/bin/env python3
"""The ground's layers judged against the map's files, on a small stage and pictures made here: a map of one terrain
whose west half is grass and east half earth, seen from above, each block's place on the map in the scene record. Run
by CTest (splat_check_table); exits 1 when a case goes the wrong way."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colour_check_test  # noqa: E402
import jpeg_blocks  # noqa: E402
import records  # noqa: E402
import splat_check  # noqa: E402
import tally  # noqa: E402

WIDTH, HEIGHT = 160, 128
GRASS, EARTH = (78, 128, 46), (124, 94, 62)
# The terrain's tiles: 100 units each, 256 a side; the earth from tile 128 east.
EDGE = 12800
# Each block's place: 50 units a block, the blocks' middle column on the earth's edge.
SPAN = 50


def tga(colour, side=4):
    """An uncompressed 32-bit TGA of one colour."""
    return (bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", side, side) + bytes([32, 0x28]) +
            bytes([colour[2], colour[1], colour[0], 255]) * side * side)


def make_stage(folder, textures=(GRASS, EARTH), water=False):
    """A stage holding one map: its setting, texture set and pictures, and one terrain's tile map (and water)."""
    pack = os.path.join(folder, "field")
    os.makedirs(os.path.join(pack, "field", "000000"))
    os.makedirs(os.path.join(pack, "textureset", "field"))
    with open(os.path.join(pack, "field", "Setting.txt"), "w") as f:
        f.write("ScriptType MapSetting\nCellScale 200\nHeightScale 0.5\nMapSize 1 1\nBasePosition 0 0\n"
                "TextureSet textureset\\field.txt\n")
    lines = ["TextureSet", "TextureCount %d" % len(textures)]
    for i, colour in enumerate(textures, 1):
        name = "textureset/field/ground%02d.tga" % i
        lines.append('Texture%03d "%s" 4.0 4.0 0.00 0.00 1 0 0' % (i, name))
        with open(os.path.join(pack, name), "wb") as f:
            f.write(tga(colour))
    with open(os.path.join(pack, "textureset", "field.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    terrain = os.path.join(pack, "field", "000000")
    with open(os.path.join(terrain, "tile.raw"), "wb") as f:
        f.write(bytes(1 if x <= EDGE // 100 else 2 for y in range(258) for x in range(258)))
    with open(os.path.join(terrain, "height.raw"), "wb") as f:
        f.write(bytes(131 * 131 * 2))
    if water:
        # The lake's cells (200 units each) under the west half of the view.
        cells = bytes(0 if 55 <= x <= 63 and 60 <= y <= 68 else 255 for y in range(128) for x in range(128))
        with open(os.path.join(terrain, "water.wtr"), "wb") as f:
            f.write(struct.pack("<HHH", 5426, 128, 128) + bytes([1]) + cells + struct.pack("<H", 17000))


def place(bx, by):
    """The map's point (world x, y, z) the ground shows at block (bx, by)'s middle."""
    return (EDGE + (bx - WIDTH // 16) * SPAN + SPAN // 2, -(EDGE + by * SPAN), 8500)


def shot(colour_at=None, drawn="terrain", places=True, scene=()):
    """(picture, passes, scene) of the ground seen from above: each block's colour colour_at(layer of its place)
    (the layer's own by default), drawn by the pass drawn."""
    colour_at = colour_at or (lambda layer: GRASS if layer == 1 else EARTH)
    colours, lumas = {}, {}
    for by in range(HEIGHT // 8):
        for bx in range(WIDTH // 8):
            x, _, _ = place(bx, by)
            colour = colour_at(1 if x < EDGE + 100 else 2)
            colours[(bx, by)] = colour
            lumas[(bx, by)] = [jpeg_blocks.luma(colour)] * 64
    picture = jpeg_blocks.Picture(WIDTH, HEIGHT, colours, lumas)
    listed = {(bx * 8 + 4, by * 8 + 4): place(bx, by) for by in range(HEIGHT // 8) for bx in range(WIDTH // 8)}
    fog = records.Fog("linear", (189, 212, 237), 7000, 24000, 0.0, 25600, [])
    return picture, records.blocks(WIDTH, HEIGHT, {}, drawn), records.things(*scene, fog=fog,
                                                                            places=listed if places else None)


class SplatTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.stage = os.path.join(self.folder.name, "stage")
        make_stage(self.stage)
        tally.reset()

    def tearDown(self):
        self.folder.cleanup()
        tally.reset()

    def problems(self, *args, stage=None, **kwargs):
        with tally.shot("walk1.jpg"):
            return splat_check.problems(*shot(*args, **kwargs), stage=stage or self.stage)

    def test_the_map_read_from_the_stage(self):
        data = splat_check.stage_map(self.stage)
        self.assertEqual(data.colours, {1: GRASS, 2: EARTH})
        self.assertEqual((data.layer_at(EDGE - 50, 900), data.layer_at(EDGE + 150, 900)), (1, 2))
        # Next to the edge the layers blend: no one layer all round.
        self.assertEqual((data.layer_round(EDGE - 400, 900, 160), data.layer_round(EDGE, 900, 160)), (1, None))

    def test_each_layer_judged_against_its_texture(self):
        cases = [
            ("as the map puts them", {}, None),
            ("lit darker and warmer: the colours' shares kept", {
                "colour_at": lambda layer: tuple(c * 0.55 * w for c, w in zip(GRASS if layer == 1 else EARTH,
                                                                                (1.0, 0.98, 0.95)))}, None),
            ("one layer drawn for all: the earth green", {"colour_at": lambda layer: GRASS}, "layer 2 shows"),
            ("the other layer drawn for all: the grass brown", {"colour_at": lambda layer: EARTH}, "layer 1 shows"),
            ("the layers swapped", {"colour_at": lambda layer: EARTH if layer == 1 else GRASS}, "layer 1 shows"),
        ]
        colour_check_test.judge_cases(self, cases)

    def test_counted_where_the_map_puts_near_ground_in_view(self):
        # Judged where the terrain drew the ground; in view but not judged where it drew none of it (a box over it,
        # a slow frame), which fails the run when no shot is judged.
        self.problems()
        self.assertEqual(tally.problems(), [])
        tally.reset()
        self.assertEqual(self.problems(drawn="sky"), [])
        self.assertTrue(any("splat" in problem and "walk1.jpg" in problem for problem in tally.problems()),
                        tally.problems())
        tally.reset()
        # A shot whose record places no ground is named by the records' check; nothing is in view.
        self.assertEqual(self.problems(places=False), [])
        self.assertEqual(tally.problems(), [])

    def test_the_ground_by_the_water_is_not_judged(self):
        # The water fades over the shallows: the ground under it shows through, of no layer's colour. The lake covers
        # the grass's half of the view.
        wet = os.path.join(self.folder.name, "wet")
        make_stage(wet, water=True)
        self.assertEqual(sorted(splat_check.layer_places(shot()[2], splat_check.stage_map(wet))), [2])
        self.assertEqual(self.problems(stage=wet, colour_at=lambda layer: (40, 92, 140) if layer == 1 else EARTH), [])

    def test_a_stage_without_a_map_fails(self):
        empty = os.path.join(self.folder.name, "empty")
        os.makedirs(os.path.join(empty, "pack"))
        found = self.problems(stage=empty)
        self.assertTrue(any("holds no map" in problem for problem in found), found)


if __name__ == "__main__":
    unittest.main()
