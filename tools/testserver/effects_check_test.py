#!/usr/bin/env python3
"""A flight's trail judged along the strips its record lists (effects_check.trail_problems): a table of pictures of
sky over grass (colour_check_test.shot), the trail's light drawn where listed, elsewhere or nowhere. The sparks added
to what lies under them, never darker (effects_check.overwrite_problems): sparks added or drawn over the ground, the
sky, under nearer things and each other, on such pictures and on shots of runs."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colour_check_test  # noqa: E402
import effects_check  # noqa: E402
import records  # noqa: E402

WIDTH, HEIGHT = colour_check_test.WIDTH, colour_check_test.HEIGHT
# Strips along a diagonal of the near ground, as the record lists them, and the same across the other diagonal.
STRIPS = [(x, 70 + (x - 20) // 4, x + 12, 84 + (x - 20) // 4) for x in range(20, 120, 10)]
CROSSED = [(left, 179 - bottom, right, 179 - top) for left, top, right, bottom in STRIPS]


def trail(strips):
    return ("effect", "trail 1", (20, 70, 132, 109), 0.9, ["strips"] + [str(v) for box in strips for v in box])


def streak(drawn):
    """The trail's bright yellow added over the boxes' inner parts."""
    def over(x, y, colour):
        inside = any(left + 2 <= x < right - 2 and top + 3 <= y < bottom - 3 for left, top, right, bottom in drawn)
        return (min(255.0, colour[0] + 255), min(255.0, colour[1] + 208), min(255.0, colour[2] + 64)) if inside else \
            colour
    return over


# The bolt's head: a spark over the trail's newest strips, as bright as the trail.
HEAD = ("effect", "601", (0, 0, WIDTH, HEIGHT), 0.4, ["quads", "20", "70", "72", "109", "meshes", "60", "70", "72", "109"])

# (case, strips listed, strips drawn, every block a figure's, other effects listed, the problem or None)
CASES = [
    ("drawn along its strips", STRIPS, STRIPS, False, [], None),
    ("drawn across the other diagonal of its box", STRIPS, CROSSED, False, [], "not drawn along its strips"),
    ("not drawn at all", STRIPS, [], False, [], "not drawn along its strips"),
    ("a figure before every strip's middle: not judged", STRIPS, [], True, [], None),
    ("one strip: too little to judge", STRIPS[:1], [], False, [], None),
    ("drawn elsewhere, the bolt's head lighting its newest strips", STRIPS, STRIPS[:5], False, [HEAD],
     "not drawn along its strips"),
    ("drawn along its strips under the bolt's head", STRIPS, STRIPS, False, [HEAD], None),
]


class TrailTest(unittest.TestCase):
    def test_cases(self):
        for name, listed, drawn, figure, others, expected in CASES:
            with self.subTest(name):
                picture, passes, scene = colour_check_test.shot(scene=[trail(listed)] + others, over=streak(drawn))
                if figure:
                    passes = records.blocks(WIDTH, HEIGHT, {}, default="characters")
                found = effects_check.trail_problems(picture, passes, scene)
                assert_found(self, found, expected)


class TrailShotTest(unittest.TestCase):
    def test_shots_of_runs(self):
        # A clean tour's bolt and its trail beside a figure, and a run's under load with the trail drawn 150 units
        # above its path: a figure and the bolt's head cover every strip's middle but two there. A clean run's under
        # load, the flight a few pixels a strip: the strips' boxes run across the trail, their corners on the grass
        # beside it, the spine under the bolt's head and the figure.
        import shot_fixture
        import tally
        for name, expected, judged in (("trail_drawn_beside_a_figure", None, True),
                                       ("trail_above_its_path_beside_a_figure", "not drawn along its strips", True),
                                       ("trail_short_under_the_bolt", None, False)):
            with self.subTest(name):
                picture, passes, scene, _ = shot_fixture.load(os.path.join(FIXTURES, name + ".shot"))
                tally.reset()
                with tally.shot(name):
                    found = effects_check.trail_problems(picture, passes, scene)
                assert_found(self, found, expected)
                # Not judged is said: a run of such shots alone fails naming the judgement.
                self.assertEqual([problem for problem in tally.problems() if "effects" in problem] != [], not judged)



class WashedOutTest(unittest.TestCase):
    def test_a_figure_under_a_sparks_glow_is_not_judged_for_its_looks(self):
        # A run's bolt striking the wild dog: its spark's glow over the whole figure, every pixel of it pale yellow.
        import figures_check
        import gear_check
        import shot_fixture
        picture, passes, scene, _ = shot_fixture.load(os.path.join(FIXTURES, "dog_washed_out_by_a_spark.shot"))
        dog = next(thing for thing in scene if thing.kind == "character" and thing.name.startswith("2001"))
        self.assertEqual(figures_check.figure_problems(dog, picture, passes, scene, records.PASS.get), [])
        clothes = {101: ("monster/wild_dog", (150, 110, 70))}
        self.assertEqual(gear_check.clothes_problems(dog, (101,), picture, passes, scene, records.PASS.get, clothes),
                         [])

def assert_found(test, found, expected):
    """No problem found where expected is None, else one saying expected."""
    if expected is None:
        test.assertEqual(found, [])
    else:
        test.assertTrue(any(expected in problem for problem in found), found)


# A spark's quad over the near ground and one over the sky (colour_check_test.shot's rows): its picture a glow fading
# out to black at the quad's corners.
GROUND_QUAD, SKY_QUAD = (60, 60, 84, 84), (20, 2, 40, 22)


def glow(quad, x, y):
    """The spark's picture at (x, y), 0 to 1: bright in its middle, black at its corners."""
    left, top, right, bottom = quad
    radius = (right - left) / 2
    distance = ((x + 0.5 - (left + right) / 2) ** 2 + (y + 0.5 - (top + bottom) / 2) ** 2) ** 0.5
    return max(0.0, 1.0 - distance / radius)


