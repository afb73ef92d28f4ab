#!/usr/bin/env python3
"""The tour's test of a clear view of the main character for its stride shots (the demo's clearview.py), on layout
lines taken from tours: the store's keeper beside the main character, sweeping before it, and gone past. Run by CTest
(clearview_table); exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "data", "demo", "packs", "root"))
import clearview  # noqa: E402

MAIN = "1001 main feet 401 369 head 401 254 name 401 242 chat 0\n"
DOG = "2001 other feet 678 415 head 683 289 name 680 362 chat 0\n"
WANDERER = "2003 other feet 127 393 head 122 266 name 121 254 chat 0\n"


def keeper(x):
    """The store's keeper's line, its feet at x (it stands nearer the camera, below the main character's feet)."""
    return "2002 other feet %d 500 head %d 321 name %d 303 chat 0\n" % (x, x - 2, x - 2)


class MainClear(unittest.TestCase):
    def test_figures(self):
        # (what, layout, clear): on a tour the keeper with its feet at 327 was drawn 288-371, 14 pixels left of the main
        # character's 385-430: too near to call clear, a frame later it may be over it.
        for what, layout, clear in [
            ("the keeper well to the left", [MAIN, DOG, keeper(181), WANDERER], True),
            ("the keeper beside it", [MAIN, DOG, keeper(300), WANDERER], True),
            ("the keeper's edge at its side", [MAIN, DOG, keeper(327), WANDERER], False),
            ("the keeper before it", [MAIN, DOG, keeper(401), WANDERER], False),
            ("the keeper's edge on its other side", [MAIN, DOG, keeper(470), WANDERER], False),
            ("the keeper gone past", [MAIN, DOG, keeper(520), WANDERER], True),
            ("the main character alone", [MAIN], True),
            ("no main character found yet", [DOG, keeper(181)], False),
            ("an empty layout", [], False),
            ("a line cut short", [MAIN, "2002 other feet 401 500 head\n"], True),
        ]:
            with self.subTest(what):
                self.assertEqual(clearview.main_clear(layout), clear)

    def test_figure_above_or_below(self):
        # A figure far up the screen (behind, small) or low (near the camera, below the main character's feet) at the
        # same place across leaves it clear.
        far = "2004 other feet 405 200 head 405 150 name 405 140 chat 0\n"
        near = "2005 other feet 405 590 head 405 420 name 405 410 chat 0\n"
        self.assertTrue(clearview.main_clear([MAIN, far]))
        self.assertTrue(clearview.main_clear([MAIN, near]))


if __name__ == "__main__":
    unittest.main()
