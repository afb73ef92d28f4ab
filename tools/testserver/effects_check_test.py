#!/usr/bin/env python3
"""A flight's trail judged along the strips its record lists (effects_check.trail_problems): a table of pictures of
sky over grass (colour_check_test.shot), the trail's light drawn where listed, elsewhere or nowhere."""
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
    ("too few strips to judge", STRIPS[:2], [], False, [], None),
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
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)


if __name__ == "__main__":
    unittest.main()
