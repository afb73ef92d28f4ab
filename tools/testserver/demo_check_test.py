#!/usr/bin/env python3
"""The demo's check of the main character's shadow on small pictures made here, pixel by pixel, of the things its
frame holds in view (the walk check's pictures, tour_check_test.py), and of the log's lines: what passes and what
fails. Run by CTest (demo_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_check  # noqa: E402
import jpeg_blocks  # noqa: E402
import tour_check_test  # noqa: E402
import effects_check  # noqa: E402
import logs_check  # noqa: E402
import records  # noqa: E402
import figures_check  # noqa: E402
import world_check  # noqa: E402

COLUMNS, ROWS = 60, 50
FEET = (200, 200)


def grass(x, y):
    """Grass of brightness 80 with a little texture."""
    return 80.0 + ((x // 8) * 3 + (y // 8) * 5) % 7


def paving(x, y):
    """Paving stones of 120 with a dark joint of 3 pixels every 8 rows, 40 each."""
    return 40.0 if y % 8 < 3 else 120.0


def banded_grass(x, y):
    """Grass in bands of 4 pixels of 55 and 105."""
    return 55.0 if (y // 4) % 2 else 105.0


def picture(dark, ground=grass):
    """The ground's pixels, halved where the shadow lies (the set given); each block's colour the mean of its
    pixels, as a screenshot's are."""
    colours, lumas = {}, {}
    for by in range(ROWS):
        for bx in range(COLUMNS):
            values = [ground(bx * 8 + x, by * 8 + y) * (0.5 if (bx * 8 + x, by * 8 + y) in dark else 1.0)
                      for y in range(8) for x in range(8)]
            lumas[(bx, by)] = values
            mean = sum(values) / 64
            colours[(bx, by)] = (mean, mean, mean)
    return jpeg_blocks.Picture(COLUMNS * 8, ROWS * 8, colours, lumas)


def band(x0, x1, y0, y1):
    return {(x, y) for y in range(y0, y1) for x in range(x0, x1)}


BESIDE_FEET = band(216, 264, 200, 216)
# (case, the ground, the shadow's pixels, whether a shadow is found)
CASES = [
    # The low sun's thin shadow across two rows of blocks: no whole block is darker, half of each is.
    ("a thin shadow across two block rows beside the feet", grass, band(216, 264, 204, 212), True),
    ("a shadow filling blocks beside the feet", grass, BESIDE_FEET, True),
    ("no shadow", grass, set(), False),
    ("a thin shadow far from the feet", grass, band(400, 448, 204, 212), False),
    # Ground textured inside each block is as dark far away as beside the feet: only a shadow makes it darker.
    ("paving with dark joints, no shadow", paving, set(), False),
    ("paving with dark joints, a shadow beside the feet", paving, BESIDE_FEET, True),
    ("grass in dark and light bands, no shadow", banded_grass, set(), False),
    ("grass in dark and light bands, a shadow beside the feet", banded_grass, BESIDE_FEET, True),
]


class ShadowTest(unittest.TestCase):
    def test_cases(self):
        for name, ground, dark, found in CASES:
            with self.subTest(name):
                problems = world_check.shadow_beside_feet_problems(picture(dark, ground), FEET, COLUMNS * 8, ROWS * 8)
                self.assertEqual(problems == [], found, problems)

    def test_an_effect_over_the_blocks_beside_the_feet(self):
        # The passes after the effects' boxes claimed theirs: every block beside the feet is not judged, some are.
        for name, columns, found in (("all of them", range(COLUMNS), True), ("the nearer half", range(27, 30), False)):
            with self.subTest(name):
                passes = records.blocks(COLUMNS * 8, ROWS * 8, {(bx, by): "effects" for bx in columns
                                                                       for by in range(ROWS)})
                problems = world_check.shadow_beside_feet_problems(picture(set()), FEET, COLUMNS * 8, ROWS * 8, passes)
                self.assertEqual(problems == [], found, problems)


# The demo's frame with each thing it holds in view missing, and as it should be: (case, frame, a problem or None).
frame = tour_check_test.scene
AT_FEET, area = tour_check_test.AT_FEET, tour_check_test.area
HOUSE = tour_check_test.HOUSE_BLOCKS
SCENE_CASES = [
    ("every thing drawn", frame(shadows=[AT_FEET], others=[(36, 32)], listed=[("object", "house.prb", HOUSE, 0.7)]),
     None),
    ("the main character not drawn", frame(shadows=[AT_FEET], others=[(36, 32)], hidden={1}),
     "the main character is not drawn"),
    ("the house not drawn", frame(shadows=[AT_FEET], listed=[("object", "house.prb", HOUSE, 0.7)], drawn=()),
     "the object house.prb is not drawn"),
    ("the minimap's disc masked out",
     frame(shadows=[AT_FEET], listed=[("minimap", "minimap", area(range(33, 49), range(1, 17)), 0.0)], drawn=()),
     "the minimap is not drawn"),
    ("the sky painted flat white", frame(shadows=[AT_FEET], flat=area(range(tour_check_test.COLUMNS), range(10)),
                                         flat_by="sky", flat_colour=(252, 252, 252)), "the sky is a flat sheet"),
] + tour_check_test.LOOKS


class SceneTest(unittest.TestCase):
    def test_cases(self):
        for name, (picture, layout, passes, things), expected in SCENE_CASES:
            with self.subTest(name):
                # The demo's other checks look for what its own window shows (the chat line, the horizon): only the
                # things in view are asked for here.
                found = [problem for problem in demo_check.frame_problems(
                    picture, picture.width, picture.height, layout, passes, things)
                    if " is not drawn" in problem or "without texture" in problem or "flat sheet" in problem
                    or "drawn black" in problem or "drawn flat" in problem or "drawn dark" in problem
                    or "pale bark" in problem or "drawn pale" in problem]
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)


