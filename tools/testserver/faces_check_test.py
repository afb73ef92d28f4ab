#!/usr/bin/env python3
"""The check that figures show their outer faces (faces_check.py), on small pictures and passes made here: a figure
lit as its faces turned to the eye passes, one lit as those turned from it fails naming it, and where the record
cannot tell the two apart or too little of the figure shows nothing is judged. Run by CTest (faces_check_table);
exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faces_check  # noqa: E402
import records  # noqa: E402
from figures_check_test import HEIGHT, WIDTH, Picture, rect  # noqa: E402

NAMES = {0: "terrain", 1: "characters"}
# The walker's clothes' colour (data/demo/pictures.txt) and a race whose pictures are that colour.
CLOTH = (0x2f, 0x5f, 0xc8)
PALETTES = {0: ("pc/walker", [CLOTH, (0xe0, 0xc0, 0x40)])}


# A figure standing with its feet at (60, 100), its body 60 pixels tall and 30 wide.
BODY = rect(45, 40, 75, 100)


def lit(share, pixels=BODY):
    """The figure's pixels in its clothes' colour at share of it, a little woven."""
    return {(x, y): tuple(min(255, round(c * share * (0.9 if (x + y) % 2 else 1.1))) for c in CLOTH)
            for x, y in pixels}


def passes(drawn):
    tags = bytearray(WIDTH * HEIGHT)
    for x, y in drawn:
        tags[y * WIDTH + x] = 1
    return records.Passes(WIDTH, HEIGHT, dict(NAMES), bytes(tags))


def figure(light="lit 380 920", vid="1001 main", box=(45, 40, 75, 100)):
    return ("character", vid, box, 0.5, ("race 0 feet 60 100 head 60 50 body 45 40 75 100 " + light).split())


def judge(scene_lines, colours, drawn=BODY):
    scene = records.things(*scene_lines)
    return faces_check.problems(Picture(colours), passes(drawn), scene, records.PASS.get, PALETTES)


class FacesTest(unittest.TestCase):
    def test_faces(self):
        other = ("character", "1002 other", (50, 45, 80, 105), 0.4, "race 0 lit 380 920".split())
        cases = [
            ("lit as the faces turned to the eye", [figure()], lit(0.38), None),
            ("a little brighter or darker than they", [figure()], lit(0.5), None),
            ("lit as the faces turned from the eye", [figure()], lit(0.92), "the main character shows its inside"),
            ("the sun behind the eye: the faces turned from it dark", [figure("lit 900 380")], lit(0.4),
             "shows its inside"),
            ("the sun behind the eye, lit as it should be", [figure("lit 900 380")], lit(0.88), None),
            ("the sun beside the eye: the two lights alike, nothing told", [figure("lit 600 700")], lit(0.3), None),
            ("a pose the box tells too little of: the two lights near, nothing told", [figure("lit 600 383")], lit(0.4),
             None),
            ("a record without the lights", [figure("")], lit(0.92), None),
            ("too few pixels of its clothes' hue", [figure()], lit(0.92, rect(45, 40, 75, 41)), None),
            ("mostly behind another figure", [figure(), other], lit(0.92), None),
        ]
        for name, lines, colours, expected in cases:
            with self.subTest(name):
                found = judge(lines, colours)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])


if __name__ == "__main__":
    unittest.main()
