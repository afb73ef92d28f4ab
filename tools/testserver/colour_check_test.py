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
import jpeg_blocks  # noqa: E402
import records  # noqa: E402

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


def shot(texture=smooth, light=1.0, fog=FOG, scene=(), over=None):
    """(picture, passes, scene) of sky over the ground; over(x, y, colour) gives a pixel's colour where something
    lies over the ground (a figure, an effect's light)."""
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
    return picture, records.blocks(WIDTH, HEIGHT, kinds), records.things(*scene)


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
            ("fog off", {"fog": None}, "the far ground by the horizon"),
            ("fog magenta", {"fog": (255, 0, 255)}, "the far ground by the horizon"),
            ("lighting off: the ambient light alone", {"light": 0.45}, "the near ground's light"),
            ("lit from below: the sunny side dark", {"light": 0.7}, "the near ground's light"),
            ("textures sampled nearest", {"texture": blocky}, "hard texel edges"),
        ]
        for how, made, says in cases:
            with self.subTest(how):
                found = self.problems(**made)
                if says is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(says in problem for problem in found), found)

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
            f.write("tour/02_walk far_r 1\n")
        reference, broken = colour_check.reference_or_problem(self.path)
        self.assertIsNone(reference)
        self.assertIn("a broken line tour/02_walk far_r 1", broken)

if __name__ == "__main__":
    unittest.main()
