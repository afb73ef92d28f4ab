#!/usr/bin/env python3
"""The checks of how figures, what they hold and the minimap's arrow look (scene_kinds.py), on small pictures and
passes made here: what passes and what fails. Run by CTest (scene_kinds_table); exits 1 when a case goes the wrong
way."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_check  # noqa: E402
import scene_kinds  # noqa: E402
import screen_passes  # noqa: E402

WIDTH, HEIGHT = 120, 120
GRASS = (80, 120, 50)
NAMES = {0: "terrain", 1: "characters", 2: "interface"}
# The walker's clothes (data/demo/pictures.txt) lit and shaded as the demo's sun does, and other colours.
BLUE, RED, GREY = (40, 80, 170), (150, 40, 40), (120, 120, 120)
YELLOW, MAP = (250, 220, 60), (60, 110, 60)


class Picture:
    """A picture of given pixels' colours over grass."""

    def __init__(self, pixels):
        self.width, self.height = WIDTH, HEIGHT
        self.pixels = pixels

    def colour(self, x, y):
        return self.pixels.get((x, y), GRASS)

    def brightness(self, x, y):
        return screen_passes.luma(self.colour(x, y))


def passes(drawn, over=()):
    """The terrain under everything; the characters' pass at the pixels drawn, the interface at those over."""
    tags = bytearray(WIDTH * HEIGHT)
    for x, y in drawn:
        tags[y * WIDTH + x] = 1
    for x, y in over:
        tags[y * WIDTH + x] = 2
    return screen_passes.Passes(WIDTH, HEIGHT, dict(NAMES), bytes(tags))


def rect(left, top, right, bottom):
    return {(x, y) for y in range(top, bottom) for x in range(left, right)}


# A figure standing with its feet at (60, 100), its body 60 pixels tall and 20 wide, its head bone at (60, 50).
BODY = rect(50, 40, 70, 100)


def figure(more="race 0 feet 60 100 head 60 50 body 50 40 70 100", vid="1001 main", box=(50, 40, 70, 100)):
    return ("character", vid, box, 0.5, more.split())


def judge(scene_lines, drawn, colours=None, over=()):
    scene = scene_check.things(*scene_lines)
    return scene_kinds.problems(Picture(colours or {}), passes(drawn, over), scene, scene_check.PASS.get)


class FigureTest(unittest.TestCase):
    def test_heads(self):
        cases = [
            ("standing", figure(), BODY, (), None),
            ("its head below its feet", figure("race 0 feet 60 50 head 60 100 body 50 40 70 100"), BODY, (),
             "stands on its head"),
            ("nothing drawn at its head bone", figure(), rect(50, 70, 70, 100), (), "no head at its head bone"),
            ("its head under a window", figure(), rect(50, 70, 70, 100), rect(40, 30, 80, 62), None),
            ("too small to judge", figure("race 0 feet 60 100 head 60 120 body 50 80 70 100"), BODY, (), None),
        ]
        for name, line, drawn, over, expected in cases:
            with self.subTest(name):
                found = judge([line], drawn, {p: BLUE for p in drawn}, over)
                if expected:
                    self.assertTrue(any(expected in problem for problem in found), found)
                else:
                    self.assertEqual(found, [])

    def test_colours(self):
        # The walker's clothes blue with a yellow belt, shaded darker to one side.
        def clothes(main, belt=YELLOW):
            return {(x, y): belt if 70 <= y < 74 else tuple(int(c * (0.7 + 0.3 * (x - 50) / 20)) for c in main)
                    for x, y in BODY}
        cases = [
            ("its own blue", 0, clothes(BLUE), None),
            ("in the rival's red", 0, clothes(RED), "not in its own colours"),
            ("red and blue swapped", 0, clothes(BLUE[::-1], YELLOW[::-1]), "not in its own colours"),
            ("the rival in its own red", 1, clothes(RED, (40, 30, 30)), None),
            ("grey: no colour to judge", 0, clothes(GREY, GREY), None),
            ("a race of no known pictures", 7, clothes(RED), None),
        ]
        for name, race, colours, expected in cases:
            with self.subTest(name):
                found = judge([figure("race %d feet 60 100 head 60 50 body 50 40 70 100" % race)], BODY, colours)
                if expected:
                    self.assertTrue(any(expected in problem for problem in found), found)
                else:
                    self.assertEqual(found, [])

    def test_held_weapon(self):
        rod = {(70 + i, 60 - i) for i in range(30)} | {(71 + i, 60 - i) for i in range(30)}
        line = ("weapon", "1001", (66, 28, 102, 64), 0.45, [])
        self.assertEqual(judge([figure(), line], BODY | rod, {p: BLUE for p in BODY}), [])
        found = judge([figure(), line], BODY, {p: BLUE for p in BODY})
        self.assertTrue(any("holds is not drawn" in problem for problem in found), found)


