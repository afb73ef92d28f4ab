#!/usr/bin/env python3
"""The minimap's marks judged in their picture's colour times their kind's, and its zoom read from the game script, on
small pictures and stages made here. Run by CTest (minimap_marks_table); exits 1 when a case goes the wrong way."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import minimap_check  # noqa: E402
import minimap_marks_check  # noqa: E402
import records  # noqa: E402
import tally  # noqa: E402

WIDTH, HEIGHT = 64, 64
MAP = (60, 110, 60)
COLOURS = {0: (255, 120, 90), 1: (170, 240, 130), 24: (120, 220, 255), 25: (200, 160, 255)}
MAGENTA = (1.0, 0.0, 1.0)


class Picture:
    def __init__(self, pixels):
        self.width, self.height, self.pixels = WIDTH, HEIGHT, pixels

    def colour(self, x, y):
        return self.pixels.get((x, y), MAP)


def stage_with_mark(stage, texel=(255, 255, 255, 255)):
    """The stage's mark: a sub-image (8 x 8 at 8 0) of a 24 x 8 TGA, its texels there the given colour."""
    folder = os.path.join(stage, "ui", "quor work", "ui", "minimap")
    os.makedirs(folder)
    pixels = b"".join(bytes([texel[2], texel[1], texel[0], texel[3]]) if 8 <= x < 16 else bytes([0, 0, 0, 255])
                      for y in range(8) for x in range(24))
    with open(os.path.join(folder, "marks.tga"), "wb") as f:
        f.write(bytes([0, 0, 2] + [0] * 9) + struct.pack("<2H", 24, 8) + bytes([32, 0x20]) + pixels)
    with open(os.path.join(folder, "whitemark.sub"), "w") as f:
        f.write("title subimage\nversion 2.0\nimage marks.tga\nleft 8\ntop 0\nright 16\nbottom 8\n")


def drawn(dots, tint=(1.0, 1.0, 1.0)):
    """The picture of the dots [(kind, (left, top))], each 8 x 8 in its kind's colour times tint (a player's white)."""
    slot = {"monster": 0, "npc": 1, "party": 24, "warp": 25}
    pixels = {}
    for kind, (left, top) in dots:
        colour = tuple(int(c * t) for c, t in zip(COLOURS.get(slot.get(kind), (255, 255, 255)), tint))
        pixels.update({(x, y): colour for x in range(left, left + 8) for y in range(top, top + 8)})
    return Picture(pixels)


class MarksTest(unittest.TestCase):
    def judge(self, dots, tint=(1.0, 1.0, 1.0), texel=(255, 255, 255, 255), left_out=()):
        with tempfile.TemporaryDirectory() as stage:
            stage_with_mark(stage, texel)
            minimap_marks_check._marks.clear()
            disc = records.Thing("minimap", "minimap", (0, 0, WIDTH, HEIGHT), 0.0)
            listed = [(kind, (left, top, left + 8.0, top + 8.0)) for kind, (left, top) in dots]
            tally.reset()
            with tally.shot("18_minimap.jpg"):
                return minimap_marks_check.problems(disc, listed, drawn(dots, tint), stage, COLOURS, left_out)

    def test_marks_in_their_kinds_colours(self):
        for name, dots, tint, texel, expected in [
                ("each kind in its colour", [("monster", (4, 4)), ("npc", (30, 4)), ("party", (4, 30)),
                                             ("warp", (30, 30))], (1.0, 1.0, 1.0), (255, 255, 255, 255), None),
                ("the party's dot at the dark end of its pulse", [("party", (4, 30))], (0.6, 0.6, 0.6),
                 (255, 255, 255, 255), None),
                ("the marks painted magenta", [("npc", (30, 4))], MAGENTA, (255, 255, 255, 255),
                 "the minimap's npc mark at 30 4 is drawn in aa0082, not in its picture's colour times its kind's "
                 "aaf082"),
                ("a monster's painted magenta", [("monster", (4, 4))], MAGENTA, (255, 255, 255, 255),
                 "the minimap's monster mark"),
                ("the data's mark green: a white dot is not its colour", [("party", (4, 30))], (1.0, 1.0, 1.0),
                 (0, 255, 0, 255), "the minimap's party mark")]:
            with self.subTest(name):
                found = self.judge(dots, tint, texel)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])

    def test_counted_where_judged(self):
        # Players' dots take their own colours: none judged, none in view. A dot under another, or under the arrow,
        # is in view and not judged.
        self.assertEqual(self.judge([("player", (4, 4))], MAGENTA), [])
        self.assertEqual(tally.problems(), [])
        self.assertEqual(self.judge([("monster", (4, 4)), ("npc", (6, 6))], MAGENTA, left_out=[(0, 0, 20, 20)]), [])
        self.assertIn("the minimap marks judgement", " ".join(tally.problems()))
        self.judge([("monster", (4, 4)), ("npc", (30, 30))])
        self.assertIn("minimap marks: judged on 1 of the 1 shots where it is in view",
                      " ".join(tally.lines()))

    def test_zoom_from_the_game_script(self):
        self.assertEqual(minimap_check.script_zoom(), 4.0)
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "game.py")
            for text, zoom in [("miniMap.Create()\n", minimap_check.DEFAULT_ZOOM),
                               ("    miniMap.SetScale(4.0)\n    miniMap.SetScale( 0.5 )\n", 0.5),
                               ("# miniMap.SetScale(3.0)\n", minimap_check.DEFAULT_ZOOM)]:
                with open(script, "w") as f:
                    f.write(text)
                self.assertEqual(minimap_check.script_zoom(script), zoom, text)


if __name__ == "__main__":
    unittest.main()
