#!/usr/bin/env python3
"""The world's colour judged against a clean reference, on small pictures made here: sky over a textured ground, the
reference taken from the clean one. Run by CTest (colour_check_table); exits 1 when a case goes the wrong way."""
import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colour_check  # noqa: E402
import environment  # noqa: E402
import guard  # noqa: E402
import jpeg_blocks  # noqa: E402
import records  # noqa: E402
import tally  # noqa: E402

WIDTH, HEIGHT, SKY_ROWS = 160, 128, 3
SKY = (110, 150, 220)
# The fog's blue-grey over the far ground, as the demo's map sets it.
FOG = (189, 212, 237)


def smooth(x, y):
    """A filtered texture magnified: its luma changes gently from pixel to pixel."""
    return 80 + 25 * math.sin(x / 6.0) * math.cos(y / 5.0)


def blocky(x, y):
    """The same texture sampled without filtering: each texel of 4 x 4 pixels one value, steps at its edges."""
    return smooth(x // 4 * 4, y // 4 * 4)


def ground_colour(x, y, texture, light, fog):
    """The ground's (r, g, b): grass of the texture's luma, lit by light, the fog's colour mixed in near the horizon
    (fog is the colour, or None for no fog)."""
    level = texture(x, y) * light
    colour = (level * 0.8, level * 1.2, level * 0.5)
    if fog is None:
        return colour
    share = max(0.0, 1.0 - (y - SKY_ROWS * 8) / 24.0) * 0.6
    return tuple(c * (1 - share) + f * share for c, f in zip(colour, fog))


def shot(texture=smooth, light=1.0, fog=FOG, scene=(), over=None, places=None):
    """(picture, passes, scene) of sky over the ground; over(x, y, colour) gives a pixel's colour where something
    lies over the ground (a figure, an effect's light); places, where on the map the scene says the ground shows."""
    lumas, cbs, crs, colours, kinds = {}, {}, {}, {}, {}
    for by in range(HEIGHT // 8):
        for bx in range(WIDTH // 8):
            pixels = []
            for y in range(by * 8, by * 8 + 8):
                for x in range(bx * 8, bx * 8 + 8):
                    colour = SKY if by < SKY_ROWS else ground_colour(x, y, texture, light, fog)
                    if over:
                        colour = over(x, y, colour)
                    pixels.append(colour)
            # Whole levels, as a picture holds them: a dark ground's detail is lost in them.
            lumas[(bx, by)] = [float(round(0.299 * r + 0.587 * g + 0.114 * b)) for r, g, b in pixels]
            cbs[(bx, by)] = [128 + (b - y) / 1.772 for (r, g, b), y in zip(pixels, lumas[(bx, by)])]
            crs[(bx, by)] = [128 + (r - y) / 1.402 for (r, g, b), y in zip(pixels, lumas[(bx, by)])]
            colours[(bx, by)] = tuple(sum(p[i] for p in pixels) / 64 for i in range(3))
            kinds[(bx, by)] = "sky" if by < SKY_ROWS else "terrain"
    picture = jpeg_blocks.Picture(WIDTH, HEIGHT, colours, lumas, [((1, 1), cbs), ((1, 1), crs)])
    return picture, records.blocks(WIDTH, HEIGHT, kinds), records.things(*scene, places=places)


# The ground seen from above, 50 units a block: each block's middle and its place.
FLAT = {(bx * 8 + 4, by * 8 + 4): (bx * 50, -by * 50, 0) for by in range(SKY_ROWS, HEIGHT // 8)
        for bx in range(WIDTH // 8)}


def judge_cases(test, cases):
    """Each case (how, what the shot is made with, what its problem says or None for none) judged by test.problems."""
    for how, made, says in cases:
        with test.subTest(how):
            found = test.problems(**made)
            if says is None:
                test.assertEqual(found, [])
            else:
                test.assertTrue(any(says in problem for problem in found), found)


class ColourTest(unittest.TestCase):
    def setUp(self):
        # The reference of two clean runs of the same place, one a shade brighter.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.path = os.path.join(folder.name, "reference.txt")
        taken = [colour_check.measures(*shot(light=light)) for light in (1.0, 1.02)]
        colour_check.write_reference(self.path, {"tour/02_walk": taken}, {"tour": 2})
        self.reference = colour_check.read_reference(self.path)

    def problems(self, key="tour/02_walk", reference=None, **made):
        picture, passes, scene = shot(**made)
        return colour_check.shot_problems("/x/%s.jpg" % key.split("/")[-1], key.split("/")[0], picture, passes, scene,
                                          reference or self.reference)

    def test_each_fault_named_and_a_clean_shot_passes(self):
        cases = [
            ("clean", {}, None),
            ("clean, a shade darker", {"light": 0.99}, None),
            ("lighting off: the ambient light alone", {"light": 0.45}, "the near ground's light"),
            ("lit from below: the sunny side dark", {"light": 0.7}, "the near ground's light"),
            ("textures sampled nearest", {"texture": blocky}, "hard texel edges"),
            ("the near ground one flat colour", {"texture": lambda x, y: 80.0}, "one flat colour"),
        ]
        judge_cases(self, cases)

    def test_a_shot_of_another_place_than_its_clean_runs_stands_down(self):
        # The walk's camera turned further on a slow run: the shops' shots show other trees and another near ground
        # (15_sound's texture changes 0.456, its clean runs 0.241..0.284). Of the place its clean runs showed, the
        # texture sampled nearest is named still; of another, its ground is counted in view and not judged.
        import tally
        here, there = ("tree", "11000,9300", (10, 2, 30, 20), 0.99), ("tree", "9700,4800", (40, 2, 60, 20), 0.99)
        taken = [colour_check.measures(*shot(light=light, scene=[here])) for light in (1.0, 1.02)]
        colour_check.write_reference(self.path, {"tour/02_shop": taken}, {"tour": 2})
        reference = colour_check.read_reference(self.path)
        for how, made, says, judged in [("its place", {"scene": [here]}, None, True),
                                        ("its place, sampled nearest", {"scene": [here], "texture": blocky},
                                         "hard texel edges", True),
                                        ("another place", {"scene": [there], "texture": blocky}, None, False)]:
            with self.subTest(how):
                tally.reset()
                with tally.shot("02_shop"):
                    found = self.problems(key="tour/02_shop", reference=reference, **made)
                if says is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(says in problem for problem in found), found)
                self.assertEqual(any("ground detail" in problem for problem in tally.problems()), not judged)

    def test_an_unlit_ground_names_its_light_alone(self):
        # Too dark for its detail to be judged: its pixels' whole levels step from one to the next.
        found = self.problems(light=0.05)
        self.assertTrue(any("the near ground's light" in problem for problem in found), found)
        self.assertFalse(any("texture" in problem for problem in found), found)

    def test_what_a_listed_box_holds_is_not_judged(self):
        # A dark figure standing on the near ground, an effect's spark lighting the ground: inside their boxes.
        figure = ("character", "1 main", (0, 64, WIDTH, HEIGHT), 0.9)
        spark = ("effect", "7", (0, 0, WIDTH, HEIGHT), 0.9, ("quads", "60", "100", "70", "110"))

        def dark(x, y, colour):
            return tuple(c * 0.3 for c in colour) if y >= 64 else colour

        def glow(x, y, colour):
            return tuple(min(255.0, c + 120) for c in colour) if 58 <= x < 72 and 98 <= y < 112 else colour
        # A bolt's trail: a bright streak across the near ground, its strips' boxes along it and its own box round
        # them all (which claims nothing itself).
        strips = [(x, 70 + (x - 20) // 4, x + 12, 84 + (x - 20) // 4) for x in range(20, 120, 10)]
        trail = ("effect", "trail 1", (20, 70, 132, 109), 0.9, ["strips"] + [str(v) for box in strips for v in box])
        # Drawn across the other diagonal of the trail's box: inside it, outside its strips but where they cross.
        crossed = [(l, 179 - b, r, 179 - t) for l, t, r, b in strips]

        def streak(x, y, colour, drawn=strips):
            inside = any(l + 2 <= x < r - 2 and t + 3 <= y < b - 3 for l, t, r, b in drawn)
            return tuple(min(255.0, c + 150) for c in colour) if inside else colour
        for how, made in [("a figure over the near ground", {"scene": [figure], "over": dark}),
                          ("an effect's light", {"scene": [spark], "over": glow}),
                          ("a trail's light in its strips", {"scene": [trail], "over": streak})]:
            with self.subTest(how):
                self.assertEqual(self.problems(**made), [])
        # The same darkness outside any box is the world's own, judged; so is a trail's light outside its strips.
        self.assertTrue(self.problems(over=dark))
        self.assertTrue(self.problems(scene=[trail], over=lambda x, y, colour: streak(x, y, colour, crossed)))

    def test_a_lights_box_sets_aside_only_the_ground_it_reaches(self):
        # A light by the near ground: its box holds all the ground, its light falls within its reach of 150 of its
        # place (the block at 60, 100), where it lifts the ground's light.
        lamp = ("effect", "7", (0, 24, WIDTH, HEIGHT), 0.9, ("quads", "lights", "0", "24", str(WIDTH), str(HEIGHT),
                                                              "reach", "350", "-600", "0", "150"))

        def lit(x, y, colour):
            place = FLAT.get((x // 8 * 8 + 4, y // 8 * 8 + 4))
            near = place and math.dist(place, (350, -600, 0)) <= 150
            return tuple(min(255.0, c + 90) for c in colour) if near else colour
        tally.reset()
        with tally.shot("02_walk.jpg"):
            self.assertEqual(self.problems(scene=[lamp], over=lit, places=FLAT), [])
        self.assertEqual(tally.problems(), [])
        # Outside its reach the ground is judged: lighting off there is named.
        found = self.problems(scene=[lamp], over=lit, places=FLAT, light=0.45)
        self.assertTrue(any("the near ground's light" in problem for problem in found), found)

    def test_a_light_the_record_does_not_place(self):
        # The record boxes the lamp of reach 150 at (350, -600) without its place: it is taken at the ground under the
        # figure whose body holds its box's middle, else at the ground seen at its box's middle, and the ground beyond
        # what it could reach from there is judged. With nothing to place it, its box is set aside whole and the shot
        # says why.
        def lit(x, y, colour):
            place = FLAT.get((x // 8 * 8 + 4, y // 8 * 8 + 4))
            near = place and math.dist(place, (350, -600, 0)) <= 150
            return tuple(min(255.0, c + 90) for c in colour) if near else colour
        lamp = lambda box: ("effect", "7", box, 0.9, ("quads", "lights") + tuple(str(v) for v in box))
        # Its box's middle over the ground 50 units off it; over a figure standing 50 units off it, where the ground
        # seen at the middle lies 212 units off.
        by_the_ground = [lamp((8, 64, 120, 128))]
        carried = [lamp((0, 24, WIDTH, HEIGHT)),
                   ("character", "1001 main", (56, 40, 84, 104), 0.9, ("feet", "70", "100", "body", "56", "40", "84",
                                                                        "104"))]
        with tempfile.TemporaryDirectory() as stage:
            with open(os.path.join(stage, "lamp.tse"), "w") as f:
                f.write("Group light\n{\n\tMaxRange 150\n}\n")
            kept = os.environ.get(records.STAGE_VARIABLE)
            os.environ[records.STAGE_VARIABLE] = stage
            try:
                cases = [("by the ground, clean", by_the_ground, 1.0, None),
                         ("by the ground, lighting off", by_the_ground, 0.45, "the near ground's light"),
                         ("carried by a figure, clean", carried, 1.0, None),
                         ("carried by a figure, lighting off", carried, 0.45, "the near ground's light")]
                for how, scene, light, says in cases:
                    with self.subTest(how):
                        tally.reset()
                        with tally.shot("02_walk.jpg"):
                            found = self.problems(scene=scene, over=lit, places=FLAT, light=light)
                        self.assertEqual(tally.problems(), [])
                        if says is None:
                            self.assertEqual(found, [])
                        else:
                            self.assertTrue(any(says in problem for problem in found), found)
                # No place under the box's middle nor a figure there: the shot is in view, not judged, and says why.
                tally.reset()
                with tally.shot("02_walk.jpg"):
                    self.assertEqual(self.problems(scene=carried[:1], over=lit, places={}, light=0.45), [])
                self.assertTrue(any("ground light" in problem and "02_walk.jpg: the scene record places none of 1 "
                                    "lights" in problem for problem in tally.problems()), tally.problems())
            finally:
                os.environ.pop(records.STAGE_VARIABLE)
                if kept is not None:
                    os.environ[records.STAGE_VARIABLE] = kept
                tally.reset()

    def test_a_lights_reach_is_the_datas(self):
        # The effects' scripts on the stage give the longest reach; the record's stands where the stage gives none.
        with tempfile.TemporaryDirectory() as stage:
            os.makedirs(os.path.join(stage, "effect", "fx"))
            for name, reach in (("glow.tse", 120), ("fire.tse", 300)):
                with open(os.path.join(stage, "effect", "fx", name), "w") as f:
                    f.write("BoundingSphereRadius 0\nGroup light\n{\n\tDuration 1\n\tMaxRange %d\n}\n" % reach)
            scene = records.things(("effect", "7", (0, 0, 8, 8), 0.9, ("reach", "1", "-2", "3", "150")))
            self.assertEqual(colour_check.light_reaches(scene, stage), [(1, -2, 3, 300.0)])
            self.assertEqual(colour_check.light_reaches(scene, os.path.join(stage, "effect", "fx", "none")),
                             [(1, -2, 3, 150)])

    def test_a_reference_missing_or_lacking_the_shot_fails(self):
        missing = colour_check.read_reference(self.path + ".none")
        self.assertIsNone(missing)
        cases = [("no reference", "tour/02_walk", None, "is missing"),
                 ("the shot not in it", "tour/05_walk", self.reference, "lacks tour/05_walk"),
                 ("the visit not in it", colour_check.VISIT, self.reference, "lacks visit")]
        for how, key, reference, says in cases:
            with self.subTest(how):
                picture, passes, scene = shot()
                found = colour_check.shot_problems("/x/1217_120000.jpg" if key == colour_check.VISIT else
                                                   "/x/%s.jpg" % key.split("/")[1], key.split("/")[0], picture, passes,
                                                   scene, reference)
                self.assertEqual(len(found), 1, found)
                self.assertIn(says, found[0])

    def test_a_broken_reference_is_named(self):
        with open(self.path, "a") as f:
            f.write("tour/02_walk near_luma 1\n")
        reference, broken = colour_check.reference_or_problem(self.path)
        self.assertIsNone(reference)
        self.assertIn("a broken line tour/02_walk near_luma 1", broken)

# The fog the game sets in the tables below, as the demo's map sets it: linear from 7,000 to 24,000 from the eye.
FOG_START, FOG_END = 7000.0, 24000.0


def distance_at(y):
    """How far from the eye the ground at row y lies: far by the horizon, near at the foot of the picture."""
    return 240000.0 / (y - SKY_ROWS * 8 + 8)


def fogged_shot(drawn=FOG, far=30000.0, mode="linear", boxes=(), over=None, recorded=FOG):
    """(picture, passes, scene) of sky over ground the fog of the colour drawn covers by its distance (None: no fog
    drawn), up to the far plane (beyond it sky); the scene's fog line the game's, of the mode and the colour recorded,
    its ground sampled as the game samples it."""
    fog = records.Fog(mode, recorded, FOG_START, FOG_END, 0.00015, far, [])
    linear = records.Fog("linear", FOG, FOG_START, FOG_END, 0.00015, far, [])

    def colour_at(x, y):
        if y < SKY_ROWS * 8 or distance_at(y) > far:
            return SKY
        own = ground_colour(x, y, smooth, 1.0, None)
        if drawn is None:
            return own
        share = linear.own_share(distance_at(y))
        return tuple(c * share + f * (1 - share) for c, f in zip(own, drawn))
    fog.ground = [(x, y, round(distance_at(y))) for x in range(4, WIDTH, 8) for y in range(SKY_ROWS * 8 + 1, HEIGHT, 2)
                  if FOG_START <= distance_at(y) <= far]
    picture, _, _ = shot(over=lambda x, y, colour: (over or (lambda x, y, c: c))(x, y, colour_at(x, y)))
    tags = bytes(0 if colour_at(x, y) == SKY else 1 for y in range(HEIGHT) for x in range(WIDTH))
    return picture, records.Passes(WIDTH, HEIGHT, {0: "sky", 1: "terrain"}, tags), records.things(*boxes, fog=fog)


def map_environment(mode="linear"):
    """The map's environment file's: its fog of the mode, colour FOG, from FOG_START to FOG_END."""
    return environment.Environment(mode, FOG, FOG_START, FOG_END, (0.4, 0.6, -0.7), [], [], None)


class FogSetTest(unittest.TestCase):
    """The ground seen through the fog judged against the fog the map's environment file sets, at any far plane; the
    scene record says only where the ground lies."""

    def problems(self, **made):
        picture, passes, scene = fogged_shot(**made)
        return colour_check.fog_problems(picture, passes, scene, map_environment(made.get("mode", "linear")))

    def test_the_fog_drawn_as_set_passes_and_off_or_of_another_colour_fails(self):
        figure = ("character", "1 main", (40, 24, 80, 40), 0.9)
        cases = [
            ("as set", {}, None),
            ("as set, a slow frame's far plane nearer", {"far": 20000.0}, None),
            ("as set, a far plane short of the fog's thick: nothing judged", {"far": 10000.0, "drawn": None}, None),
            ("no fog set, none drawn", {"mode": "off", "drawn": None}, None),
            ("as set, its thin band at a near far plane on a patch of other ground: too few samples to judge",
             {"far": 12000.0, "over": lambda x, y, c: (c[0] + 30, c[1] - 30, c[2]) if y <= 40 else c}, None),
            ("something else's box over the fogged ground", {"boxes": [figure], "over": lambda x, y, c: (
                (255, 0, 255) if 40 <= x < 80 and 24 <= y < 40 else c)}, None),
            ("fog off", {"drawn": None}, "the ground seen through the fog"),
            ("fog off, a slow frame's far plane nearer", {"drawn": None, "far": 20000.0},
             "the ground seen through the fog"),
            ("fog magenta", {"drawn": (255, 0, 255)}, "the ground seen through the fog"),
            ("fog drawn where none is set", {"mode": "off"}, "the ground seen through the fog"),
            # The record the drawing writes agrees with the drawing: it cannot set what the fog should be.
            ("fog magenta, the record saying magenta", {"drawn": (255, 0, 255), "recorded": (255, 0, 255)},
             "its scene record says ff00ff"),
        ]
        judge_cases(self, cases)

    def test_each_shot_with_fogged_ground_in_view_is_counted(self):
        # A shot whose far plane a slow frame drew short of the fogged ground has it in view and is not judged: a run
        # of such shots alone fails naming the fog. Ground that ends before the fog thickens (a hill's crest before
        # the eye, the far plane beyond it) holds none in view.
        def hill():
            picture, passes, scene = fogged_shot()
            scene.fog.ground = [sample for sample in scene.fog.ground if sample[2] < 9000]
            return picture, passes, scene
        tally.reset()
        for shot, made in [("02_shop", fogged_shot), ("16_warp", hill), ("17_far", lambda: fogged_shot(far=9000.0))]:
            self.assertEqual(guard.named(shot + ".jpg", colour_check.fog_problems, *made(), map_environment()), [])
        self.assertIn("fog: judged on 1 of the 2 shots where it is in view", [line.split(" (")[0]
                                                                              for line in tally.lines()])
        self.assertEqual(tally.problems(), [])
        tally.reset()
        guard.named("17_far.jpg", colour_check.fog_problems, *fogged_shot(far=9000.0), map_environment())
        found = tally.problems()
        self.assertTrue(found and found[0].startswith("the fog judgement") and found[0].endswith(": 17_far.jpg"),
                        found)

    def test_without_the_maps_environment_file_the_fog_fails(self):
        with tempfile.TemporaryDirectory() as stage:
            os.environ[environment.STAGE_VARIABLE] = stage
            try:
                found = colour_check.fog_problems(*fogged_shot())
            finally:
                del os.environ[environment.STAGE_VARIABLE]
        self.assertTrue(found and "the fog cannot be judged" in found[0] and "environment files" in found[0], found)

    def test_only_the_shots_of_a_fixed_place_are_judged(self):
        # The walk's stops, its strides and its leg up the shore end where the walk took them: the ground nearer by may
        # be another than the far.
        for shot, run, fixed in [("01_walk", "tour", True), ("16_warp", "tour", True), ("1217_120000", "visit", True),
                                 ("01_walk3", "tour", False), ("01_stride2", "tour", False),
                                 ("16_walk_lake", "tour", False)]:
            with self.subTest(shot):
                self.assertEqual(colour_check.fixed_place("/x/%s.jpg" % shot, run), fixed)

    def test_the_scene_records_fog_line_is_read_and_a_broken_one_named(self):
        line = "fog linear colour bdd4ed start 7000 end 24000 density 0.00015 far 15000 ground 4 41 14000 12 41 14100"
        scene = records.parse_scene("VESK scene 1\nsize 800 600\n%s\nend\n" % line, "x.scene")
        self.assertEqual((scene.fog.mode, scene.fog.colour, scene.fog.far), ("linear", FOG, 15000.0))
        self.assertEqual(scene.fog.ground, [(4, 41, 14000), (12, 41, 14100)])
        self.assertAlmostEqual(scene.fog.own_share(15500.0), 0.5)
        self.assertIsNone(records.parse_scene("VESK scene 1\nsize 800 600\nend\n", "x.scene").fog)
        with self.assertRaisesRegex(ValueError, "a broken fog line"):
            records.parse_scene("VESK scene 1\n%s\nend\n" % line[:-6], "x.scene")


if __name__ == "__main__":
    unittest.main()
