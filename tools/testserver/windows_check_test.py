#!/usr/bin/env python3
"""The checks of the toolkit's windows and of the character select on small pictures made here, pixel by pixel: what
passes and what fails. Run by CTest (windows_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tour_check_test  # noqa: E402
import windows_check  # noqa: E402
import records  # noqa: E402
import select_check  # noqa: E402

WIDTH, HEIGHT = 96, 64
GRASS, SKY = (70, 120, 50), (120, 160, 220)
BAR = (0, 0, 0, 170)
BOARD = (10, 20, 40, 200)


def gradient(width, height):
    """A background picture: dark red to blue, top to bottom, with a faint grain."""
    return width, height, [(60 - y * 2 + x % 3, 20, 40 + y * 4, 255) for y in range(height) for x in range(width)]


def button(width, height):
    """A button picture: a light rim round a blue face."""
    return width, height, [(120, 200, 230, 255) if x in (0, width - 1) or y in (0, height - 1) else
                           (30, 70, 120, 255) for y in range(height) for x in range(width)]


class Pictures:
    def __init__(self, **named):
        self.named = named

    def get(self, name):
        return self.named.get(name)


PICTURES = Pictures(**{"ui/background.tga": gradient(16, 12), "ui/button_up.tga": button(24, 8)})


def picture(colour_at):
    """A picture whose pixel (x, y) is colour_at(x, y), read as jpeg_blocks gives it."""
    return tour_check_test.coloured_picture(WIDTH, HEIGHT, colour_at)


def passes(pass_at):
    names = {}
    tags = bytes(names.setdefault(pass_at(x, y), len(names)) for y in range(HEIGHT) for x in range(WIDTH))
    return records.Passes(WIDTH, HEIGHT, {tag: name for name, tag in names.items()}, tags)


def inside(box, x, y):
    left, top, right, bottom = box
    return left <= x < right and top <= y < bottom


def over(colour, below):
    share = colour[3] / 255.0
    return tuple(int(share * colour[i] + (1 - share) * below[i]) for i in range(3))


# The login's stack: the background over the whole picture, a bar, a button on the bar, a text on the bar.
PANEL = (8, 8, 88, 60)
BUTTON = (24, 34, 72, 52)
TEXT = (16, 12, 60, 22)
LOGIN = {"window": [[0, 0, WIDTH, HEIGHT, "picture", "ui/background.tga"], [8, 8, 80, 52, "colour", "000000aa"],
                    [24, 34, 48, 18, "picture", "ui/button_up.tga"]],
         "label": [[16, 12, 44, 10]]}


def login(background=True, bar=True, button_shown=True, text=True, drawn="interface"):
    """The login's picture as the client draws it, with the parts asked for left out."""
    def colour_at(x, y):
        width, height, pixels = PICTURES.get("ui/background.tga")
        colour = pixels[(y * height // HEIGHT) * width + x * width // WIDTH][:3] if background else (0, 0, 0)
        if bar and inside(PANEL, x, y):
            colour = over(BAR, colour)
        if button_shown and inside(BUTTON, x, y):
            bw, bh, bp = PICTURES.get("ui/button_up.tga")
            colour = bp[(y - BUTTON[1]) * bh // 18 * bw + (x - BUTTON[0]) * bw // 48][:3]
        if text and inside(TEXT, x, y) and (x + y) % 3 == 0:
            colour = (255, 255, 255)
        return colour
    return picture(colour_at), passes(lambda x, y: drawn)


def world(board=True, drawn=True):
    """A game shot: sky over grass, a board at the top left with a text in it."""
    box = (8, 8, 56, 40)

    def colour_at(x, y):
        colour = SKY if y < 24 else GRASS
        if board and inside(box, x, y):
            colour = over(BOARD, colour)
        return colour
    layout = {"window": [[8, 8, 48, 32, "colour", "0a1428c8"]]}
    pass_at = lambda x, y: "interface" if drawn and inside(box, x, y) else "sky" if y < 24 else "terrain"
    return picture(colour_at), passes(pass_at), layout


class WindowsTest(unittest.TestCase):
    def check(self, shot, layout):
        return windows_check.window_problems(shot[0], shot[1], layout, [], PICTURES)

    def test_login(self):
        cases = [
            ("drawn as it is", login(), None),
            ("the background painted black", login(background=False), "the window of ui/background.tga at 0 0"),
            ("the bar not drawn", login(bar=False), "the bar 000000aa at 8 8, 80x52 does not look like it"),
            ("the button transparent", login(button_shown=False), "the window of ui/button_up.tga at 24 34"),
            ("nothing of the interface", login(drawn="none"), "is not drawn: the interface drew 0"),
        ]
        for name, shot, expected in cases:
            with self.subTest(name):
                found = self.check(shot, LOGIN)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)

    def test_board_over_the_world(self):
        for name, (pic, drawn_by, layout), expected in [
                ("drawn", world(), None),
                ("the world drawn where it is", world(board=False, drawn=False), "is not drawn"),
                # Tagged but not showing: a bar drawn fully transparent.
                ("transparent", world(board=False), "does not look like it")]:
            with self.subTest(name):
                found = windows_check.window_problems(pic, drawn_by, layout, [], PICTURES)
                self.assertEqual(found, []) if expected is None else self.assertIn(expected, " ".join(found))

    def test_counted_where_judged(self):
        # A window judged is counted so; one too small to judge (its own pixels under JUDGED) is in view unjudged,
        # and a run whose shots hold only such windows fails naming the judgement.
        import tally
        for name, layout, expected in [
                ("the board", world()[2], "windows: judged on 1 of the 1 shots"),
                ("a window too small to judge", {"window": [[8, 8, 8, 8, "colour", "0a1428c8"]]},
                 "windows: judged on 0 of the 1 shots")]:
            with self.subTest(name):
                tally.reset()
                with tally.shot("02_shop.jpg"):
                    self.check(world(), layout)
                self.assertIn(expected, " ".join(tally.lines()))
                self.assertEqual(bool(tally.problems()), "judged on 0" in expected)

    def test_picture_missing_from_the_data(self):
        shot = login()
        found = windows_check.window_problems(shot[0], shot[1], {"window": [[0, 0, 8, 8, "picture", "ui/none.tga"]]}, [],
                                         PICTURES)
        self.assertEqual(found, ["the layout names pictures the demo's data lacks: ui/none.tga"])

    def test_screens_before_the_game(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "screenshot"))
            self.assertEqual(windows_check.problems(folder, PICTURES), [
                "no screenshot of the login screen (00_login.jpg)",
                "no screenshot of the character select (*_select.jpg)"])

    def test_targa(self):
        # Stored bottom row first: read back top first.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "p.tga")
            with open(path, "wb") as f:
                f.write(bytes([0, 0, 2] + [0] * 9 + [1, 0, 2, 0, 32, 8]) + bytes([1, 2, 3, 4, 5, 6, 7, 8]))
            self.assertEqual(windows_check.read_tga(path), (1, 2, [(7, 6, 5, 8), (3, 2, 1, 4)]))
            with open(path, "wb") as f:
                f.write(bytes([0, 0, 10] + [0] * 15))
            self.assertRaises(ValueError, windows_check.read_tga, path)


class ChildTest(unittest.TestCase):
    # The select's panel, 300 x 100 at 250 470.
    PANEL = [250, 470, 300, 100]

    def test_a_child_inside_its_parent(self):
        for name, box, expected in [
                ("inside", [340, 532, 120, 28], None),
                ("filling it", self.PANEL, None),
                ("hanging 13 below", [340, 555, 120, 28], "the window at 340 555, 120x28 stands outside its parent at "
                                                          "250 470, 300x100"),
                ("a pixel to the left", [249, 500, 20, 20], "stands outside its parent"),
                ("a pixel to the right", [531, 500, 20, 20], "stands outside its parent"),
                ("a pixel above", [300, 469, 20, 20], "stands outside its parent")]:
            with self.subTest(name):
                found = windows_check.child_problems({"child": [box + ["in"] + self.PANEL]})
                self.assertEqual(found, []) if expected is None else self.assertIn(expected, " ".join(found))
        self.assertEqual(windows_check.child_problems({"child": [[1, 2, 3, "in", 4]]}), ["a broken child line: 1 2 3 in 4"])

    def test_every_shot_is_checked(self):
        # Named with its shot, whatever else the shot shows or lacks.
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "screenshot"))
            shot = os.path.join(folder, "screenshot", "05_select.jpg")
            open(shot, "wb").close()
            with open(os.path.splitext(shot)[0] + ".layout", "w") as f:
                f.write("child 340 555 120 28 in 250 470 300 100\n")
            found = windows_check.problems(folder, PICTURES)
            self.assertIn("%s: the window at 340 555, 120x28 stands outside its parent at 250 470, 300x100: a click on "
                          "the part outside does nothing" % shot, found)

    # The toolkit's own tree: the root of no size, its layers over the screen, a panel and what lies in it.
    TREE = ["window 0 parent - box 0 0 0 0 flags 0 name root",
            "window 1 parent 0 box 0 0 800 600 flags 0 name UI",
            "window 2 parent 1 box 250 470 550 570 flags 0 name panel"]

    def test_every_window_of_the_tree_inside_its_parent(self):
        for name, lines, expected in [
                ("inside, a text of no size at its parent's corner",
                 ["window 3 parent 2 box 340 532 460 560 flags 80 name start",
                  "window 4 parent 3 box 460 560 460 560 flags 0 name -"], None),
                ("a focus frame taking no clicks round its field", ["window 3 parent 2 box 249 469 551 571 flags 200 "
                                                                    "name -"], None),
                ("a box beside its line, its child", ["window 3 parent 2 box 554 470 646 494 flags 0 name count%20box"],
                 "the toolkit's window count box at 554 470, 92x24 stands outside its parent panel at 250 470, "
                 "300x100"),
                ("a label a pixel below its button", ["window 3 parent 2 box 340 532 460 560 flags 80 name -",
                                                      "window 4 parent 3 box 380 561 380 561 flags 0 name -"],
                 "the toolkit's window #4 at 380 561, 0x0 stands outside its parent #3 at 340 532, 120x28"),
                ("no window under the layers", None, "the record of the toolkit's windows lists no window under its "
                                                     "layers"),
                ("cut short", [], "is cut short"),
                ("a parent listed after its child", ["window 3 parent 9 box 0 0 1 1 flags 0 name -"],
                 "window 3's parent 9 is not listed before it")]:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                shot = os.path.join(folder, "03_chat.jpg")
                with open(os.path.splitext(shot)[0] + ".windows", "w") as f:
                    tree = self.TREE[:2] if lines is None else self.TREE + lines
                    f.write("\n".join(["VESK windows 1", "size 800 600"] + tree + (["end"] if lines != [] else [])))
                found = windows_check.shots_problems([shot], PICTURES)
                tree_found = [problem for problem in found if "toolkit's window" in problem or "#" in problem]
                if expected is None:
                    self.assertEqual(tree_found, [])
                else:
                    self.assertIn(expected, " ".join(found))
                    self.assertTrue(all(problem.startswith(shot + ": ") for problem in found))
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "03_chat.jpg")
            self.assertIn("%s: no record of the toolkit's windows beside it" % shot,
                          " ".join(windows_check.shots_problems([shot], PICTURES)))


