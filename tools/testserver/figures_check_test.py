#!/usr/bin/env python3
"""The checks of how figures, what they hold and the minimap's arrow look (figures_check.py) and of the minimap's disc
against its map pictures (minimap_check.py), on small pictures, passes and stages made here: what passes and what
fails. Run by CTest (figures_check_table); exits 1 when a case goes the wrong way."""
import math
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import minimap_check  # noqa: E402
import figures_check  # noqa: E402
import jpeg_blocks  # noqa: E402
import records  # noqa: E402

WIDTH, HEIGHT = 120, 120
GRASS = (80, 120, 50)
NAMES = {0: "terrain", 1: "characters", 2: "interface"}
# The walker's clothes (data/demo/pictures.txt) lit and shaded as the demo's sun does, and other colours.
BLUE, RED, GREY = (40, 80, 170), (150, 40, 40), (120, 120, 120)
YELLOW, MAP = (250, 220, 60), (60, 110, 60)
# A minimap dot as yellow as the arrow (an NPC's).
DOT = (255, 208, 64)


class Picture:
    """A picture of given pixels' colours over grass."""

    def __init__(self, pixels):
        self.width, self.height = WIDTH, HEIGHT
        self.pixels = pixels

    def colour(self, x, y):
        return self.pixels.get((x, y), GRASS)

    def brightness(self, x, y):
        return jpeg_blocks.luma(self.colour(x, y))


def passes(drawn, over=()):
    """The terrain under everything; the characters' pass at the pixels drawn, the interface at those over."""
    tags = bytearray(WIDTH * HEIGHT)
    for x, y in drawn:
        tags[y * WIDTH + x] = 1
    for x, y in over:
        tags[y * WIDTH + x] = 2
    return records.Passes(WIDTH, HEIGHT, dict(NAMES), bytes(tags))


def rect(left, top, right, bottom):
    return {(x, y) for y in range(top, bottom) for x in range(left, right)}


# A figure standing with its feet at (60, 100), its body 60 pixels tall and 20 wide, its head bone at (60, 50).
BODY = rect(50, 40, 70, 100)


def figure(more="race 0 feet 60 100 head 60 50 body 50 40 70 100", vid="1001 main", box=(50, 40, 70, 100)):
    return ("character", vid, box, 0.5, more.split())


def judge(scene_lines, drawn, colours=None, over=()):
    scene = records.things(*scene_lines)
    picture, drawn = Picture(colours or {}), passes(drawn, over)
    return figures_check.problems(picture, drawn, scene, records.PASS.get) + minimap_check.problems(picture, drawn, scene)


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


def arrow(way_x, way_y, lit, flat=False, dots=(), listed=True):
    """The minimap's disc showing its map (ground of a few shades, or one colour with a mark on it) and its arrow in a
    12-pixel box at its middle, the pixels lit its yellow, over yellow dots of 8 x 8 pixels at the corners given (the
    minimap's line listing them unless told not to)."""
    words = [w for x, y in dots for w in ("dot", "npc", "%.2f" % x, "%.2f" % y, "%.2f" % (x + 8), "%.2f" % (y + 8))]
    lines = [("minimap", "minimap", (0, 0, 120, 120), 0.0, words if listed else []),
             ("arrow", "minimap", (54, 54, 66, 66), 0.0, ["way", str(way_x), str(way_y)])]
    colours = {(x, y): MAP if flat else tuple(c + (x * 7 + y * 13) % 24 for c in MAP) for x, y in rect(0, 0, 120, 120)}
    if flat:
        colours.update({p: (255, 255, 255) for p in rect(30, 30, 38, 38)})
    for x, y in dots:
        colours.update({p: DOT for p in rect(x, y, x + 8, y + 8)})
    colours.update({p: YELLOW for p in lit})
    return lines, colours


# The arrow pointing up: its tip at the top, its broad end below.
UP = {(x, y) for y in range(55, 65) for x in range(54, 66) if abs(x + 0.5 - 60) <= (y - 54.5) * 0.45}


