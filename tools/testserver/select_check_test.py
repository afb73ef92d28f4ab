#!/usr/bin/env python3
"""The character select's naming of the account's characters, on records made here: the texts record beside the select's
shot lists what was drawn and the characters the login gave (slot lines), the layout the select's labels. A label that
says a character's name passes; one drawn without it, a record without the characters, a layout without labels or with
one claiming more than its line fail, each named. The slot's character is judged in the colours of the race the
server's record gave the slot, whatever race the scene names. Run by CTest (select_check_table); exits 1 when a case
goes the wrong way."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures_check  # noqa: E402
import figures_check_test  # noqa: E402
import records  # noqa: E402
import select_check  # noqa: E402

# The select's panel labels, and the tour's board over it, as the tour lays them.
LABELS = "label 270 480 110 14\nlabel 270 506 126 14\nlabel 380 539 30 14\n"
BOARD = "board 20 20 300 88\ntext 34 86 69 14\n"


def text_line(says, pen):
    return "text text - order 1 pen %.2f %.2f outline 0 font 12 says %s glyphs 0:0:7 mask 1 1 1" % (
        pen[0], pen[1], says.encode().hex())


def shot(folder, slot_says, slots=(("0", "Vesk", "15"),), layout=LABELS + BOARD, board_says="slot 0: Vesk",
         write_texts=True):
    """A select shot's records: the panel's lines, the slot's saying slot_says, the board's line, and the slots."""
    path = os.path.join(folder, "00_select.jpg")
    open(path, "wb").close()
    if write_texts:
        with open(os.path.join(folder, "00_select.text"), "w") as f:
            f.write("VESK text 1\nsize 800 600\n")
            for says, pen in (("Select a character", (270, 481)), (slot_says, (270, 507)), ("Start", (380, 540)),
                              (board_says, (34, 87))):
                f.write(text_line(says, pen) + "\n")
            for number, name, level in slots:
                f.write("slot %s name %s level %s\n" % (number, name.encode().hex(), level))
            f.write("end\n")
    with open(os.path.join(folder, "00_select.layout"), "w") as f:
        f.write(layout + "end\n")
    return path


class SlotNameTest(unittest.TestCase):
    def test_the_select_names_one_of_the_accounts_characters(self):
        for case, kwargs, expected in [
                ("the slot's line names it", {"slot_says": "Slot 0: Vesk, level 15"}, None),
                ("one of two characters named", {"slot_says": "Slot 0: Vesk, level 15",
                                                 "slots": (("0", "Vesk", "15"), ("1", "Tourist", "1"))}, None),
                ("a name of several words", {"slot_says": "Slot 0: Old Vesk, level 15",
                                             "slots": (("0", "Old Vesk", "15"),)}, None),
                ("drawn without the name, the board naming it", {"slot_says": "Slot 0: , level 15"},
                 'the character select names none of the account\'s characters on its labels: the login gave slot 0 '
                 '"Vesk", its labels say "Select a character", "Slot 0: , level 15", "Start"'),
                ("another character's name", {"slot_says": "Slot 0: Wanderer, level 15"}, "names none"),
                ("no slot lines", {"slot_says": "Slot 0: Vesk, level 15", "slots": ()},
                 "lists none of the account's characters"),
                ("no texts record", {"slot_says": "", "write_texts": False}, "no texts record"),
                ("no labels", {"slot_says": "Slot 0: Vesk, level 15", "layout": BOARD}, "lists no label"),
                ("a label claiming the screen", {"slot_says": "Slot 0: , level 15",
                                                 "layout": LABELS + "label 0 0 800 600\n" + BOARD},
                 "a label 600 pixels tall"),
        ]:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                found = select_check.shot_problems(shot(folder, **kwargs))
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])

    def test_each_select_shot_named(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "screenshot"))
            path = shot(os.path.join(folder, "screenshot"), "Slot 0: , level 15")
            found = select_check.problems(folder)
            self.assertEqual(len(found), 1, found)
            self.assertTrue(found[0].startswith(path + ": the character select names none"), found)

    def test_the_slots_are_read_beside_the_texts(self):
        with tempfile.TemporaryDirectory() as folder:
            path = shot(folder, "x", slots=(("0", "Vesk", "15"), ("3", "Zoë", "2")))
            self.assertEqual(records.slots_beside(path), [records.Slot(0, "Vesk", 15), records.Slot(3, "Zoë", 2)])
            self.assertEqual(len(records.texts_beside(path)[0]), 4)
            self.assertIsNone(records.slots_beside(os.path.join(folder, "none.jpg")))
            with open(os.path.join(folder, "00_select.text"), "a") as f:
                f.write("slot 1 name 41\n")
            with self.assertRaisesRegex(ValueError, "broken line slot 1"):
                records.slots_beside(path)
            self.assertIn("cannot be read", select_check.shot_problems(path)[0])


class WorldTest(unittest.TestCase):
    """Nothing of the game's world on the select: a game's map left loaded draws its sky and clouds over the select's
    background (the clouds add their light, so the pixels stay the interface's) and lists them in the scene."""

    def test_the_select_shows_no_world(self):
        figure = ("character", "1 other", (48, 16, 72, 56), 0.9)
        sky = ("sky", "box", (0, 0, 80, 24), 1.0)
        fog = records.Fog("linear", (189, 212, 237), 7000, 24000, 0.00015, 25600, [])
        figure_blocks = {(bx, by): "characters" for bx in range(6, 9) for by in range(2, 7)}
        for case, scene, kinds, expected in [
                ("the background and the figure", records.things(figure), figure_blocks, []),
                ("a select with no figure", records.things(), {}, []),
                ("the game's sky and fog listed", records.things(figure, sky, fog=fog), figure_blocks,
                 ["the game's world shows on the character select: its scene lists the sky, the fog"]),
                ("the sky's and the ground's passes drew", records.things(figure),
                 {**figure_blocks, (0, 0): "sky", (1, 0): "sky", (9, 9): "terrain"},
                 ["the game's world shows on the character select: the sky pass drew 128 pixels, the terrain pass "
                  "drew 64 pixels"]),
        ]:
            with self.subTest(case):
                passes = records.blocks(80, 80, kinds, default="interface")
                self.assertEqual(select_check.world_problems(passes, scene), expected)


class RaceTest(unittest.TestCase):
    """The figure against the race the server gave slot 0 (the walker's blue, the rival's red): the scene's own race
    word, the client's, agrees with whatever it drew and is not what it is judged against."""

    def test_the_figure_in_the_colours_of_the_race_the_server_gave(self):
        fixture = figures_check_test
        palettes = figures_check.race_palettes()
        for case, server_race, scene_race, clothes, expected in [
                ("the walker the server gave", 0, 0, fixture.BLUE, None),
                ("the rival the server gave", 1, 1, fixture.RED, None),
                ("the rival drawn for the walker, the scene naming the rival", 0, 1, fixture.RED,
                 "the character on the select is not in its own colours"),
                ("the walker drawn for the rival, the scene naming the rival", 1, 1, fixture.BLUE,
                 "(the server gave slot 0 race 1)"),
        ]:
            with self.subTest(case):
                scene = records.things(fixture.figure("race %d feet 60 100 head 60 50 body 50 40 70 100" % scene_race,
                                                      vid="1 main"))
                picture = fixture.Picture({p: clothes for p in fixture.BODY})
                found = select_check.figure_race_problems(picture, fixture.passes(fixture.BODY), scene, server_race,
                                                          palettes)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])

    def test_the_race_read_from_the_servers_record(self):
        record = ["login by key", "sent: slot 0 race 1 name Vesk", "character select: slot 0"]
        self.assertEqual(records.sent_slot_race(record), 1)
        self.assertEqual(records.sent_slot_race(record, slot=1), None)
        # A second login's slot is the one shown after it.
        self.assertEqual(records.sent_slot_race(record + ["sent: slot 0 race 0 name Vesk"]), 0)
        # A client's chat line saying so is not the server's.
        self.assertEqual(records.sent_slot_race(["chat: sent: slot 0 race 1 name x"]), None)
        with tempfile.TemporaryDirectory() as folder:
            for lines, expected in [(["login by key"], "names no race for slot 0"),
                                    (["sent: slot 0 race 77 name Vesk"], "race 77 the server gave slot 0 has no")]:
                found = select_check.race_problems(folder, lines)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])
            self.assertEqual(select_check.race_problems(folder, ["sent: slot 0 race 0 name Vesk"]), [])


if __name__ == "__main__":
    unittest.main()
