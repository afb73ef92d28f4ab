#!/usr/bin/env python3
"""The check of a figure's shape against its pose and its parts' colours against their pictures (pose_check.py), on
a small model file written here in the client's container (model_file.py reads it) and passes and pictures made here:
a figure drawn as its motion poses it passes; one whose arm stayed up while its motion lowers it (its vertices
following another bone) fails naming it, and so does its skin painted green; a record without its motion judges
nothing; a broken model file is named. Run by CTest (pose_check_table); exits 1 when a case goes the wrong way."""
import math
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model_file  # noqa: E402
import pose_check  # noqa: E402
import records  # noqa: E402
from figures_check_test import HEIGHT, WIDTH, Picture, passes, rect  # noqa: E402

SKIN = (0xe8, 0xb8, 0x90)
FOLDER = "pc/test"
KNOWN = {0: ("character", FOLDER, "test", {"swing"})}
PAINTED = {"quor work/%s/skin.tga" % FOLDER: [SKIN]}
# The model seen flat: x across from 60, z up from the screen's row 100, depth 0.5.
PLACE = "place 1 0 0 0  0 0 0 0  0 -1 0 0  60 100 0.5 1"
BODY = rect(50, 40, 70, 100)
ARM_UP, ARM_DOWN = rect(70, 45, 100, 55), rect(65, 50, 75, 80)


class Writer:
    """A model file of one section holding every record."""

    def __init__(self):
        self.data = bytearray(72)

    def add(self, payload):
        at = len(self.data)
        self.data += payload + bytes(-len(payload) % 4)
        return at

    def ref(self, at, count):
        return struct.pack("<III", 0, at, count)

    def name(self, text):
        return self.ref(self.add(text.encode()), len(text))

    def records(self, items):
        return self.ref(self.add(b"".join(items)) if items else 0, len(items))

    def file(self, tables):
        self.data[0:72] = b"".join(tables)
        head = b"VKGR" + struct.pack("<II", 1, 7)
        start = len(head) + 56
        sections = struct.pack("<II", start, len(self.data)) + struct.pack("<II", start + len(self.data), 0) * 6
        return head + sections + bytes(self.data)


def quad(left, right, bottom, top, binding):
    """Four vertices of a flat rectangle in x and z, bound wholly to the binding."""
    return [struct.pack("<3f4f4B3f2f", x, 0, z, 1, 0, 0, 0, binding, 0, 0, 0, 0, -1, 0, 0, 0)
            for x, z in ((left, bottom), (right, bottom), (right, top), (left, top))]


def model_bytes(animation=True):
    """A body on the root bone and an arm on a bone at its shoulder (10, 50), pointing across; the motion "swing"
    turns the arm down by its second second."""
    w = Writer()
    textures = [w.name("d:/quor work/%s/skin.tga" % FOLDER)]
    material = w.name("skin") + w.records([]) + w.records([struct.pack("<II", 2, 0)]) + w.records([])
    bones = [w.name("root") + struct.pack("<i3f4f", -1, 0, 0, 0, 0, 0, 0, 1),
             w.name("arm") + struct.pack("<i3f4f", 0, 10, 0, 50, 0, 0, 0, 1)]
    skeleton = w.name("test") + w.records(bones)
    vertices = quad(-10, 10, 0, 60, 0) + quad(10, 40, 45, 55, 1)
    indices = [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7]
    bindings = [w.name(bone) + struct.pack("<6f", -1, -1, -1, 1, 1, 1) for bone in ("root", "arm")]
    mesh = (w.name("body") + struct.pack("<I", 0) + w.records(vertices) +
            w.ref(w.add(struct.pack("<%dH" % len(indices), *indices)), len(indices)) +
            w.records([struct.pack("<III", 0, 0, 4)]) + w.records([struct.pack("<I", 0)]) + w.records(bindings))
    model = w.name("test") + struct.pack("<I", 0) + w.records([struct.pack("<I", 0)])
    animations = []
    if animation:
        down = (0.0, math.sin(math.radians(45)), 0.0, math.cos(math.radians(45)))
        track = w.name("arm") + w.records([]) + w.records([struct.pack("<5f", 0, 0, 0, 0, 1),
                                                           struct.pack("<5f", 1, *down)])
        animations = [w.name("swing") + struct.pack("<fI", 2.0, 0) + w.records([track])]
    tables = [w.records(textures), w.records([material]), w.records([skeleton]), w.records([mesh]),
              w.records([model]), w.records(animations)]
    return w.file(tables)