class MinimapTest(unittest.TestCase):
    def test_cases(self):
        # Yellow dots above the arrow's tip, at its box's corner, over its broad end, over most of its box.
        tip, corner, broad, most = [(55, 52)], [(50, 50)], [(52, 61), (60, 61)], [(53, 53), (59, 59)]
        cases = [
            ("pointing up, the way up", 0, -100, UP, (), None),
            ("pointing up, the way right: only an arrow turned about is judged", 100, 0, UP, (), None),
            ("pointing up, the way down", 0, 100, UP, (), "does not point"),
            ("pointing down, the way down", 0, 100, {(x, 119 - y) for x, y in UP}, (), None),
            ("not drawn", 0, -100, set(), (), "arrow is not drawn"),
            ("the map one colour, a mark on it", 0, -100, UP, (), "disc shows no map"),
            # A dot's yellow passes for the arrow's: the dots listed are left out, each with its mirror through the
            # box's middle, so that the rest still has its broad end behind.
            ("pointing up, the way up, a dot above its tip", 0, -100, UP, tip, None),
            ("pointing up, the way up, a dot above its tip not listed", 0, -100, UP, tip, "does not point"),
            ("pointing up, the way up, dots over its broad end (the tip alone left: not judged)", 0, -100, UP, broad,
             None),
            ("pointing up, the way down, a dot at the box's corner", 0, 100, UP, corner, "does not point"),
            ("not drawn, a dot at the box's corner", 0, -100, set(), corner, "arrow is not drawn"),
            ("not drawn, dots over most of its box: too little shows to judge", 0, -100, set(), most, None),
        ]
        for name, way_x, way_y, lit, dots, expected in cases:
            with self.subTest(name):
                lines, colours = arrow(way_x, way_y, lit, flat="one colour" in name, dots=dots,
                                       listed="not listed" not in name)
                found = judge(lines, (), colours, over=rect(0, 0, 120, 120))
                if expected:
                    self.assertTrue(any(expected in problem for problem in found), found)
                else:
                    self.assertEqual(found, [])


