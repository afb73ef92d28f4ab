#!/usr/bin/env python3
"""The check of what characters wear and hold against the server's record and the demo's data (gear_check.py), on
small pictures and passes made here: what passes and what fails. Run by CTest (gear_check_table); exits 1 when a case
goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gear_check  # noqa: E402
import records  # noqa: E402
import tally  # noqa: E402

# The pictures and passes of the figures' tests: given pixels over grass, the characters' pass where they are drawn.
from figures_check_test import BLUE, RED, Picture, passes, rect  # noqa: E402

# The rod's shaft (data/demo/pictures.txt) lit as the demo's sun does; painted.
CANE, MAGENTA, BLACK = (200, 180, 110), (230, 20, 230), (10, 10, 20)
ROD = 27400


# A figure with its feet at (40, 110) and its body 90 pixels tall; its hand bone at (48, 80), its z axis pointing up
# and to the right (a metre: 20 pixels each way): the rod's shaft (16 to 190 along it) from (51, 77) to (86, 42).
BODY = rect(30, 20, 50, 110)
HAND = "hand 48 80 hand_z 68 60"
SHAFT = {(48 + t * 20 // 100 + d, 80 - t * 20 // 100) for t in range(16, 190) for d in (0, 1)}
# Hung on the root bone the rod stands up from the feet, within the body but between the legs.
AT_FEET = {(40 + d, 110 - t * 90 // 200) for t in range(0, 190) for d in (0, 1)}


def scene(more=HAND, vid="1001 main"):
    return records.things(("character", vid, (30, 20, 90, 110), 0.5,
                           ("race 0 feet 40 110 head 40 35 %s body 30 20 50 110" % more).split()))


def judge(drawn, colours, bodies, more=HAND, over=()):
    return gear_check.problems(Picture(colours), passes(drawn, over), scene(more), records.PASS.get, bodies,
                               gear_check.Data())


def body(race=0, weapon=0):
    return {1001: records.Body(race, 0, weapon, 0)}


class DataTest(unittest.TestCase):
    def test_demo_data(self):
        data = gear_check.Data()
        # The races' clothes: the picture of the material covering most of their model.
        self.assertEqual(data.clothes[0], ("pc/walker", (0x2f, 0x5f, 0xc8)))
        self.assertEqual(data.clothes[1], ("pc/rival", (0xa0, 0x28, 0x28)))
        self.assertEqual(data.clothes[101], ("monster/wild_dog", (0x8a, 0x6a, 0x48)))
        # The rod's pieces along the hand bone, each in its picture's colour; a sword without a model of its own and
        # no item at all hang nothing in the hand.
        self.assertIn(((0xe0, 0xc8, 0x78), 16.0, 120.0), data.held(ROD))
        self.assertIn(((0x4a, 0x2c, 0x18), -12.0, 16.0), data.held(ROD))
        self.assertIsNone(data.held(11200))
        self.assertIsNone(data.held(0))


class RecordTest(unittest.TestCase):
    RECORD = ["tour step select: begins", "sent: character 1001 race 0 armor 0 weapon 0 hair 0",
              "sent: character 2003 race 1 armor 0 weapon 0 hair 0", "tour step walk: begins",
              "tour step fishing: begins", "sent: character 1001 race 0 armor 0 weapon 27400 hair 0",
              "tour fishing: cast at 30", "tour fishing: reel in",
              "sent: character 1001 race 0 armor 0 weapon 0 hair 0", "tour step minimap: begins"]

    def test_each_shot_with_the_record_of_its_moment(self):
        # (shot, the main character's weapon, the other's race)
        for shot, weapon, race in (("01_walk3.jpg", 0, 1), ("02_fishing.jpg", ROD, 1), ("03_minimap.jpg", 0, 1),
                                   ("screenshot/visit.jpg", 0, 1)):
            with self.subTest(shot=shot):
                bodies = records.sent_bodies(gear_check.record_at(self.RECORD, shot))
                self.assertEqual((bodies[1001].weapon, bodies[2003].race), (weapon, race))

    def test_a_broken_line_is_no_body(self):
        self.assertEqual(records.sent_bodies(["sent: character 1001 race 0 armor 0", "sent: slot 0 race 0 name V"]),
                         {})


class WeaponTest(unittest.TestCase):
    def test_held(self):
        clothed = {p: BLUE for p in BODY}
        cases = [
            ("in the hand", BODY | SHAFT, {**clothed, **{p: CANE for p in SHAFT}}, HAND, []),
            # The weapon's own box moves with it: drawn there, it passed before (figures_check.weapon_problems).
            ("at the feet", BODY | AT_FEET, {**clothed, **{p: CANE for p in AT_FEET}}, HAND, ["does not hold"]),
            ("not drawn", BODY, clothed, HAND, ["does not hold"]),
            ("magenta", BODY | SHAFT, {**clothed, **{p: MAGENTA for p in SHAFT}}, HAND, ["not in its picture"]),
            # Painted magenta, the demo's rod is drawn black: no hue at all.
            ("black", BODY | SHAFT, {**clothed, **{p: BLACK for p in SHAFT}}, HAND, ["not in its picture"]),
            ("no hand in the scene", BODY | SHAFT, {**clothed, **{p: CANE for p in SHAFT}}, "", ["no hand bone"]),
        ]
        for name, drawn, colours, more, expected in cases:
            with self.subTest(name):
                found = judge(drawn, colours, body(weapon=ROD), more)
                self.assertEqual(len(found), len(expected), found)
                for problem, words in zip(found, expected):
                    self.assertIn(words, problem)

    def test_hidden_under_a_label_is_not_judged(self):
        # A board over the whole line: nothing to judge, and nothing wrong said.
        tally.reset()
        with tally.shot("shot.jpg"):
            self.assertEqual(judge(BODY, {p: BLUE for p in BODY}, body(weapon=ROD), over=SHAFT), [])
        self.assertTrue(tally.problems()[0].startswith("the weapon judgement"), tally.problems())
        tally.reset()

    def test_nothing_held_nothing_judged(self):
        self.assertEqual(judge(BODY | SHAFT, {p: BLUE for p in BODY | SHAFT}, body()), [])


class ClothesTest(unittest.TestCase):
    def test_race_the_server_sent(self):
        # (colour of the figure, race the server sent, problem)
        for colour, race, expected in ((BLUE, 0, False), (RED, 1, False), (BLUE, 1, True), (RED, 0, True)):
            with self.subTest(colour=colour, race=race):
                found = judge(BODY, {p: colour for p in BODY}, body(race))
                self.assertEqual(bool(found), expected, found)
                if expected:
                    self.assertIn("does not wear the clothes of race %d" % race, found[0])

    def test_a_character_the_server_never_sent(self):
        self.assertIn("sent no such character", judge(BODY, {p: BLUE for p in BODY}, {})[0])


if __name__ == "__main__":
    unittest.main()