def figure(words=PLACE + " motion swing 1000 1000"):
    return ("character", "1001 main", (50, 40, 100, 100), 0.5, ("race 0 feet 60 100 " + words).split())


class PoseCheckTest(unittest.TestCase):
    def setUp(self):
        self.stage = tempfile.TemporaryDirectory()
        folder = os.path.join(self.stage.name, "character", "quor work", FOLDER)
        os.makedirs(folder)
        for name, animation in (("test", False), ("swing", True)):
            with open(os.path.join(folder, name + ".gr2"), "wb") as f:
                f.write(model_bytes(animation))
        pose_check._models.clear()

    def tearDown(self):
        self.stage.cleanup()
        pose_check._models.clear()

    def judge(self, drawn, words=PLACE + " motion swing 1000 1000", colour=SKIN):
        picture = Picture({p: colour for p in drawn})
        return pose_check.problems(picture, passes(drawn), records.things(figure(words)), self.stage.name, KNOWN,
                                   PAINTED)

    def test_shape_against_the_pose(self):
        cases = [
            ("drawn as its motion lowers the arm", BODY | ARM_DOWN, "motion swing 1000 1000", False),
            ("drawn as the motion's start holds the arm", BODY | ARM_UP, "motion swing 0 1000", False),
            ("the arm left up while the motion lowers it", BODY | ARM_UP, "motion swing 1000 1000", True),
            ("the arm drawn nowhere", set(BODY), "motion swing 1000 1000", True),
        ]
        for name, drawn, motion, fails in cases:
            with self.subTest(name):
                found = self.judge(drawn, PLACE + " " + motion)
                self.assertEqual(any("not in the shape its pose gives" in p for p in found), fails, found)
                if fails:
                    self.assertIn("the main character", found[0])

    def test_skin_against_its_picture(self):
        self.assertEqual(self.judge(BODY | ARM_DOWN), [])
        found = self.judge(BODY | ARM_DOWN, colour=(0x40, 0xa0, 0x40))
        self.assertEqual(len(found), 1, found)
        self.assertIn("the main character's skin is not in the colour of its picture", found[0])

    def test_a_nearer_figure_over_it_is_no_part_of_it(self):
        # Another figure, of a race without a model here, stands before the body in its own green.
        picture = Picture({p: (0x40, 0xa0, 0x40) if p in BODY else SKIN for p in BODY | ARM_DOWN})
        before = ("character", "2002 other", (45, 35, 75, 105), 0.4, "race 99 feet 60 105".split())
        found = pose_check.problems(picture, passes(BODY | ARM_DOWN), records.things(figure(), before),
                                    self.stage.name, KNOWN, PAINTED)
        self.assertEqual([p for p in found if "colour of its picture" in p], [])

    def test_nothing_judged_without_place_or_motion(self):
        for words in ("motion swing 1000 1000", PLACE, PLACE + " motion unknown 1000 1000"):
            with self.subTest(words):
                self.assertEqual(self.judge(set(BODY), words), [])

    def test_broken_model_files_named(self):
        whole = model_bytes()
        self.assertEqual([a.name for a in model_file.parse(whole).animations], ["swing"])
        for name, data in (("cut short", whole[:100]), ("not a model", b"XXXX" + whole[4:]),
                           ("a section past the end", whole[:12] + struct.pack("<II", 68, 99999) + whole[20:])):
            with self.subTest(name), self.assertRaises(ValueError):
                model_file.parse(data)


if __name__ == "__main__":
    unittest.main()