def arrow(way_x, way_y, lit, flat=False):
    """The minimap's disc showing its map (ground of a few shades, or one colour with a mark on it) and its arrow in a
    12-pixel box at its middle, the pixels lit its yellow."""
    lines = [("minimap", "minimap", (0, 0, 120, 120), 0.0, []),
             ("arrow", "minimap", (54, 54, 66, 66), 0.0, ["way", str(way_x), str(way_y)])]
    colours = {(x, y): MAP if flat else tuple(c + (x * 7 + y * 13) % 24 for c in MAP) for x, y in rect(0, 0, 120, 120)}
    if flat:
        colours.update({p: (255, 255, 255) for p in rect(30, 30, 38, 38)})
    colours.update({p: YELLOW for p in lit})
    return lines, colours


# The arrow pointing up: its tip at the top, its broad end below.
UP = {(x, y) for y in range(55, 65) for x in range(54, 66) if abs(x + 0.5 - 60) <= (y - 54.5) * 0.45}


class MinimapTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("pointing up, the way up", 0, -100, UP, None),
            ("pointing up, the way right: only an arrow turned about is judged", 100, 0, UP, None),
            ("pointing up, the way down", 0, 100, UP, "does not point"),
            ("pointing down, the way down", 0, 100, {(x, 119 - y) for x, y in UP}, None),
            ("not drawn", 0, -100, set(), "arrow is not drawn"),
            ("the map one colour, a mark on it", 0, -100, UP, "disc shows no map"),
        ]
        for name, way_x, way_y, lit, expected in cases:
            with self.subTest(name):
                lines, colours = arrow(way_x, way_y, lit, flat="one colour" in name)
                found = judge(lines, (), colours, over=rect(0, 0, 120, 120))
                if expected:
                    self.assertTrue(any(expected in problem for problem in found), found)
                else:
                    self.assertEqual(found, [])


class MomentsTest(unittest.TestCase):
    def test_pose(self):
        apart = rect(55, 40, 65, 80) | {(60 - i // 2 + d, 80 + i) for i in range(20) for d in range(3)} | {
            (60 + i // 2 + d, 80 + i) for i in range(20) for d in range(3)}
        together = rect(55, 40, 65, 80) | rect(57, 80, 63, 100)
        # Each shot a frame of its own (a pixel of the interface elsewhere), unless it says it is the same.
        shot = lambda drawn, frame=0: ("shot", scene_check.things(figure()), passes(drawn, {(frame, 0)}))
        self.assertEqual(scene_kinds.pose_problems([shot(apart), shot(together, 1), shot(together, 2)],
                                                   scene_check.PASS.get), [])
        found = scene_kinds.pose_problems([shot(together), shot(together, 1), shot(together, 2)],
                                          scene_check.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)
        # One frame saved twice (none drawn between the shots) tells nothing.
        self.assertEqual(scene_kinds.pose_problems([shot(together), shot(together)], scene_check.PASS.get), [])
        # The figure placed by its feet: walked along, the same outline elsewhere is the same stance.
        moved = lambda shift: ("shot", scene_check.things(figure("race 0 feet %d 100" % (60 + shift),
                                                                  box=(50 + shift, 40, 70 + shift, 100))),
                               passes({(x + shift, y) for x, y in together}))
        self.assertTrue(scene_kinds.pose_problems([shot(together), moved(10), moved(20)], scene_check.PASS.get))
        # Two frames drawn apart alone are not judged: the walk may have gone on by a frame between them.
        self.assertEqual(scene_kinds.pose_problems([shot(together), moved(10)], scene_check.PASS.get), [])

    def test_move(self):
        def walk(shift):
            return ("shot", scene_check.things(("tree", "7400,7600", (10 + shift, 10, 40 + shift, 60), 0.7),
                                               ("object", "house", (60 + shift, 20, 110 + shift, 70), 0.6)))
        self.assertEqual(scene_kinds.move_problems([walk(0), walk(40), walk(0)]), [])
        found = scene_kinds.move_problems([walk(0), walk(2), walk(1)])
        self.assertTrue(found and "does not walk" in found[0], found)


class RecordTest(unittest.TestCase):
    def test_more_read_after_the_depth(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "01_walk1.scene")
            with open(path, "w") as f:
                f.write("VESK scene 1\nsize 800 600\n"
                        "character 1001 main box 380 200 420 300 depth 0.91 race 0 feet 400 298 head 400 215 "
                        "body 385 205 415 300\nweapon 1001 box 410 220 450 260 depth 0.90\n"
                        "arrow minimap box 718 70 730 82 depth 0.00000 way -71 71\n")
            main, weapon, mark = scene_check.read(path)
        self.assertEqual(scene_kinds.point(main, "head"), (400, 215))
        self.assertEqual(scene_kinds.point(main, "body", 4), (385, 205, 415, 300))
        self.assertEqual(scene_kinds.point(main, "race", 1), (0,))
        self.assertEqual((weapon.kind, weapon.box), ("weapon", (410, 220, 450, 260)))
        self.assertEqual(scene_kinds.point(mark, "way"), (-71, 71))

    def test_palettes_of_the_demo(self):
        palettes = scene_kinds.race_palettes()
        self.assertEqual(palettes[0][0], "pc/walker")
        self.assertEqual(palettes[101][0], "monster/wild_dog")
        self.assertLess(scene_kinds.hue_apart(scene_kinds.hue(palettes[0][1][0])[0], 220), 10)


if __name__ == "__main__":
    unittest.main()
