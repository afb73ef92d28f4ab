#!/usr/bin/env python3
"""The lake judged on pictures made here (water_check.py): its hue against its pictures' (blue, dark red, fogged, too
little to judge), a figure before it shown or the water drawn over it; the pictures' hue read from a stage. Then shots
of runs, cut to what is judged: the clean tour's and the water drawn without its depth test, each judged."""
import os
import pathlib
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
import jpeg_blocks  # noqa: E402
import records  # noqa: E402
import shot_fixture  # noqa: E402
import splat_check  # noqa: E402
import splat_check_test  # noqa: E402
import tally  # noqa: E402
import water_check  # noqa: E402

WIDTH, HEIGHT = 160, 120
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
LAKE, RED_LAKE, FOGGED_LAKE = (70, 110, 140), (100, 40, 32), (150, 175, 200)
SAND = (200, 185, 140)
# The demo's water pictures' hue.
WATER_HUE = 209


def picture(colour_at):
    """A picture whose pixel (x, y) is colour_at(x, y), every block in detail."""
    lumas, cbs, crs, colours = {}, {}, {}, {}
    for by in range(HEIGHT // 8):
        for bx in range(WIDTH // 8):
            pixels = [colour_at(x, y) for y in range(by * 8, by * 8 + 8) for x in range(bx * 8, bx * 8 + 8)]
            lumas[(bx, by)] = [float(round(0.299 * r + 0.587 * g + 0.114 * b)) for r, g, b in pixels]
            cbs[(bx, by)] = [128 + (b - y) / 1.772 for (r, g, b), y in zip(pixels, lumas[(bx, by)])]
            crs[(bx, by)] = [128 + (r - y) / 1.402 for (r, g, b), y in zip(pixels, lumas[(bx, by)])]
            colours[(bx, by)] = tuple(sum(p[i] for p in pixels) / 64 for i in range(3))
    return jpeg_blocks.Picture(WIDTH, HEIGHT, colours, lumas, [((1, 1), cbs), ((1, 1), crs)])


def inside(box, x, y):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def passes_of(boxes):
    """Passes of the picture: [(box in whole blocks, pass)], the later over the earlier, the terrain elsewhere."""
    kinds = {}
    for (left, top, right, bottom), name in boxes:
        for by in range(top // 8, bottom // 8):
            for bx in range(left // 8, right // 8):
                kinds[(bx, by)] = name
    return records.blocks(WIDTH, HEIGHT, kinds)


def dds(path, colour, size=8):
    """A one-colour A8R8G8B8 picture as the demo's tools write them."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<4s4I", b"DDS ", 124, 0x100F, size, size).ljust(128, b"\0"))
    data = faults.flat_picture(pathlib.Path(path), colour)
    with open(path, "wb") as f:
        f.write(data)


# The lake's patch over the lower half, a figure standing before it.
WATER_BOX, FIGURE_BOX = (0, 56, 160, 120), (64, 24, 96, 112)


def lake_shot(lake, figure_drawn_by="characters"):
    """(picture, passes, scene): sand above, the lake below in the colour given, a figure before it (its trunk drawn
    by the pass given)."""
    trunk = water_check.trunk(FIGURE_BOX)
    shown = (trunk[0] // 8 * 8, trunk[1] // 8 * 8, -(-trunk[2] // 8) * 8, -(-trunk[3] // 8) * 8)
    colour = lambda x, y: (120, 60, 50) if inside(shown, x, y) and figure_drawn_by == "characters" else \
        lake if y >= WATER_BOX[1] else SAND
    passes = passes_of([(WATER_BOX, "other"), (shown, figure_drawn_by)])
    scene = records.things(("water", "12", WATER_BOX, 0.9),
                           ("character", "1001 main", FIGURE_BOX, 0.8, ["body", "64", "24", "96", "112"]))
    return picture(colour), passes, scene


class WaterTest(unittest.TestCase):
    def test_hue_cases(self):
        for how, lake, says in [
                ("the lake in its pictures' blue", LAKE, None),
                ("the lake fogged pale blue far off", FOGGED_LAKE, None),
                ("the lake painted dark red", RED_LAKE, "another hue than its pictures'"),
                ("the lake grey: nothing coloured to judge (the pale check's)", (120, 120, 122), None)]:
            with self.subTest(how):
                pic, passes, scene = lake_shot(lake)
                found = water_check.hue_problems([t for t in scene if t.kind == "water"], pic, passes, WATER_HUE)
                self.assertEqual(found, []) if says is None else self.assertTrue(
                    found and says in found[0], found)

    def test_too_little_water_is_not_judged(self):
        pic, passes, _ = lake_shot(RED_LAKE)
        sliver = records.things(("water", "12", (0, 56, 8, 64), 0.9))
        self.assertEqual(water_check.hue_problems(list(sliver), pic, passes, WATER_HUE), [])

    def test_figure_before_the_lake(self):
        for how, drawn_by, says in [
                ("the figure drawn before the lake", "characters", None),
                ("the lake drawn over the figure", "other", "the water is drawn over the main character"),
                ("the figure hidden by the interface: not judged", "interface", None)]:
            with self.subTest(how):
                pic, passes, scene = lake_shot(LAKE, drawn_by)
                found = water_check.before_problems([t for t in scene if t.kind == "water"], passes, scene)
                self.assertEqual(found, []) if says is None else self.assertTrue(
                    found and says in found[0], found)

    def test_figure_bent_to_one_side_of_its_box(self):
        # Striking side-on, the figure fills the left of its body's box, its arm and blade the rest: the lake shows
        # in the box's middle beside it. Its head and body lie along the line from its feet to its head bone.
        bent = ("character", "1001 main", (56, 24, 120, 112), 0.8,
                ["feet", "68", "110", "head", "68", "34", "body", "56", "24", "120", "112"])
        scene = records.things(("water", "12", (0, 0, WIDTH, HEIGHT), 0.9), bent)
        waters = [t for t in scene if t.kind == "water"]
        for how, boxes, says in [
                ("the lake beside it in its box", [((80, 24, 120, 112), "other"), ((56, 24, 80, 112), "characters")],
                 None),
                ("the lake over its body", [((56, 24, 120, 112), "other")],
                 "the water is drawn over the main character")]:
            with self.subTest(how):
                found = water_check.before_problems(waters, passes_of(boxes), scene)
                self.assertEqual(found, []) if says is None else self.assertTrue(found and says in found[0], found)

    def test_figure_away_from_the_lake_is_not_judged(self):
        pic, passes, scene = lake_shot(LAKE, "other")
        away = records.things(("water", "12", (0, 112, 160, 120), 0.9), *[
            (t.kind, t.name, t.box, t.depth, t.more) for t in scene if t.kind == "character"])
        self.assertEqual(water_check.before_problems([t for t in away if t.kind == "water"], passes, away), [])

    def test_figure_before_the_lake_at_the_maps_level(self):
        # The map's lake (its cells and level on a stage, 8500 high) lies behind the figure's body below row 56 (the
        # ground seen there 8400 high, in its cells); the ground above is the shore's. Wading with the ground under its
        # feet 100 under the surface, the figure's model puts the surface (and the wave's 15) at row 64: the water may
        # cover it below that, never above; on the shore (its ground 8600) none of its head and body. Where no deep
        # water's box is in view (the shallows), the map still tells the lake behind it.
        shore, lake = (11500, -11000, 8600), (11500, -12500, 8400)
        places = {(x, y): shore if y < 56 else lake for y in range(4, HEIGHT, 8) for x in range(4, WIDTH, 8)}
        feet = (84, 108)
        place = ["0.4", "0", "0", "0", "0", "0", "0", "0", "0", "-0.4", "0", "0", "80", "110", "0.5", "1"]
        figure = ("character", "1001 main", FIGURE_BOX, 0.8,
                  ["feet", "80", "110", "body", "64", "24", "96", "112", "place"] + place)
        deep = ("water", "12", WATER_BOX, 0.9)
        cases = [("wading, the lake over its legs under the surface", lake, 64, [deep], None),
                 ("wading, drawn before the lake", lake, HEIGHT, [deep], None),
                 ("wading, the lake over its body above the surface", lake, 56, [deep],
                  "drawn over the main character"),
                 ("on the shore, the lake over its legs", shore, 64, [deep], "drawn over the main character"),
                 ("before the shallows, no deep water in view", shore, 56, [], "drawn over the main character")]
        with tempfile.TemporaryDirectory() as folder:
            splat_check_test.make_stage(folder, water=True)
            # The ground's layers' check reads the same map's water first, as a shot's checks do.
            splat_check.stage_map(folder).wet_round(11500, 12500, 100)
            for how, ground, water_from, waters, says in cases:
                with self.subTest(how):
                    listed = dict(places)
                    listed[feet] = ground
                    scene = records.things(figure, *waters, places=listed)
                    passes = passes_of([((72, 24, 88, 112), "characters"), ((72, water_from, 88, HEIGHT), "other")])
                    tally.reset()
                    with tally.shot("16_warp.jpg"):
                        found = water_check.problems(picture(lambda x, y: LAKE), passes, scene, folder)
                    self.assertEqual(found, []) if says is None else self.assertTrue(
                        found and says in found[-1], found)
                    self.assertIn("16_warp.jpg", tally._judged.get("water under figures", ()))
            tally.reset()

    def test_water_files_read_as_the_client_reads_them(self):
        head = struct.pack("<HHH", 5426, 2, 2) + bytes([1]) + bytes([0, 255, 255, 255])
        for how, data, expected in [
                ("levels of 16 bits", head + struct.pack("<H", 16794), (2, bytes([0, 255, 255, 255]), (16794,))),
                ("levels of 32 bits", head + struct.pack("<I", 16794), (2, bytes([0, 255, 255, 255]), (16794,))),
                ("no water", struct.pack("<HHH", 5426, 2, 2) + bytes([0]) + bytes([255] * 4), None),
                ("cut short", head + b"\x01", None),
                ("not square", struct.pack("<HHH", 5426, 2, 1) + bytes([1, 0, 255]) + struct.pack("<H", 1), None),
                ("empty", b"", None)]:
            with self.subTest(how):
                self.assertEqual(water_check.parse_water(data), expected)

    def test_pictures_hue_from_the_stage(self):
        with tempfile.TemporaryDirectory() as stage:
            for frame in (1, 2):
                dds(os.path.join(stage, "effect", water_check.PICTURES % frame), (40, 92, 140, 220))
            self.assertAlmostEqual(water_check.picture_hue(stage), WATER_HUE, delta=1)
        with tempfile.TemporaryDirectory() as stage:
            self.assertIsNone(water_check.picture_hue(stage))


class ShotsTest(unittest.TestCase):
    def setUp(self):
        water_check._hues[""] = WATER_HUE
        self.addCleanup(water_check._hues.pop, "")

    def test_shots(self):
        for name, says in [("water_clean.shot", None), ("water_over_figure.shot", "the water is drawn over")]:
            with self.subTest(name):
                found = judge_fixture(self, name, water_check.problems, ("water hue", "water under figures"))
                self.assertEqual(found, []) if says is None else self.assertTrue(
                    any(says in problem for problem in found), found)


def judge_fixture(test, name, check, judgements):
    """What check finds on the fixture, every one of the judgements judging it."""
    pic, passes, scene, _ = shot_fixture.load(os.path.join(FIXTURES, name))
    tally.reset()
    with tally.shot(name):
        found = check(pic, passes, scene, stage="")
    for judgement in judgements:
        test.assertIn(name, tally._judged.get(judgement, ()), judgement)
    tally.reset()
    return found


if __name__ == "__main__":
    unittest.main()
