#!/usr/bin/env python3
"""What faults.py counts as a fault caught: a check's judgement of a screenshot's picture, not a problem with its
files; and that program_faults.py's breakages still match the code they break. Run by CTest (faults_table); exits 1
when a case goes the wrong way."""
import os
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
import program_faults  # noqa: E402

SHOT = "build/faults/03/tour/client/screenshot/01_walk.jpg"
# (a problem a check named, whether it catches the fault)
CASES = [
    (SHOT + ": the tree at 300,400 is not drawn: its pass drew 0 of the 400 pixels looked at", True),
    (SHOT + ": the main character is drawn without texture, one flat colour", True),
    (SHOT + ": no record of what it holds in view beside it (the client writes one with VESK_SCREENSHOT_SCENE=1)",
     False),
    (SHOT + ": no record of the passes that drew it beside it (the client writes one with VESK_SCREENSHOT_PASSES=1)",
     False),
    (SHOT + ": the passes beside it are 640x480, the picture 800x600", False),
    (SHOT + ": None instead of a 800x600 JPEG", False),
    (SHOT + ": the screenshot, its passes or its scene cannot be read: a broken marker at 2", False),
    (SHOT + ": its scene record (01_walk.scene) is cut short: no \"end\" line after its 2 lines", False),
    (SHOT + ": its text record (01_walk.text) lists no name of the main character (7)", False),
    (SHOT + ": the picture is no readable JPEG: no baseline frame header", False),
    (SHOT.replace("01_walk", "01_walk_failed") + ": no reference of the world's colour for this shot "
     "(colour_reference.txt lacks tour/01_walk_failed: colour_reference.py writes it)", False),
    (SHOT + ": the check colour_check.shot_problems raised TypeError: '<' not supported (colour_check.py:285)",
     False),
    ("syserr.txt: 1216 09:12:01300 :: CMapOutdoor::Load failed", False),
    ("step party did not pass: no outcome within 1200 frames (stage 0)", False),
]


class CatchTest(unittest.TestCase):
    def test_cases(self):
        for problem, caught in CASES:
            with self.subTest(problem):
                line = faults.catch_line([("the tour check", problem)])
                self.assertEqual(line is not None, caught, line)
        # A catch among problems that are none names the shot it was made on.
        line = faults.catch_line([("the tour check", CASES[2][0]), ("the walk check", CASES[0][0])])
        self.assertTrue(line.startswith("caught by the walk check on 01_walk: "), line)
        # The other checks' shots are named after the first's.
        step = CASES[1][0].replace("01_walk.jpg", "12_skill.jpg")
        line = faults.catch_line([("the walk check", CASES[0][0]), ("the tour check", step)])
        self.assertTrue(line.startswith("caught by the walk check on 01_walk; by the tour check on 12_skill: "), line)


class DataEditTest(unittest.TestCase):
    def test_a_text_file_of_the_data_edited_in_the_clients_copy_only(self):
        self.assertEqual(faults.parse("edit m/*.tsenv Color 0.7 0.8 => Color 0.9 0.4 set SHADOW_LEVEL 0"),
                         [("edit", "m/*.tsenv", ("Color 0.7 0.8", "Color 0.9 0.4")), ("set", "SHADOW_LEVEL", "0")])
        with tempfile.TemporaryDirectory() as folder:
            stage = Path(folder, "stage")
            Path(stage, "m", "m").mkdir(parents=True)
            Path(stage, "m", "m", "m.tsenv").write_text("Fog\r\nColor 0.7 0.8\r\n")
            [(pack, path)] = faults.find_files(stage, "m/*.tsenv")
            self.assertEqual((pack, faults.edited(path, "0.7 0.8", "0.9 0.4")), ("m", b"Fog\r\nColor 0.9 0.4\r\n"))
            with self.assertRaisesRegex(faults.FaultError, "found 0 times"):
                faults.edited(path, "0.1", "0.2")
            with self.assertRaisesRegex(faults.FaultError, "no file of the data"):
                faults.find_files(stage, "m/*.txt")


class BreakageTableTest(unittest.TestCase):
    def test_every_replacement_is_found_once_in_the_tree(self):
        program_faults.check_table(program_faults.ROOT)

    def test_a_text_found_twice_or_not_at_all_stops_the_table(self):
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "a.cpp").write_text("x = 1;\nx = 1;\ny = 2;\n")
            for old, found in (("x = 1;", 2), ("z = 3;", 0)):
                with self.subTest(old), mock.patch.object(program_faults, "TABLE", [("b", "a.cpp", [(old, "w;")])]):
                    with self.assertRaisesRegex(program_faults.TableError, "found %d times in a.cpp" % found):
                        program_faults.check_table(Path(folder))
            with mock.patch.object(program_faults, "TABLE", [("b", "a.cpp", [("y = 2;", "y = 3;")])]):
                program_faults.check_table(Path(folder))
            # The settings a breakage's runs are made with are read as faults.py's words before anything is built.
            for settings, good in (("set SOFTWARE_TILING 1", True), ("set SOFTWARE_TILING", False)):
                table = [("b", "a.cpp", [("y = 2;", "y = 3;")], settings)]
                with self.subTest(settings), mock.patch.object(program_faults, "TABLE", table):
                    if good:
                        program_faults.check_table(Path(folder))
                    else:
                        with self.assertRaisesRegex(program_faults.TableError, "its settings"):
                            program_faults.check_table(Path(folder))


if __name__ == "__main__":
    unittest.main()