FIGURE_BOX = (30, 2, 66, 62)


def select(figure="standing", listed=True):
    """The select: the background, and a figure in front of it, standing (a body 16 wide, 56 tall, checked cloth),
    lying (48 wide, 16 tall), flat (one colour) or not drawn."""
    body = (40, 4, 56, 60) if figure != "lying" else (24, 40, 72, 56)

    def on_body(x, y):
        return figure != "none" and inside(body, x, y)

    def colour_at(x, y):
        if on_body(x, y):
            return (150, 90, 60) if figure == "flat" or (x // 2 + y // 2) % 2 else (60, 40, 110)
        return (20, 24, 70)
    things = records.things(("character", "1 other", FIGURE_BOX, 0.5)) if listed else []
    return picture(colour_at), passes(lambda x, y: "characters" if on_body(x, y) else "interface"), things


class FigureTest(unittest.TestCase):
    def test_the_character_on_the_select(self):
        for name, shot, expected in [
                ("standing, textured", select(), None),
                ("not listed", select(listed=False), "no character stands on the character select"),
                ("not drawn", select(figure="none"), "the character on the select is not drawn"),
                ("lying", select(figure="lying"), "the character on the select does not stand"),
                ("one flat colour", select(figure="flat"), "the character on the select is drawn without texture")]:
            with self.subTest(name):
                found = select_check.figure_problems(*shot)
                self.assertEqual(found, []) if expected is None else self.assertIn(expected, " ".join(found))


if __name__ == "__main__":
    unittest.main()
