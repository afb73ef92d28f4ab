#!/usr/bin/env python3
"""The sky's hue and the main character's shadow's side judged against the map's environment file, not the client's
records: skies made here block by block, and a clean tour's shot kept (its shadow away from the sun) judged with the
sun turned round. Run by CTest (world_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import environment  # noqa: E402
import environment_test  # noqa: E402
import guard  # noqa: E402
import records  # noqa: E402
import tally  # noqa: E402
import tour_check_test  # noqa: E402
import world_check  # noqa: E402

DEMO = environment_test.DEMO
COLUMNS, ROWS = 40, 30
# The demo's sky as its tours show it: its gradient's blues, paler towards the horizon, and whitish clouds.
BLUES = [(72, 126, 206), (96, 146, 220), (140, 176, 228), (176, 200, 234)]
CLOUD = (236, 238, 242)


class Blocks:
    """A picture of one colour a block, read as the checks read it."""

    def __init__(self, colour_at):
        self.width, self.height = COLUMNS * 8, ROWS * 8
        self.colour_at = colour_at

    def block_colour(self, x, y):
        return self.colour_at(x // 8, y // 8)


def sky_shot(colour_at, sky_rows=12):
    """(picture, passes) of a sky of the colours given a block over the rows above sky_rows, terrain below."""
    picture = Blocks(lambda bx, by: colour_at(bx, by) if by < sky_rows else (70, 110, 40))
    passes = records.blocks(COLUMNS * 8, ROWS * 8, {(bx, by): "sky" for bx in range(COLUMNS) for by in range(sky_rows)})
    return picture, passes


def demo_sky(bx, by):
    return CLOUD if (bx + 3 * by) % 9 == 0 else BLUES[by * len(BLUES) // 12]


def with_gradient(*colours):
    """The demo's environment with its sky's gradient of the colours given (bytes), a band a pair."""
    env = environment.parse(environment_test.MADE, "x.tsenv")
    env.gradient = [(colours[i], colours[i + 1]) for i in range(0, len(colours), 2)]
    return env


class SkyHueTest(unittest.TestCase):
    def test_the_skys_hue_against_its_gradient(self):
        orange = lambda bx, by: CLOUD if (bx + 3 * by) % 9 == 0 else (230, 140, 60)
        cases = [
            ("the demo's sky, its clouds", demo_sky, DEMO, None),
            # Clouds added over the gradient pale it and keep its hue.
            ("a veil of cloud over all of it", lambda bx, by: tuple(c + (255 - c) // 2 for c in demo_sky(bx, by)), DEMO,
             None),
            ("drawn orange", orange, DEMO, "the sky is of a wrong hue: the median hue"),
            ("its gradient's red and blue swapped", lambda bx, by: tuple(reversed(demo_sky(bx, by))), DEMO,
             "the sky is of a wrong hue"),
            ("grey", lambda bx, by: (150, 150, 152), DEMO, "the sky is grey"),
            # The hue expected is the file's: an evening gradient drawn as it says passes, the demo's blue fails.
            ("an orange gradient drawn orange", orange, with_gradient((220, 120, 50), (240, 160, 80)), None),
            ("an orange gradient drawn blue", demo_sky, with_gradient((220, 120, 50), (240, 160, 80)), "wrong hue"),
        ]
        for how, colour_at, env, says in cases:
            with self.subTest(how):
                picture, passes = sky_shot(colour_at)
                if env is DEMO:
                    found = world_check.sky_problems(picture, passes, env)
                else:
                    found = world_check.sky_hue_problems([picture.block_colour(bx * 8, by * 8) for bx in range(COLUMNS)
                                                          for by in range(12)], env)
                if says is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(says in problem for problem in found), found)

    def test_the_sky_in_view_is_counted_and_a_missing_file_named(self):
        tally.reset()
        self.assertEqual(guard.named("02_shop.jpg", world_check.sky_problems, *sky_shot(demo_sky), DEMO), [])
        # A sky too small to judge is not in view; one whose gradient has no hue is in view, and not judged.
        guard.named("17_fishing.jpg", world_check.sky_problems, *sky_shot(demo_sky, sky_rows=0), DEMO)
        guard.named("16_warp.jpg", world_check.sky_problems, *sky_shot(lambda bx, by: (150, 150, 150)),
                    with_gradient((128, 128, 128), (140, 140, 140)))
        self.assertIn("sky hue: judged on 1 of the 2 shots where it is in view", [
            line.split(" (")[0] for line in tally.lines()])
        os.environ.pop(environment.STAGE_VARIABLE, None)
        found = world_check.sky_problems(*sky_shot(demo_sky))
        self.assertTrue(found and found[0].startswith("the sky's colour cannot be judged: no demo stage named"), found)


def kept_shot():
    """A clean tour's shot of the shop (the sun behind and to the left of the eye: the main character's shadow falls
    to the right of its feet), its picture round the feet, passes, scene and layout."""
    return tour_check_test.fixture("shadow_away_from_the_sun.shot")


def turned(scene, turn):
    """The scene with the main character's axes at its feet turned by turn(dx, dy) about its feet."""
    for thing in scene:
        if thing.kind == "character" and thing.name.endswith(" main"):
            feet = records.point(thing, "feet")
            more = list(thing.more)
            for key in ("axis_x", "axis_y"):
                at = more.index(key)
                dx, dy = turn(int(more[at + 1]) - feet[0], int(more[at + 2]) - feet[1])
                more[at + 1:at + 3] = [str(feet[0] + dx), str(feet[1] + dy)]
            thing.more = more
    return scene


