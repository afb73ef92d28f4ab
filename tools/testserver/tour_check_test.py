#!/usr/bin/env python3
"""The tour's checks of the walk's screenshots on small pictures made here, block by block: what passes and what
fails. Run by CTest (tour_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jpeg_blocks  # noqa: E402
import screen_passes  # noqa: E402
import tour_check  # noqa: E402

COLUMNS, ROWS = 50, 40
SKY = (110, 150, 220)
CLOUD = (254, 250, 250)
SHADOW = (25, 35, 20)
BODY = (150, 90, 60)
BAR = (70, 50, 40)
HOUSE = (180, 150, 120)
# The main character stands with its feet in block (25, 29), its head 15 rows above.
MAIN_FEET = (25, 29)


def ground(bx, by):
    # Grass with a little texture, as the blocks of a screenshot vary.
    return (70 + (bx * 7 + by * 13) % 20, 110 + (bx * 5 + by * 3) % 16, 50)


def character(vid, main, feet, height=15):
    """A layout line's entry with the feet's and head's pixels at the middle of their blocks."""
    fx, fy = feet
    return vid, (main, (fx * 8 + 4, fy * 8 + 4), (fx * 8 + 4, (fy - height) * 8 + 4), (fx * 8 + 4, 0), False)


def scene(sky_rows=10, shadows=(), others=(), white=(), white_by="terrain", colour=None, clouds=(), bar_rows=0,
          sky=SKY, flat=(), flat_by="trees", house=(), sky_clouds=((30, 45, 1, 3),)):
    """The picture, its layout and the passes that drew it: sky over grass, the main character and its neighbours
    (their feet's blocks) each with its body, shadows on the ground as (first column, last column, first row, last row),
    pure white blocks drawn by the pass white_by, clouds (beside the sky's own), a house's blocks, and a bar of the interface across the top
    rows. With flat
    blocks (drawn by the pass flat_by, an even grey) every block's pixels are given, the others textured."""
    layout = dict([character(1, True, MAIN_FEET)] + [character(2 + i, False, feet) for i, feet in enumerate(others)])
    boxes, _ = tour_check.character_boxes(layout)
    colours, kinds = {}, {}
    for by in range(ROWS):
        for bx in range(COLUMNS):
            block, kind = (sky, "sky") if by < sky_rows else (ground(bx, by), "terrain")
            if any(c0 <= bx <= c1 and r0 <= by <= r1 for c0, c1, r0, r1 in shadows):
                block = SHADOW
            if any(tour_check.inside(box, bx, by) for box in boxes.values()):
                block, kind = BODY, "characters"
            if any(c0 <= bx <= c1 and r0 <= by <= r1 for c0, c1, r0, r1 in tuple(clouds) + tuple(sky_clouds)):
                block, kind = CLOUD, "sky"
            if (bx, by) in white:
                block, kind = (255, 255, 255), white_by
            if (bx, by) in house:
                block, kind = HOUSE, "objects"
            if (bx, by) in flat:
                block, kind = (126, 126, 126), flat_by
            if by < bar_rows:
                block, kind = BAR, "interface"
            colours[(bx, by)] = colour or block
            kinds[(bx, by)] = kind
    lumas = {}
    if flat:
        lumas = {block: [126.0] * 64 if block in flat else
                 [sum(colours[block]) / 3 + (x * 7 + y * 13) % 24 - 12 for y in range(8) for x in range(8)]
                 for block in colours}
    picture = jpeg_blocks.Picture(COLUMNS * 8, ROWS * 8, colours, lumas)
    return picture, layout, screen_passes.blocks(COLUMNS * 8, ROWS * 8, kinds)


def area(columns, rows):
    return {(bx, by) for bx in columns for by in rows}