def dds(size, colour_at):
    """The bytes of a one-level A8R8G8B8 DDS, as the demo's tools write it."""
    header = struct.pack("<4s7I44x", b"DDS ", 124, 0x100F, size, size, size * 4, 0, 0)
    header += struct.pack("<8I", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    return header + b"".join(bytes(colour_at(x, y)[2::-1] + (255,)) for y in range(size) for x in range(size))


def speckle(x, y, reach):
    """A colour a texel that tells nothing of its neighbours' (map fields of 16 x 16 texels, one a pixel apart)."""
    n = (x * 73856093 ^ y * 19349663) & 0xFFFF
    return (60 + n % reach, 90 + n // 7 % reach, 50 + n // 49 % reach)


# The map's picture of 16 x 16 texels under a disc of 120 pixels, each texel 15 pixels: the player's place (the
# picture's middle) at the disc's middle.
MAP_NAME, CELL = "demo_field/000001/minimap.dds", (-60.0, -60.0, 180.0, 180.0)
FILTER = "D:/quor%20work/ui/minimap_image_filter.dds"


def map_disc(stage, drawn_at, reach=120, shade=lambda x, y: (255, 255, 255), dots=(), listed=True):
    """The scene and the colours of a disc showing drawn_at(x, y) (None: the map's picture where the record places
    it, times the filter's colour), with a white dot of 4 x 4 pixels here and there (not listed) and the yellow dots
    of 8 x 8 pixels at the corners given (listed unless told not to), the stage holding the map's picture and the
    filter (a texel a pixel of the disc, shade(x, y) each; white by default)."""
    for name, size, colour_at in ((MAP_NAME, 16, lambda x, y: speckle(x, y, reach)),
                                  ("quor work/ui/minimap_image_filter.dds", WIDTH, shade)):
        path = os.path.join(stage, name.split("/")[0], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(dds(size, colour_at))
    picture = minimap_check.stage_picture(stage, MAP_NAME)
    colours = {}
    for x, y in rect(0, 0, WIDTH, HEIGHT):
        u, v = (x + 0.5 - CELL[0]) / (CELL[2] - CELL[0]), (y + 0.5 - CELL[1]) / (CELL[3] - CELL[1])
        cover = shade(x, y)
        colour = drawn_at(x, y) if drawn_at else [c * f / 255 for c, f in zip(picture.sample(u, v), cover)]
        colours[(x, y)] = tuple(int(c) for c in colour)
    for dot in ((30, 40), (80, 90), (90, 30)):
        colours.update({p: (255, 255, 255) for p in rect(dot[0], dot[1], dot[0] + 4, dot[1] + 4)})
    words = ["filter", FILTER, "cell", MAP_NAME] + ["%.2f" % c for c in CELL]
    for x, y in dots:
        colours.update({p: DOT for p in rect(x, y, x + 8, y + 8)})
        if listed:
            words += ["dot", "monster"] + ["%.2f" % c for c in (x, y, x + 8, y + 8)]
    return [("minimap", "minimap", (0, 0, WIDTH, HEIGHT), 0.0, words)], colours


class MinimapMapTest(unittest.TestCase):
    def test_disc_against_its_picture(self):
        def shifted(x, y):
            return colours_of_map.get((x + 30, y), GRASS)
        colours_of_map = {}
        white = lambda x, y: (255, 255, 255)
        cases = [
            ("its picture where the record places it", None, 120, white, None),
            ("its picture under a filter darker to the left", None, 120, lambda x, y: (60 + x,) * 3, None),
            ("one flat green", lambda x, y: (64, 160, 64), 120, white, "does not show its map"),
            ("its picture a quarter disc off", shifted, 120, white, "does not show its map"),
            ("a picture of too little variation: not judged", lambda x, y: (64, 160, 64), 3, white, None),
            # The dots of a crowd: those listed are left out.
            ("its picture under a crowd's dots", None, 120, white, None),
            ("its picture under a crowd's dots not listed", None, 120, white, "does not show its map"),
        ]
        crowd = [(60 + round(36 * math.cos(i * math.pi / 12)) - 4, 60 + round(36 * math.sin(i * math.pi / 12)) - 4)
                 for i in range(24)]
        for name, drawn_at, reach, shade, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as stage:
                minimap_check._pictures.clear()
                if drawn_at is shifted:
                    colours_of_map.update(map_disc(stage, None, reach)[1])
                lines, colours = map_disc(stage, drawn_at, reach, shade, crowd if "crowd" in name else (),
                                          "not listed" not in name)
                scene = records.things(*lines)
                found = minimap_check.map_problems(scene[0], Picture(colours), passes((), rect(0, 0, WIDTH, HEIGHT)),
                                             scene, stage)
                if expected:
                    self.assertTrue(any(expected in problem and MAP_NAME in problem for problem in found), found)
                else:
                    self.assertEqual(found, [])

    def test_disc_centred_where_the_server_has_the_main_character(self):
        # The record's cell (a terrain 240 pixels wide, sector 0 1) puts 12800 38400 at the disc's middle; the disc
        # drawn as the record says, and the record agreeing with a disc drawn 6000 units off or at another zoom.
        here, off = (12800, 38400), (12800 + 6000, 38400)
        for name, places, expected in [
                ("the server's place", [here], None),
                ("a place the server had before, the latest elsewhere", [off, here], None),
                ("a step of the walk between two places",
                 minimap_check.along([(12800 - 400, 38400), (12800 + 200, 38400)]), None),
                ("6000 units from every place the server had", [off, (off[0], off[1] + 300)], "is not centred where"),
                ("no place in the server's record", [], "gives no place of the main character"),
                # Drawn at half the zoom the script sets, the record's cells as drawn.
                ("the script's zoom twice the drawing's", [here], "at the zoom the game script sets (3.75)"),
        ]:
            with self.subTest(name), tempfile.TemporaryDirectory() as stage:
                minimap_check._pictures.clear()
                lines, colours = map_disc(stage, None)
                scene = records.things(*lines)
                # The zoom that draws the record's cell (240 pixels a terrain) as the script would set it.
                zoom = (CELL[2] - CELL[0]) / (minimap_check.TERRAIN_UNITS * minimap_check.PIXELS_PER_UNIT)
                found = minimap_check.centre_problems(scene[0], Picture(colours), passes((), rect(0, 0, WIDTH, HEIGHT)),
                                                      scene, places, stage, zoom * (2 if "zoom" in name else 1))
                if expected:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])
                else:
                    self.assertEqual(found, [])

    def test_places_the_server_had(self):
        record = ["sent: main character at 10000 10000", "tour step select: begins", "chat: sent: main character at 1 1",
                  "tour step walk: begins", "move: function 1 at 10000 10000", "move: function 0 at 10300 10000",
                  "tour step shop: begins", "tour warp: entered again at 11260 8040", "tour step warp: begins"]
        self.assertEqual([place for _, place in records.server_places(record)],
                         [(10000, 10000), (10000, 10000), (10300, 10000), (11260, 8040)])
        # A step's shot: the places up to its step's end, the latest first, every PLACE_STEP units between.
        self.assertEqual(minimap_check.shot_places("00_select.jpg", record), [(10000, 10000)])
        self.assertEqual(minimap_check.shot_places("01_walk3.jpg", record), [(10300, 10000), (10200, 10000),
                                                                            (10100, 10000), (10000, 10000)])
        # A visit's: all of them.
        self.assertEqual(minimap_check.shot_places("1218_070241.jpg", record)[0], (11260, 8040))

    def test_not_judged_without_its_pictures(self):
        with tempfile.TemporaryDirectory() as stage:
            minimap_check._pictures.clear()
            lines, colours = map_disc(stage, lambda x, y: (64, 160, 64))
            scene = records.things(*lines)

            def judge(where):
                return minimap_check.map_problems(scene[0], Picture(colours), passes((), rect(0, 0, WIDTH, HEIGHT)),
                                            scene, where)
            self.assertTrue(judge(stage))
            # A picture the stage does not hold, or cannot read (compressed), is not judged; nor a stage not there.
            minimap_check._pictures.clear()
            os.remove(os.path.join(stage, "demo_field", MAP_NAME))
            self.assertEqual(judge(stage), [])
            with open(os.path.join(stage, "demo_field", MAP_NAME), "wb") as f:
                data = bytearray(dds(4, lambda x, y: (1, 2, 3)))
                struct.pack_into("<2I", data, 80, 0x4, 0x31545844)
                f.write(bytes(data))
            minimap_check._pictures.clear()
            self.assertEqual(judge(stage), [])
            self.assertEqual(judge(os.path.join(stage, "none")), [])
            self.assertEqual(minimap_check.stage_problems(stage), [])
            found = minimap_check.stage_problems(os.path.join(stage, "none"))
            self.assertTrue(found and "stage" in found[0] and "missing" in found[0], found)

    def test_reads_the_pictures_as_written(self):
        with tempfile.TemporaryDirectory() as stage:
            path = os.path.join(stage, "ui", "Quor Work", "ui", "Filter.dds")
            os.makedirs(os.path.dirname(path))
            with open(path, "wb") as f:
                f.write(dds(2, lambda x, y: (10 * x, 20 * y, 200)))
            minimap_check._pictures.clear()
            picture = minimap_check.stage_picture(stage, "d:/quor%20work\\ui\\filter.dds")
            self.assertEqual((picture.width, picture.height), (2, 2))
            self.assertEqual(picture.pixels, [(0, 0, 200, 255), (10, 0, 200, 255), (0, 20, 200, 255),
                                              (10, 20, 200, 255)])
            # Between the four texel centres, the mean of them.
            self.assertEqual(picture.sample(0.5, 0.5), (5.0, 10.0, 200.0, 255.0))


class MomentsTest(unittest.TestCase):
    def test_pose(self):
        apart = rect(55, 40, 65, 80) | {(60 - i // 2 + d, 80 + i) for i in range(20) for d in range(3)} | {
            (60 + i // 2 + d, 80 + i) for i in range(20) for d in range(3)}
        together = rect(55, 40, 65, 80) | rect(57, 80, 63, 100)
        # Each shot a frame of its own (a pixel of the interface elsewhere), unless it says it is the same.
        shot = lambda drawn, frame=0: ("shot", records.things(figure()), passes(drawn, {(frame, 0)}))
        self.assertEqual(figures_check.pose_problems([shot(apart), shot(together, 1), shot(together, 2)],
                                                   records.PASS.get), [])
        found = figures_check.pose_problems([shot(together), shot(together, 1), shot(together, 2)],
                                          records.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)
        # One frame saved twice (none drawn between the shots) tells nothing.
        self.assertEqual(figures_check.pose_problems([shot(together), shot(together)], records.PASS.get), [])
        # The figure placed by its feet: walked along, the same outline elsewhere is the same stance.
        moved = lambda shift: ("shot", records.things(figure("race 0 feet %d 100" % (60 + shift),
                                                                  box=(50 + shift, 40, 70 + shift, 100))),
                               passes({(x + shift, y) for x, y in together}))
        self.assertTrue(figures_check.pose_problems([shot(together), moved(10), moved(20)], records.PASS.get))
        # Two frames drawn apart alone are not judged: the walk may have gone on by a frame between them.
        self.assertEqual(figures_check.pose_problems([shot(together), moved(10)], records.PASS.get), [])
        # Told to walk, whatever the game has the figure do: standing still in one stance (its animation frozen, or
        # the game keeping it in a standing motion) keeps one stance.
        told = lambda walking, frame: ("shot", records.things(figure("race 0 walking %d feet 60 100" % walking)),
                                       passes(together, {(frame, 0)}))
        for walking, judged in ((1, True), (0, True)):
            with self.subTest(walking=walking):
                found = figures_check.pose_problems([told(walking, frame) for frame in range(3)], records.PASS.get)
                self.assertEqual(bool(found and "keeps one stance" in found[0]), judged, found)

    def test_move(self):
        def walk(shift):
            return ("shot", records.things(("tree", "7400,7600", (10 + shift, 10, 40 + shift, 60), 0.7),
                                               ("object", "house", (60 + shift, 20, 110 + shift, 70), 0.6)))
        self.assertEqual(figures_check.move_problems([walk(0), walk(40), walk(0)]), [])
        found = figures_check.move_problems([walk(0), walk(2), walk(1)])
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
            main, weapon, mark = records.read_scene(path)
        self.assertEqual(records.point(main, "head"), (400, 215))
        self.assertEqual(records.point(main, "body", 4), (385, 205, 415, 300))
        self.assertEqual(records.point(main, "race", 1), (0,))
        self.assertEqual((weapon.kind, weapon.box), ("weapon", (410, 220, 450, 260)))
        self.assertEqual(records.point(mark, "way"), (-71, 71))

    def test_minimap_cells_and_dots_read_after_the_depth(self):
        scene = records.parse_scene("VESK scene 1\nsize 800 600\nminimap minimap box 660 12 788 140 depth 0.00000 "
                                  "filter D:/quor%20work/ui/minimap_image_filter.dds "
                                  "cell demo_field/000001/minimap.dds 532.00 -116.00 788.00 140.00 "
                                  "cell demo_field/001001/minimap.dds 788.00 -116.00 1044.00 140.00 "
                                  "dot monster 732.00 74.00 740.00 82.00 dot npc 717.62 76.02 725.62 84.02\n",
                                  "shot.scene")
        self.assertEqual(scene[0].box, (660, 12, 788, 140))
        self.assertEqual(minimap_check.record(scene[0]),
                         ("D:/quor%20work/ui/minimap_image_filter.dds",
                          [("demo_field/000001/minimap.dds", (532.0, -116.0, 788.0, 140.0)),
                           ("demo_field/001001/minimap.dds", (788.0, -116.0, 1044.0, 140.0))]))
        self.assertEqual(minimap_check.dots(scene[0]), [("monster", (732.0, 74.0, 740.0, 82.0)),
                                                      ("npc", (717.62, 76.02, 725.62, 84.02))])
        # The pixels whose middles each holds, and one more all round.
        self.assertEqual(minimap_check.dot_boxes(scene), [(731, 73, 741, 83), (717, 75, 727, 85)])

    def test_palettes_of_the_demo(self):
        palettes = figures_check.race_palettes()
        self.assertEqual(palettes[0][0], "pc/walker")
        self.assertEqual(palettes[101][0], "monster/wild_dog")
        self.assertLess(figures_check.hue_apart(jpeg_blocks.hue(palettes[0][1][0])[0], 220), 10)


if __name__ == "__main__":
    unittest.main()