class ShadowSideTest(unittest.TestCase):
    def test_the_shadow_away_from_the_sun(self):
        reverse = lambda dx, dy: (-dx, -dy)
        sun_along_the_eye = lambda dx, dy: (0, 0)

        def without_axes(scene):
            for thing in scene:
                more = list(thing.more)
                for key in ("axis_x", "axis_y"):
                    if key in more:
                        del more[more.index(key):more.index(key) + 3]
                thing.more = more
            return scene
        cases = [
            ("the clean shot", lambda scene: scene, DEMO, None),
            # The sun of the file turned round: the same picture now casts the shadow toward it.
            ("the file's sun shining the other way",
             lambda scene: scene, environment.Environment("linear", (0, 0, 0), 1, 2, (-0.4, -0.6, -0.7), [], [], None),
             "the main character's shadow falls toward the sun"),
            ("the world's axes seen turned round", lambda scene: turned(scene, reverse), DEMO,
             "the main character's shadow falls toward the sun"),
            # Where the sun's way does not show on the screen, or the record gives no axes, the side is not judged.
            ("the sun along the eye's line", lambda scene: turned(scene, sun_along_the_eye), DEMO, None),
            ("no axes in the record", without_axes, DEMO, None),
        ]
        for how, change, env, says in cases:
            with self.subTest(how):
                picture, passes, scene, layout = kept_shot()
                found = world_check.shadow_problems(picture, layout, passes, change(scene), env)
                if says is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found and found[0].startswith(says), found)

    def test_a_speck_by_the_feet_tells_no_side(self):
        _, _, scene, _ = kept_shot()
        main = next(thing for thing in scene if thing.kind == "character" and thing.name.endswith(" main"))
        feet = records.point(main, "feet")
        way = world_check.sun_on_screen(scene, DEMO)
        # Points on the sun's side of the feet (against the way its light runs): three are judged, one is not.
        toward = [(feet[0] - round(way[0] * k / 4), feet[1] - round(way[1] * k / 4)) for k in (2, 3, 4)]
        self.assertTrue(world_check.shadow_side_problems(feet, toward, scene, DEMO))
        self.assertEqual(world_check.shadow_side_problems(feet, toward[:1], scene, DEMO), [])

    def test_a_sliver_shadows_side_told_by_its_pixels(self):
        # The warp's shot of a clean tour: the low sun's shadow a line a pixel or two high running off the feet, too
        # thin for any block; the same shot with the shadows' light on the other side of the figure.
        reverse = lambda dx, dy: (-dx, -dy)
        cases = [
            ("the clean sliver", "shadow_sliver_away_from_the_sun.shot", lambda scene: scene, None),
            ("the world's axes seen turned round", "shadow_sliver_away_from_the_sun.shot",
             lambda scene: turned(scene, reverse), "16_warp.jpg: the main character's shadow falls toward the sun"),
            ("cast toward the sun", "shadow_sliver_toward_the_sun.shot", lambda scene: scene,
             "16_warp.jpg: the main character's shadow falls toward the sun"),
        ]
        for how, name, change, says in cases:
            with self.subTest(how):
                tally.reset()
                picture, passes, scene, layout = tour_check_test.fixture(name)
                found = guard.named("16_warp.jpg", world_check.shadow_problems, picture, layout, passes,
                                    change(scene), DEMO)
                if says is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found and found[0].startswith(says) and "dark pixels" in found[0], found)
                self.assertIn("shadow side: judged on 1 of the 1 shots where it is in view",
                              [line.split(" (")[0] for line in tally.lines()])

    def test_a_patch_across_the_feet_tells_no_side(self):
        # Seen along the sun, the thin shadow crosses the feet both ways: in view, not judged. A patch as far on the
        # sun's side as a sliver cast toward it is judged.
        _, _, scene, _ = kept_shot()
        main = next(thing for thing in scene if thing.kind == "character" and thing.name.endswith(" main"))
        feet = records.point(main, "feet")
        way = world_check.sun_on_screen(scene, DEMO)
        line = lambda ks: [(feet[0] + round(way[0] * k / 40), feet[1] + round(way[1] * k / 40)) for k in ks]
        tally.reset()
        with tally.shot("01_walk3.jpg"):
            tally.in_view("shadow side")
            self.assertEqual(world_check.shadow_side_problems(feet, line(range(-40, 30)), scene, DEMO, 16, "pixels",
                                                              world_check.SLIVER_CLEAR, world_check.SLIVER_REACH), [])
            self.assertEqual(world_check.shadow_side_problems(feet, line(range(-8, 0)) * 3, scene, DEMO, 16, "pixels",
                                                              world_check.SLIVER_CLEAR, world_check.SLIVER_REACH), [])
        self.assertIn("shadow side: judged on 0 of the 1 shots where it is in view",
                      [line.split(" (")[0] for line in tally.lines()])
        tally.reset()
        self.assertTrue(world_check.shadow_side_problems(feet, line(range(-60, 5)), scene, DEMO, 16, "pixels",
                                                         world_check.SLIVER_CLEAR, world_check.SLIVER_REACH))

    def test_each_shot_whose_shadow_is_judged_counts_its_side(self):
        tally.reset()
        picture, passes, scene, layout = kept_shot()
        guard.named("02_shop.jpg", world_check.shadow_problems, picture, layout, passes, scene, DEMO)
        picture, passes, scene, layout = kept_shot()
        guard.named("16_warp.jpg", world_check.shadow_problems, picture, layout, passes,
                    turned(scene, lambda dx, dy: (0, 0)), DEMO)
        self.assertIn("shadow side: judged on 1 of the 2 shots where it is in view", [
            line.split(" (")[0] for line in tally.lines()])


if __name__ == "__main__":
    unittest.main()