AT_FEET = (23, 27, 29, 30)
# The main character's blocks: its box (columns 22 to 28 from its head's row 14 to the row above its feet).
MAIN_BODY = area(range(22, 29), range(14, 29))
# (case, picture, layout and passes, a text of the problem found or None for a pass)
CASES = [
    ("the shadow at the feet", scene(shadows=[AT_FEET]), None),
    # Long shadows falling towards the camera: the main character's and, beside it, the neighbour's.
    ("the shadow at the feet with a neighbour 5 blocks away",
     scene(shadows=[(22, 26, 29, 36), (27, 31, 29, 36)], others=[(30, 29)]), None),
    ("the shadow at the feet with a neighbour 2 blocks away", scene(shadows=[AT_FEET], others=[(27, 29)]), None),
    ("a cloud in the sky", scene(shadows=[AT_FEET], clouds=[(2, 4, 1, 2)]), None),
    ("a cloud behind the main character's head",
     scene(sky_rows=17, shadows=[AT_FEET], clouds=[(20, 28, 13, 15)]), None),
    # The sky does not reach the top row: what the sky's pass drew is the sky wherever it lies.
    ("a bar across the top, a cloud behind the main character's head",
     scene(sky_rows=17, bar_rows=2, shadows=[AT_FEET], clouds=[(20, 28, 12, 16)]), None),
    ("feet hidden behind another character", scene(others=[(25, 31)]), None),
    # The low sun's shadow along the row above the feet: beside the legs, the part under them hidden by the body.
    ("a long shadow to the side of the feet", scene(shadows=[(22, 33, 28, 28)]), None),
    ("the shadow 10 blocks away", scene(shadows=[(34, 38, 29, 30)]), "lies off its feet"),
    ("no shadow", scene(), "no shadow round"),
    ("a black frame", scene(colour=(0, 0, 0)), "no lit ground"),
    ("a block pure white on the ground", scene(shadows=[AT_FEET], white={(10, 35)}), "pure white"),
    ("a figure drawn pure white", scene(shadows=[AT_FEET], others=[(36, 32)], white=area(range(35, 38), range(17, 32)),
                                       white_by="characters"), "pure white"),
    ("a pure white canopy reaching above the feet",
     scene(shadows=[AT_FEET], white=area(range(10, 21), range(20, 32)), white_by="trees"), "pure white"),
    ("the main character drawn pure white, an arm beside its box",
     scene(shadows=[AT_FEET], white=MAIN_BODY | {(21, by) for by in range(17, 22)}, white_by="characters"),
     "pure white"),
    ("a black frame, a neighbour standing on the feet", scene(others=[(25, 31)], colour=(0, 0, 0)), "no lit ground"),
    # Untextured white against the sky, which a check guessing the sky from its colours took for clouds: a tree crown
    # rising above the horizon, the main character with the sky behind its head, and every block of the ground and
    # the figures under a blue sky with the shadow at the feet.
    ("an untextured white tree crown standing against the sky",
     scene(sky_rows=16, shadows=[AT_FEET], white=area(range(6, 16), range(4, 22)), white_by="trees"), "pure white"),
    ("the main character drawn pure white, the sky behind its head",
     scene(sky_rows=20, shadows=[AT_FEET], white=MAIN_BODY, white_by="characters"), "pure white"),
    ("every block of the ground and the figures white under a blue sky, the shadow at the feet",
     scene(shadows=[AT_FEET], white=area(range(COLUMNS), range(10, ROWS)) - area(range(23, 28), range(29, 31))),
     "pure white"),
    ("a black sky", scene(shadows=[AT_FEET], sky=(0, 0, 0), sky_clouds=()), "the sky is not sky-coloured"),
    ("a sky without its clouds", scene(shadows=[AT_FEET], sky_clouds=()), "the sky shows no clouds"),
    ("no record of the passes", scene(shadows=[AT_FEET])[:2] + (None,), "no record of the passes"),
    # Pictures painted one colour, lit grey: flat wherever the camera sees them. A trunk without its bark among
    # textured leaves, trees without texture at all, a wall flat near by (which may be).
    ("a trunk drawn without its bark", scene(shadows=[AT_FEET], flat=area(range(40, 43), range(8, 20))),
     "a patch of 36 blocks without texture"),
    ("trees drawn without texture", scene(shadows=[AT_FEET], flat=area(range(2, 12), range(4, 16))),
     "the trees drew no texture"),
    ("a flat wall of a house near by", scene(shadows=[AT_FEET], house=area(range(2, 20), range(6, 22)),
                                             flat=area(range(2, 12), range(12, 22)), flat_by="objects"), None),
    ("a few flat blocks of the ground", scene(shadows=[AT_FEET], flat=area(range(2, 5), range(30, 33)),
                                              flat_by="terrain"), None),
]


class WalkFrameTest(unittest.TestCase):
    def test_cases(self):
        for name, (picture, layout, passes), expected in CASES:
            with self.subTest(name):
                found = tour_check.walk_frame_problems(picture, layout, passes)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)


if __name__ == "__main__":
    unittest.main()
