#!/usr/bin/env python3
"""The names' and the ground items' check on small pictures made here: two figures, a player and a monster, each with
its name drawn over its head in its kind's colour, and an item on the ground. The clean picture passes; a name moved
over the other figure, a name the game puts beside its figure, a name in another kind's colour, a slot no such
character takes, another string, and an item not drawn where it lies each fail, naming what they saw. Run by CTest
(names_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import names_check  # noqa: E402
import records  # noqa: E402
from text_check_test import CELL, mask_rows  # noqa: E402

WIDTH, HEIGHT = 240, 120
PC, MOB = (255, 236, 180), (255, 120, 90)
COLOURS = {0: MOB, 1: (170, 240, 130), 2: PC, 24: (120, 220, 255)}
# The player (vid 1) stands left, the monster (vid 2) right; heads at y 60, feet at y 110.
FIGURES = {"1": (60, "pc", 2, "TOM"), "2": (180, "mob", 0, "WOLD")}


class Picture:
    """Colour a pixel, luma as jpeg_blocks gives it."""

    def __init__(self):
        self.width, self.height = WIDTH, HEIGHT
        self.rgb = [[(60 + (x * 7 + y * 13) % 40, 90 + (x * 5) % 30, 50) for x in range(WIDTH)] for y in range(HEIGHT)]

    def colour(self, x, y):
        return self.rgb[y][x] if 0 <= x < self.width and 0 <= y < self.height else None

    def brightness(self, x, y):
        c = self.colour(x, y)
        return None if c is None else 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rgb[y][x] = colour

    def draw(self, rows, at, colour):
        """A name as the client draws it: a dark outline round its glyphs, then its glyphs in its colour."""
        ax, ay = at
        ink = [(x, y) for y, row in enumerate(rows) for x, bit in enumerate(row) if bit == "1"]
        for x, y in ink:
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                self.set(ax + x + dx, ay + y + dy, (10, 10, 10))
        for x, y in ink:
            self.set(ax + x, ay + y, colour)


def name_pen(vid, says):
    """Where a name of the little font stands centred over the figure's head."""
    return FIGURES[vid][0] - CELL * len(says) // 2, 44


def shot(moved=None, drawn_colour=None, slot=None, drawn_says=None, at_aside=0, item_drawn=True):
    """The names' and items' problems of the picture made with the one change given: moved, the vid whose name is
    drawn over the other figure; drawn_colour, {vid: colour} drawn instead of its kind's; slot, {vid: slot} recorded;
    drawn_says, {vid: string} drawn instead; at_aside, pixels the game's place of vid 1's name lies aside."""
    picture = Picture()
    scene = [records.Thing("character", "%s %s" % (vid, "main" if vid == "1" else "other"),
                               (x - 20, 55, x + 20, 112), 0.5,
                               ("race", "1", "feet", str(x), "110", "head", str(x), "60"))
             for vid, (x, _, _, _) in FIGURES.items()]
    texts, places = [], {}
    for order, (vid, (x, kind, kind_slot, says)) in enumerate(sorted(FIGURES.items()), 1):
        at = name_pen(vid, says)
        drawn_at = name_pen("2" if vid == "1" else "1", says) if vid == moved else at
        picture.draw(mask_rows((drawn_says or {}).get(vid, says)), drawn_at,
                     (drawn_colour or {}).get(vid, COLOURS[kind_slot]))
        texts.append(records.text("name", vid, order, drawn_at, mask_rows(says),
                                     [(i * CELL, 0, CELL) for i in range(len(says))], says, outline=True))
        recorded = (slot or {}).get(vid, kind_slot)
        places[vid] = names_check.Place((at[0] + (at_aside if vid == "1" else 0), at[1]), recorded,
                                        COLOURS[recorded], kind)
    # An item on the ground between them, drawn by the items' pass where it is listed (or not at all).
    item = (112, 96, 128, 108)
    scene.append(records.Thing("item", "9", item, 0.4, ("vnum", "27001")))
    tags = bytearray(b"\x03") * (WIDTH * HEIGHT)
    if item_drawn:
        for y in range(item[1] + 2, item[3] - 2):
            for x in range(item[0] + 2, item[2] - 2):
                tags[y * WIDTH + x] = 8
    passes = records.parse_passes(b"VESK passes 1\nsize %d %d\npass 3 terrain\npass 8 effects\npixels\n" %
                                 (WIDTH, HEIGHT) + bytes(tags), "fixture")
    return names_check.problems(picture, passes, scene, texts, [], places, COLOURS)