LEFT, RIGHT = area(range(25), range(tour_check_test.ROWS)), area(range(25, 50), range(tour_check_test.ROWS))
CROWN = tour_check_test.CROWN_BLOCKS
TREE = ("tree", "300,400", CROWN, 0.6)
GRASS_SKY = (90, 120, 50)
# The sky and a tree against it, beside an effect's box that reaches far beyond its light (drawing nothing of its own):
# (case, frame, a problem or None).
HORIZON_CASES = [
    ("a tree against the sky", frame(listed=[TREE]), None),
    ("the sky's pass in the ground's colour", frame(listed=[TREE], sky=GRASS_SKY), "no sky above the horizon"),
    ("no tree or building", frame(), "no tree or building in view"),
    ("an effect's box over the right half", frame(listed=[TREE, ("effect", "3", RIGHT, 0.4)], drawn=CROWN), None),
    ("an effect's box over the only tree", frame(listed=[TREE, ("effect", "3", LEFT, 0.4)], drawn=CROWN), None),
    ("the tree not drawn beside an effect's box", frame(listed=[TREE, ("effect", "3", RIGHT, 0.4)], drawn=()),
     "no tree or building in view"),
    ("the sky in the ground's colour beside an effect's box over half the frame",
     frame(listed=[TREE, ("effect", "3", RIGHT, 0.4)], drawn=CROWN, sky=GRASS_SKY), "no sky above the horizon"),
    # A box however large is no light: the sky under it is judged.
    ("the sky in the ground's colour under an effect's box over the whole frame",
     frame(listed=[TREE, ("effect", "3", LEFT | RIGHT, 0.4)], drawn=CROWN, sky=GRASS_SKY), "no sky above the horizon"),
]


class HorizonTest(unittest.TestCase):
    def test_cases(self):
        for name, (picture, layout, passes, things), expected in HORIZON_CASES:
            with self.subTest(name):
                effects_check.claim_effects(passes, things, picture)
                found = world_check.horizon_problems(picture, picture.width, picture.height, passes, things)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)

    def test_the_pick_up_burst(self):
        # The pick-up's burst listed with a box of half the screen, 0 0 422 600, its sparks round the feet: the
        # horizon judged on the other half, the main character on its pixels the sparks leave unlit, its own skin and
        # stripes among them.
        picture, passes, things, _ = tour_check_test.fixture("pickup_burst.shot")
        main = next(thing for thing in things if thing.kind == "character" and thing.name.endswith("main"))
        self.assertEqual(figures_check.figure_problems(main, picture, passes, things, records.PASS.get), [])
        effects_check.claim_effects(passes, things, picture)
        self.assertEqual(world_check.horizon_problems(picture, picture.width, picture.height, passes, things), [])


class SoundTest(unittest.TestCase):
    # (the player's settings, what the sound output mixed, the sounds asked for and not mixed)
    CASES = [
        ("", "bgm/field.wav 44100\nsound/demo/pickup.wav 22050\n", []),
        ("", "bgm/field.wav 44100\n", ["sound/demo/pickup.wav"]),
        (None, "", ["bgm/field.wav", "sound/demo/pickup.wav"]),
        # The lowest volumes, as the player writes them and as the client writes them back.
        ("MUSIC_VOLUME 0\nVOICE_VOLUME 0\n", "", []),
        ("MUSIC_VOLUME\t\t\t\t0.000\r\nVOICE_VOLUME\t\t\t\t0\r\n", "", []),
        ("music_volume 0.1e-50\n", "sound/demo/pickup.wav 22050\n", []),
        ("MUSIC_VOLUME 0\n", "sound/demo/pickup.wav 100\n", ["sound/demo/pickup.wav"]),
        ("VOICE_VOLUME 0\n", "", ["bgm/field.wav"]),
        # Quiet is not silent, and a value out of range takes full volume.
        ("MUSIC_VOLUME 0.001\nVOICE_VOLUME 1\n", "", ["bgm/field.wav", "sound/demo/pickup.wav"]),
        ("MUSIC_VOLUME -0.5\nVOICE_VOLUME -3\n", "", ["bgm/field.wav", "sound/demo/pickup.wav"]),
        ("NO_SOUND_CARD 1\n", "", []),
    ]

    def test_cases(self):
        import tempfile
        for config, mixed, missing in self.CASES:
            with self.subTest(config=config, mixed=mixed), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "mixed-sounds.txt"), "w") as f:
                    f.write(mixed)
                if config is not None:
                    with open(os.path.join(folder, "tesra2.cfg"), "w", newline="") as f:
                        f.write(config)
                found = demo_check.sound_problems(os.path.join(folder, "mixed-sounds.txt"),
                                                  os.path.join(folder, "tesra2.cfg"))
                self.assertEqual([p.split(" of ")[1].split(",")[0] for p in found], missing, found)


class LogTest(unittest.TestCase):
    def test_the_frame_skip_trace_passes_and_an_error_line_fails(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "syserr.txt"), "wb") as f:
                f.write(b"1216 09:12:01234 :: FrameSkip \xba\xb8\xc1\xa4 510\r\n")
            self.assertEqual(logs_check.log_problems(folder), [])
            with open(os.path.join(folder, "syserr.txt"), "ab") as f:
                f.write(b"1216 09:12:01300 :: CMapOutdoor::Load failed\r\n")
            self.assertEqual(len(logs_check.log_problems(folder)), 1)


if __name__ == "__main__":
    unittest.main()
