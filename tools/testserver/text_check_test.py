#!/usr/bin/env python3
"""The text check on small pictures made here: a string of a little font drawn as the client draws it (light glyphs,
a dark outline round them over a varied ground) must read, and the same picture with the text moved, other glyphs,
glyphs missing, another string or nothing at all must not. Run by CTest (text_check_table); exits 1 when a case goes
the wrong way."""
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_check  # noqa: E402
import records  # noqa: E402

# A little font: 5 x 7 glyphs, each in a cell of 7 pixels.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    " ": ["00000"] * 7,
}
CELL, HEIGHT = 7, 9  # a glyph's advance and cell; the glyph's rows start one row down
WIDTH_PX, HEIGHT_PX = 160, 48


def mask_rows(says):
    """The mask of a string laid out in the little font."""
    rows = [["0"] * (CELL * len(says)) for _ in range(HEIGHT)]
    for i, character in enumerate(says):
        for y, row in enumerate(FONT[character]):
            for x, bit in enumerate(row):
                if bit == "1":
                    rows[y + 1][i * CELL + 1 + x] = "1"
    return ["".join(row) for row in rows]


class Picture:
    """Luma a pixel, as jpeg_blocks gives it."""

    def __init__(self, ground):
        self.width, self.height = WIDTH_PX, HEIGHT_PX
        self.values = [[ground(x, y) for x in range(WIDTH_PX)] for y in range(HEIGHT_PX)]

    def brightness(self, x, y):
        return self.values[y][x] if 0 <= x < self.width and 0 <= y < self.height else None

    def draw(self, rows, at, light=235, outline=20):
        """A string's mask drawn at at: its outline a pixel each way first (none when outline is None), then its
        glyphs."""
        ax, ay = at
        for y, row in enumerate(rows if outline is not None else []):
            for x, bit in enumerate(row):
                if bit == "1":
                    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                        self.set(ax + x + dx, ay + y + dy, outline)
        for y, row in enumerate(rows):
            for x, bit in enumerate(row):
                if bit == "1":
                    self.set(ax + x, ay + y, light)

    def set(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.values[y][x] = value

    def blur(self, seed=1, noise=12):
        """Softened edges and the picture's noise, as a JPEG shows them."""
        rng = random.Random(seed)
        old = [row[:] for row in self.values]
        for y in range(self.height):
            for x in range(self.width):
                near = [old[y][x]] * 4 + [old[y + dy][x + dx] for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))
                                          if 0 <= x + dx < self.width and 0 <= y + dy < self.height]
                self.values[y][x] = max(0, min(255, sum(near) / len(near) + rng.uniform(-noise, noise)))


def world(x, y):
    # Grass and sky with some texture, as the world under a name varies.
    return 90 + (x * 7 + y * 13) % 40 if y > 20 else 200 + (x * 3) % 20


def board(x, y):
    return 40


PEN = (30.4, 12.6)
AT = (30, 13)  # where a pen at PEN puts the glyphs


def judged(says, drawn=None, at=AT, ground=world, covers=(), pen=PEN, light=235, outline=20, blur=True,
           outlined=False):
    """The problems named when the text that should say `says` was drawn as `drawn` at `at` (None: nothing); outlined
    is what the record says of its outline."""
    picture = Picture(ground)
    if drawn is not None:
        picture.draw(drawn, at, light, outline)
    if blur:
        picture.blur()
    rows = mask_rows(says)
    thing = records.text("name", "1001", 1, pen, rows, [(i * CELL, 0, CELL) for i in range(len(says))], says,
                         outlined)
    return text_check.text_problems(picture, [thing], [(2, box) for box in covers])