class NamesCheckTest(unittest.TestCase):
    def test_a_clean_shot_passes(self):
        self.assertEqual(shot(), [])

    def test_each_fault_is_named(self):
        for case, kwargs, expected in (
                ("a name drawn over the other figure", {"moved": "1"},
                 'the name of character 1 ("TOM") is not drawn over its figure\'s head'),
                ("the game puts a name beside its figure", {"at_aside": 110},
                 'the name of character 1 ("TOM") is put at 160 44, not over its figure\'s head but over character '
                 '2\'s'),
                ("a player's name in a monster's colour", {"drawn_colour": {"1": MOB}},
                 'the name of character 1 ("TOM") is drawn in ff785a, not in its kind\'s colour ffecb4'),
                ("a monster's name in a player's colour", {"drawn_colour": {"2": PC}},
                 'the name of character 2 ("WOLD") is drawn in ffecb4, not in its kind\'s colour ff785a'),
                ("a monster given a player's slot", {"slot": {"2": 2}, "drawn_colour": {"2": PC}},
                 'the name of character 2 ("WOLD") takes the name colour slot 2, which no mob\'s name takes'),
                ("another string drawn", {"drawn_says": {"1": "MOE"}},
                 'the name of character 1 ("TOM") is not drawn over its figure\'s head'),
                ("the item not drawn where it lies", {"item_drawn": False},
                 "the item 9 on the ground is not drawn where it lies: its pass drew 0 of the 192 pixels"),
        ):
            with self.subTest(case):
                found = shot(**kwargs)
                self.assertTrue(any(problem.startswith(expected) for problem in found), found)

    def test_a_name_moved_is_named_over_whose_head_it_is_drawn(self):
        found = shot(moved="1")
        self.assertTrue(any("it is drawn over character 2's" in problem for problem in found), found)

    def test_the_record_gives_each_name_its_place(self):
        line = ("text name 7 order 3 pen 10.00 20.50 outline 1 font 12 says 414243 glyphs 0:0:5 mask 2 1 10 "
                "at 12.00 21.50 type pc slot 24 colour 78dcff\n")
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "names_check_test_%d.text" % os.getpid())
        try:
            with open(path, "w") as f:
                f.write("VESK text 1\nsize 800 600\n" + line +
                        "text name 8 order 4 pen 1 1 outline 1 font 12 says 41 glyphs 0:0:5 mask 2 1 10 at 1.00 1.00 "
                        "type npc\n"
                        "text text - order 5 pen 1 1 outline 0 font 12 says 41 glyphs 0:0:5 mask 2 1 10\nend\n")
            places = names_check.read_places(path)
        finally:
            os.remove(path)
        self.assertEqual(sorted(places), ["7", "8"])
        self.assertEqual([(place.at, place.slot, place.colour, place.kind) for _, place in sorted(places.items())],
                         [((12.0, 21.5), 24, (120, 220, 255), "pc"), ((1.0, 1.0), None, None, "npc")])

    def test_the_kinds_colours_are_the_demos(self):
        colours = names_check.kind_colours()
        self.assertEqual((colours[0], colours[1], colours[2], colours[24]),
                         ((255, 120, 90), (170, 240, 130), (255, 236, 180), (120, 220, 255)))


if __name__ == "__main__":
    unittest.main()