def sparks(drawn, added=True, under=lambda x, y: True):
    """The sparks of the quads drawn, their light added to what lies under them or, not added, drawn over it (their
    black corners too) where under(x, y) lets them (the depth test)."""
    def over(x, y, colour):
        for quad in drawn:
            if quad[0] <= x < quad[2] and quad[1] <= y < quad[3] and under(x, y):
                light = 255 * glow(quad, x, y)
                spark = (light, light, 0.6 * light)
                colour = tuple(min(255.0, c + s) for c, s in zip(colour, spark)) if added else spark
        return colour
    return over


def effect(quads, depth=0.9, name="604"):
    return ("effect", name, (0, 0, WIDTH, HEIGHT), depth, ["quads"] + [str(v) for box in quads for v in box])


# (case, the effect's quads listed, those drawn, added, what lies over the ground, other things, problem or None)
OVERWRITE_CASES = [
    ("sparks added over the ground and the sky", [GROUND_QUAD, SKY_QUAD], [GROUND_QUAD, SKY_QUAD], True, None, [],
     None),
    ("a spark drawn over the ground: black corners", [GROUND_QUAD], [GROUND_QUAD], False, None, [],
     "drawn over the world, not added"),
    ("a spark drawn over the sky", [SKY_QUAD], [SKY_QUAD], False, None, [], "drawn over the world, not added"),
    ("a spark drawn over, its lower half under the ground's depth", [GROUND_QUAD], [GROUND_QUAD], False,
     lambda x, y: y < 72, [], "2 of the 4 corners"),
    ("a spark too small to judge drawn over", [(60, 60, 66, 66)], [(60, 60, 66, 66)], False, None, [], None),
    ("a spark drawn over in front of a farther figure's box", [GROUND_QUAD], [GROUND_QUAD], False, None,
     [("character", "7 other", (50, 50, 95, 95), 0.95)], "drawn over the world, not added"),
    ("another spark's light round this one's corners: not what lies under it", [GROUND_QUAD, (54, 54, 90, 62)],
     [(54, 54, 90, 62), GROUND_QUAD], True, None, [], None),
    ("the damage digits' effect is judged as digits", [GROUND_QUAD], [GROUND_QUAD], False, None,
     [("digit", "9 1234 0", (0, 0, WIDTH, HEIGHT), 0.9)], None),
]


class OverwriteTest(unittest.TestCase):
    def test_cases(self):
        for name, listed, drawn, added, under, others, expected in OVERWRITE_CASES:
            with self.subTest(name):
                picture, passes, scene = colour_check_test.shot(
                    scene=[effect(listed)] + others, over=sparks(drawn, added, under or (lambda x, y: True)))
                found = effects_check.overwrite_problems(picture, passes, scene)
                assert_found(self, found, expected)

    def test_drawn_over_the_spark(self):
        # A dark board or a dark figure nearer the eye over the spark, its pass drawing those pixels: no spark's
        # corners, nor its black.
        figure = [("character", "7 other", (56, 56, 88, 88), 0.5)]
        for name, drawn, nearer in (("a window", "interface", []), ("a nearer figure", "characters", figure)):
            with self.subTest(name):
                add = sparks([GROUND_QUAD], True)
                picture, _, scene = colour_check_test.shot(
                    scene=[effect([GROUND_QUAD])] + nearer,
                    over=lambda x, y, c: (8, 8, 12) if 56 <= x < 88 and 56 <= y < 88 else add(x, y, c))
                passes = records.blocks(WIDTH, HEIGHT, {(bx, by): drawn for bx in range(7, 11) for by in range(7, 11)})
                self.assertEqual(effects_check.overwrite_problems(picture, passes, scene), [])

    def test_corners_under_a_nearer_figure(self):
        # A nearer figure's dark pixels over three of a large spark's corners: one corner left to judge, judged on the
        # black of its picture.
        quad = (56, 56, 104, 104)
        corners = {(bx + dx, by + dy): "characters" for bx, by in ((7, 7), (11, 7), (7, 11)) for dx in (0, 1)
                   for dy in (0, 1)}
        figure = [("character", "7 other", quad, 0.5)]
        for added, expected in ((True, None), (False, "black (luma under 16) over lit ground")):
            with self.subTest("added" if added else "drawn over"):
                spark = sparks([quad], added)
                picture, _, scene = colour_check_test.shot(scene=[effect([quad])] + figure, over=lambda x, y, c: (
                    (8, 8, 12) if (x // 8, y // 8) in corners else spark(x, y, c)))
                passes = records.blocks(WIDTH, HEIGHT, corners)
                found = effects_check.overwrite_problems(picture, passes, scene)
                assert_found(self, found, expected)

    def test_shots_of_runs(self):
        # Shots of a clean tour and visit (sparks at the feet, a bolt with its sparks and their trail) and of the same
        # with the sparks' blend made opaque (shot_fixture.py).
        import shot_fixture
        for name, expected in (("effect_sparks_added_at_the_feet", None), ("effect_bolt_and_sparks_added", None),
                               ("effect_spark_drawn_over_the_ground", "4 of the 4 corners of its spark at 247,291"),
                               ("effect_sparks_drawn_over_at_the_feet", "pixels of its sparks are black")):
            with self.subTest(name):
                picture, passes, scene, _ = shot_fixture.load(os.path.join(FIXTURES, name + ".shot"))
                found = effects_check.overwrite_problems(picture, passes, scene)
                assert_found(self, found, expected)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


if __name__ == "__main__":
    unittest.main()