class TextCheckTest(unittest.TestCase):
    def test_a_text_drawn_as_its_font_draws_it_reads(self):
        for case, kwargs in {
            "over the world": {},
            "a pixel aside": {"at": (AT[0] + 1, AT[1] - 1)},
            "over a bright sky, read against its outline": {"ground": lambda x, y: 235, "at": (AT[0], 2),
                                                             "pen": (30.4, 1.6)},
            "dark glyphs on a light board, no outline": {"ground": lambda x, y: 210, "light": 30, "outline": 210},
            "light glyphs on a dark board, no outline": {"ground": board, "outline": 40},
            "half under a window drawn after it": {"covers": [(0, 0, 58, 48)]},
        }.items():
            with self.subTest(case):
                self.assertEqual(judged("HELLO WORLD", mask_rows("HELLO WORLD"), **kwargs), [])

    def test_a_text_that_does_not_say_its_string_fails(self):
        moved = (AT[0] + CELL // 2, AT[1])
        garbled = mask_rows("HELLO WORLD")
        garbled = [row[:CELL * 4] + row[CELL * 5:CELL * 6] + row[CELL * 4:CELL * 5] + row[CELL * 6:]
                   for row in garbled]
        for case, (drawn, at, want) in {
            "every glyph half a glyph aside": (mask_rows("HELLO WORLD"), moved, "does not read"),
            "half a glyph down": (mask_rows("HELLO WORLD"), (AT[0], AT[1] + 4), "does not read"),
            "another name": (mask_rows("SAM TERROWL"), AT, "does not read"),
            "the line cut after its first word": (mask_rows("HELLO      "), AT, "does not read|unlike"),
            "one glyph another": (mask_rows("HETLO WORLD"), AT, "does not read|unlike"),
            "two glyphs swapped": (garbled, AT, "does not read|unlike"),
            "nothing drawn": (None, AT, "does not read"),
        }.items():
            with self.subTest(case):
                found = judged("HELLO WORLD", drawn, at)
                self.assertEqual(len(found), 1, found)
                self.assertRegex(found[0], want)
                self.assertIn('the name of character 1001 ("HELLO WORLD")', found[0])

    def test_a_text_drawn_with_an_outline_shows_its_dark_rim(self):
        sky = {"ground": lambda x, y: 235, "at": (AT[0], 2), "pen": (30.4, 1.6)}
        for case, kwargs, want in (
                ("its outline over the world", {}, None),
                ("its outline over the sky", sky, None),
                ("without its outline over the world", {"outline": None}, "drawn without its outline"),
                ("without its outline over the sky", dict(sky, outline=None), "drawn without its outline"),
                ("without its outline over a dark board: nothing to tell it by", {"ground": board, "outline": None},
                 None),
                ("dark glyphs on a light board without an outline, none asked for",
                 {"ground": lambda x, y: 210, "light": 30, "outline": None, "outlined": False}, None)):
            with self.subTest(case):
                found = judged("HELLO WORLD", mask_rows("HELLO WORLD"), **dict({"outlined": True}, **kwargs))
                if want is None:
                    self.assertEqual(found, [])
                else:
                    # Bare glyphs over a varied ground may not read at all either.
                    self.assertTrue(any(want in problem for problem in found), found)

    def test_a_text_too_little_of_which_shows_is_not_judged(self):
        for case, kwargs in {
            "under a window drawn after it": {"covers": [(20, 0, 120, 48)]},
            "off the screen": {"at": (150, AT[1]), "pen": (150.0, 13.0)},
        }.items():
            with self.subTest(case):
                self.assertEqual(judged("HELLO WORLD", None, **kwargs), [])

    def test_the_record_is_read_and_a_broken_one_named(self):
        rows = mask_rows("HE")
        says = "HE".encode().hex()
        line = "text name 1001 order 3 pen 10.50 4.00 outline 1 font 12 says %s glyphs 0:0:7,7:0:7 mask %d %d %s" % (
            says, len(rows[0]), len(rows), "".join(rows))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "01_walk.text")
            with open(path, "w") as f:
                f.write("VESK text 1\nsize 800 600\n%s\ncover 4 box 0 0 10 10\n" % line)
            texts, covers = records.read_texts(path)
            self.assertEqual((texts[0].kind, texts[0].owner, texts[0].order, texts[0].says), ("name", "1001", 3, "HE"))
            self.assertEqual((texts[0].pen, texts[0].glyphs, texts[0].width), ((10.5, 4.0), [(0, 0, 7), (7, 0, 7)], 14))
            self.assertEqual(covers, [(4, (0, 0, 10, 10))])
            # A chat window's line is named as one, with the line it was given.
            with open(path, "w") as f:
                f.write("VESK text 1\n%s\nend\n" % line.replace("text name 1001", "text chat -"))
            self.assertEqual(records.read_texts(path)[0][0].label(), 'the chat line "HE" at 10 4')
            self.assertIsNone(records.read_texts(os.path.join(folder, "none.text")))
            with open(path, "w") as f:
                f.write("VESK text 1\n%s\n" % line.replace("mask 14", "mask 15"))
            with self.assertRaisesRegex(ValueError, "broken line"):
                records.read_texts(path)


if __name__ == "__main__":
    unittest.main()
