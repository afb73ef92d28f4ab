#!/usr/bin/env python3
"""The tour's checks of the walk's screenshots on small pictures made here, block by block: what passes and what
fails. Run by CTest (tour_check_table); exits 1 when a case goes the wrong way."""
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jpeg_blocks  # noqa: E402
import scene_check  # noqa: E402
import figures_check  # noqa: E402
import tour_check  # noqa: E402
import world_check  # noqa: E402
import digits_check  # noqa: E402
import minimap_check  # noqa: E402
import records  # noqa: E402
import names_check  # noqa: E402
import tally  # noqa: E402
import text_check  # noqa: E402
import environment_test  # noqa: E402


def setUpModule():
    # The frames below are judged against the demo map's environment file (its sky, its sun) as the map maker writes it.
    patch = mock.patch("environment.demo", return_value=environment_test.DEMO)
    patch.start()
    unittest.addModuleCleanup(patch.stop)

COLUMNS, ROWS = 50, 40
SKY = (110, 150, 220)
CLOUD = (254, 250, 250)
SHADOW = (25, 35, 20)
BODY = (150, 90, 60)
BAR = (70, 50, 40)
HOUSE = (180, 150, 120)
TREE = (40, 90, 30)
# The main character stands with its feet in block (25, 29), its head 15 rows above.
MAIN_FEET = (25, 29)


def ground(bx, by):
    # Grass with a little texture, as the blocks of a screenshot vary.
    return (70 + (bx * 7 + by * 13) % 20, 110 + (bx * 5 + by * 3) % 16, 50)


def character(vid, main, feet, height=15):
    """A layout's character line with the feet's and head's pixels at the middle of their blocks."""
    fx, fy = feet
    return [vid, "main" if main else "other", "feet", fx * 8 + 4, fy * 8 + 4, "head", fx * 8 + 4,
            (fy - height) * 8 + 4, "name", fx * 8 + 4, 0, "chat", 0]


def scene(sky_rows=10, shadows=(), others=(), white=(), white_by="terrain", colour=None, clouds=(), bar_rows=0,
          sky=SKY, flat=(), flat_by="trees", house=(), sky_clouds=((30, 45, 1, 3),), flat_colour=(126, 126, 126),
          drawn=None, listed=(), hidden=(), textured=False, leaves=None, paint=None, hues=None):
    """The picture, its layout, the passes that drew it and what the client listed in view: sky over grass, the main
    character and its neighbours (their feet's blocks) each with its body, shadows on the ground as (first column,
    last column, first row, last row), pure white blocks drawn by the pass white_by, clouds (beside the sky's own), a
    house's blocks, and a bar of the interface across the top rows. With flat blocks (drawn by the pass flat_by, an
    even colour) or textured every block's pixels are given, the others textured. The scene lists the sky and the
    characters (nearer the lower their feet; those of hidden left undrawn, the grass behind them) and the things of
    listed as (kind, name, blocks, depth), drawn by their pass where drawn gives the blocks (all of them by default);
    in the trees' blocks only the pixels leaves(x, y) picks when given, what lies behind showing through the rest.
    paint gives blocks' pixels as {block: luma(x, y)} (the others textured), hues the picture's colour as
    (cb, cr)(x, y) less 128."""
    layout = {"character": [character(1, True, MAIN_FEET)] + [character(2 + i, False, feet)
                                                               for i, feet in enumerate(others)]}
    figures = records.characters(layout)
    boxes, _ = world_check.character_boxes(layout)
    things = [("sky", "sky", (0, 0, COLUMNS * 8, sky_rows * 8), 1.0)] + [
        ("character", "%d %s" % (vid, "main" if figures[vid].main else "other"),
         (box[0] * 8, box[1] * 8, box[2] * 8 + 8, box[3] * 8 + 8), 1 - figures[vid].feet[1] / 800.0)
        for vid, box in sorted(boxes.items())]
    things += [(kind, name, (min(b[0] for b in blocks) * 8, min(b[1] for b in blocks) * 8,
                             max(b[0] for b in blocks) * 8 + 8, max(b[1] for b in blocks) * 8 + 8), depth)
               for kind, name, blocks, depth in listed]
    own = {block: records.PASS[kind] for kind, _, blocks, _ in listed
           for block in (blocks if drawn is None else set(blocks) & set(drawn))}
    colours, kinds = {}, {}
    for by in range(ROWS):
        for bx in range(COLUMNS):
            block, kind = (sky, "sky") if by < sky_rows else (ground(bx, by), "terrain")
            if any(c0 <= bx <= c1 and r0 <= by <= r1 for c0, c1, r0, r1 in shadows):
                block = SHADOW
            if any(world_check.inside(box, bx, by) for vid, box in boxes.items() if vid not in hidden):
                block, kind = BODY, "characters"
            if (bx, by) in own:
                block, kind = TREE if own[(bx, by)] == "trees" else HOUSE, own[(bx, by)]
            if any(c0 <= bx <= c1 and r0 <= by <= r1 for c0, c1, r0, r1 in tuple(clouds) + tuple(sky_clouds)):
                block, kind = CLOUD, "sky"
            if (bx, by) in white:
                block, kind = (255, 255, 255), white_by
            if (bx, by) in house:
                block, kind = HOUSE, "objects"
            if (bx, by) in flat:
                block, kind = flat_colour, flat_by
            if by < bar_rows:
                block, kind = BAR, "interface"
            colours[(bx, by)] = colour or block
            kinds[(bx, by)] = kind
    lumas = {}
    if flat or textured or paint:
        lumas = {block: [sum(colours[block]) / 3] * 64 if block in flat else
                 [sum(colours[block]) / 3 + (x * 7 + y * 13) % 24 - 12 for y in range(8) for x in range(8)]
                 for block in colours}
        for (bx, by), luma in (paint or {}).items():
            lumas[(bx, by)] = [luma(bx * 8 + x, by * 8 + y) for y in range(8) for x in range(8)]
    chroma = None
    if hues:
        chroma = [((1, 1), {(bx, by): [128 + hues(bx * 8 + x, by * 8 + y)[plane] for y in range(8) for x in range(8)]
                            for bx, by in colours}) for plane in (0, 1)]
    picture = jpeg_blocks.Picture(COLUMNS * 8, ROWS * 8, colours, lumas, chroma)
    passes = records.blocks(COLUMNS * 8, ROWS * 8, kinds)
    if leaves:
        passes = pixel_passes(passes, lambda x, y: passes.at(x, y) if passes.at(x, y) != "trees" or leaves(x, y) else
                              "sky" if y < sky_rows * 8 else "terrain")
    return picture, layout, passes, records.things(*things)


def pixel_passes(passes, at):
    """Passes of the same size naming at(x, y) the pass of each pixel."""
    names = {}
    tags = bytes(names.setdefault(at(x, y), len(names)) for y in range(passes.height) for x in range(passes.width))
    return records.Passes(passes.width, passes.height, {tag: name for name, tag in names.items()}, tags)


def area(columns, rows):
    return {(bx, by) for bx in columns for by in rows}


AT_FEET = (23, 27, 29, 30)


def sliver(columns, rows):
    """The blocks' pixels of a thin shadow over the textured grass, its pixels in the columns and rows given."""
    def luma(x, y):
        return 30.0 if x in columns and y in rows else 80.0 + (x * 7 + y * 13) % 24 - 12
    return {block: luma for block in {(x // 8, y // 8) for x in columns for y in rows}}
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
    ("the clouds drawn over the sky, not blended: its upper rows black",
     scene(shadows=[AT_FEET], flat=area(range(COLUMNS), range(3)), flat_by="sky", flat_colour=(4, 4, 6)),
     "clouds drawn over it, not blended"),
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
    # A shadow too thin to darken a block, told by the ground's pixels: beside the legs, or too small or too far.
    ("a sliver of shadow beside the legs", scene(textured=True, paint=sliver(range(232, 235), range(226, 234))), None),
    ("a speck darker than the ground beside the legs",
     scene(textured=True, paint=sliver(range(232, 234), range(228, 230))), "no shadow round"),
    ("a sliver of shadow 10 blocks away",
     scene(textured=True, paint=sliver(range(312, 315), range(226, 234))), "no shadow round"),
    ("no shadow, the ground's pixels given", scene(textured=True), "no shadow round"),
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
    ("the ground not drawn, the sky behind the feet",
     scene(sky_rows=ROWS, shadows=[AT_FEET]), "no ground round the main character's feet (204 236)"),
    ("a black sky", scene(shadows=[AT_FEET], sky=(0, 0, 0), sky_clouds=()), "the sky is not sky-coloured"),
    ("a sky without its clouds", scene(shadows=[AT_FEET], sky_clouds=()), "the sky shows no clouds"),
    ("no record of the passes", scene(shadows=[AT_FEET])[:2] + (None,) + scene(shadows=[AT_FEET])[3:],
     "no record of the passes"),
    ("no record of what it holds in view", scene(shadows=[AT_FEET])[:3] + (None,), "no record of what it holds"),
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


# A crown of leaves drawn as whole squares: every other block of a ring round its middle left open. A crown cut out:
# leaves' edges, gaps and tips a pixel or two wide all over it. A house; the water's patch.
CROWN = area(range(4, 12), range(6, 16)) - {(bx, by) for bx in range(5, 11) for by in range(7, 15) if (bx + by) % 2}
CROWN_BLOCKS = area(range(4, 12), range(6, 16))


def cut_out(x, y):
    return (x * x * 7 + y * 13 + x * y) % 11 >= 4
HOUSE_BLOCKS = area(range(36, 46), range(14, 24))
WATER_BLOCKS = area(range(2, 16), range(30, 38))
# Each thing the client lists in view and nothing drew: named, whatever lies behind it.
CASES += [
    ("the main character not drawn, the grass behind its box", scene(shadows=[AT_FEET], hidden={1}),
     "the main character is not drawn"),
    ("a neighbour not drawn", scene(shadows=[AT_FEET], others=[(36, 32)], hidden={2}), "character 2 is not drawn"),
    # The main character stands behind it: what the characters' pass drew in its box is the main character's.
    ("a neighbour in front of the main character not drawn", scene(shadows=[AT_FEET], others=[(26, 34)], hidden={2}),
     "character 2 is not drawn"),
    ("a neighbour in front of the main character", scene(shadows=[AT_FEET], others=[(26, 34)]), None),
    ("a tree in view drawn with its leaves cut out",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS, 0.6)], leaves=cut_out), None),
    ("a tree in view drawn with its leaves as whole squares",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS, 0.6)], drawn=CROWN),
     "the tree at 300,400 shows no cut-out leaves"),
    ("a tree in view drawn as its trunk alone",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS, 0.6)], drawn=area(range(7, 9), range(6, 16))),
     "the tree at 300,400 shows no cut-out leaves"),
    # Drawn without the depth test before the ground: the ground covers the trees wherever it lies behind them.
    ("trees the ground was drawn over",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", area(range(2, 20), range(4, 16)), 0.6)],
           drawn=area(range(2, 20), range(4, 10)), leaves=cut_out), "the trees stand on no ground"),
    # A figure nearer than the tree, standing in front of its crown: the figure's straight sides are no leaves' edges.
    ("a tree cut out behind the main character",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", area(range(18, 32), range(8, 20)), 0.8)],
           drawn=area(range(18, 32), range(8, 20)) - MAIN_BODY, leaves=cut_out), None),
    ("a tree in view not drawn", scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS, 0.6)], drawn=()),
     "the tree at 300,400 is not drawn"),
    ("the house in view not drawn", scene(shadows=[AT_FEET], listed=[("object", "house.prb", HOUSE_BLOCKS, 0.7)],
                                          drawn=()), "the object house.prb is not drawn"),
    ("the house drawn", scene(shadows=[AT_FEET], listed=[("object", "house.prb", HOUSE_BLOCKS, 0.7)]), None),
    ("the water in view not drawn", scene(shadows=[AT_FEET], listed=[("water", "12", WATER_BLOCKS, 0.4)], drawn=()),
     "the water is not drawn"),
    ("the water drawn", scene(shadows=[AT_FEET], listed=[("water", "12", WATER_BLOCKS, 0.4)]), None),
    ("the minimap's disc masked out, the world behind it",
     scene(shadows=[AT_FEET], listed=[("minimap", "minimap", area(range(33, 49), range(1, 17)), 0.0)], drawn=()),
     "the minimap is not drawn"),
    # The tree stands nearer than the main character and hides most of it: the figure is judged through its gaps.
    ("the main character behind a nearer tree",
     scene(shadows=[AT_FEET], listed=[("tree", "500,500", area(range(20, 31), range(12, 30)), 0.3)],
           drawn={(bx, by) for bx in range(20, 31) for by in range(12, 30) if (bx + 2 * by) % 3}, leaves=cut_out),
     None),
    # The house (its box's nearest corner listed farther than the tree's) and the minimap hide the tree's crown: its
    # box's corners beside the crown show the sky and the ground, and nothing of it.
    ("a tree the house and the minimap hide",
     scene(shadows=[AT_FEET], listed=[("tree", "7400,7600", area(range(34, 46), range(2, 16)), 0.5),
                                      ("object", "house.prb", area(range(36, 50), range(4, 22)), 0.6),
                                      ("minimap", "minimap", area(range(41, 50), range(0, 9)), 0.0)],
           drawn=area(range(36, 50), range(4, 22)) | area(range(41, 50), range(0, 9))), None),
    # A sliver of the lake at the screen's edge, its box's rest the bank before it.
    ("a sliver of the lake at the screen's edge",
     scene(shadows=[AT_FEET], listed=[("water", "12", area(range(46, 50), range(14, 22)), 0.4)],
           drawn={(49, 14)}), None),
    ("a figure too far away to judge, not drawn",
     scene(shadows=[AT_FEET], listed=[("character", "9 other", area(range(40, 41), range(12, 14)), 0.9)], drawn=()),
     None),
    ("the sky painted flat white",
     scene(shadows=[AT_FEET], flat=area(range(COLUMNS), range(10)), flat_by="sky", flat_colour=(252, 252, 252)),
     "the sky is a flat sheet"),
    ("the main character painted flat red",
     scene(shadows=[AT_FEET], flat=MAIN_BODY, flat_by="characters", flat_colour=(200, 30, 30)),
     "the main character is drawn without texture"),
    ("the sky with its gradient, every pixel given", scene(shadows=[AT_FEET], textured=True), None),
    # A glow adds light over the main character: it writes no pass, the figure's keep theirs.
    ("a white glow over the main character, listed as an effect",
     scene(shadows=[AT_FEET], white={(25, 20), (26, 20)}, white_by="characters",
           listed=[("effect", "7", area(range(24, 28), range(19, 22)), 0.4)], drawn=()), None),
    ("a white glow over the main character, not listed",
     scene(shadows=[AT_FEET], white={(25, 20), (26, 20)}, white_by="characters"), "of the world pure white"),
    # A box however large is no light: what no effect lit in it is judged (a burst's box across the screen while its
    # sparks light a few spots).
    ("the ground white under an effect's box over the whole frame",
     scene(shadows=[AT_FEET], white=area(range(COLUMNS), range(10, ROWS)) - area(range(23, 28), range(29, 31)),
           listed=[("effect", "7", area(range(COLUMNS), range(ROWS)), 0.4)], drawn=()), "pure white"),
    ("no shadow under an effect's box over the whole frame",
     scene(listed=[("effect", "7", area(range(COLUMNS), range(ROWS)), 0.4)], drawn=()),
     "no shadow round the main character's feet"),
    ("the shadow at the feet under an effect's box over the whole frame",
     scene(shadows=[AT_FEET], listed=[("effect", "7", area(range(COLUMNS), range(ROWS)), 0.4)], drawn=()), None),
]



def with_effect_line(case, more):
    """The case's scene with an effect over the whole frame listed, its line giving the words after its depth."""
    picture, layout, passes, things = case
    things.append(records.Thing("effect", "7", (0, 0, picture.width, picture.height), 0.4, more.split()))
    return picture, layout, passes, things


# A bolt's ring (its mesh) and its light add light where their boxes on its line lie, not beyond them.
CASES += [
    ("a white glow over the main character inside the box of a mesh the effect's line lists",
     with_effect_line(scene(shadows=[AT_FEET], white={(25, 20), (26, 20)}, white_by="characters"),
                      "quads meshes 192 152 224 176"), None),
    ("a white glow over the main character inside the reach of a light the effect's line lists",
     with_effect_line(scene(shadows=[AT_FEET], white={(25, 20), (26, 20)}, white_by="characters"),
                      "quads lights 150 100 260 200"), None),
    ("a white glow over the main character beside the mesh and the light the effect's line lists",
     with_effect_line(scene(shadows=[AT_FEET], white={(25, 20), (26, 20)}, white_by="characters"),
                      "quads meshes 8 8 40 40 lights 16 16 48 48"), "of the world pure white"),
]

def seven_bars(digit, box):
    """The pixels of a digit's bars in the box (left, top, right, bottom), as the demo's digit pictures draw them."""
    left, top, right, bottom = box
    middle, thick = (top + bottom) // 2, 4
    bars = {"a": (left, top, right, top + thick), "g": (left, middle - thick // 2, right, middle + thick // 2),
            "d": (left, bottom - thick, right, bottom), "f": (left, top, left + 3, middle),
            "b": (right - 3, top, right, middle), "e": (left, middle, left + 3, bottom),
            "c": (right - 3, middle, right, bottom)}
    return {(x, y) for bar in digits_check.SEGMENTS[digit] for x0, y0, x1, y1 in [bars[bar]]
            for x in range(x0, x1) for y in range(y0, y1)}


def with_digits(case, number, at, shown=None):
    """The case's scene with a damage number's digits listed left to right from pixel at (each 24 x 40, its glyph in
    the middle), lit over the picture as shown says (the number's own digits by default; "" for none drawn)."""
    picture, layout, passes, things = case
    shown = str(number) if shown is None else shown
    for i, digit in enumerate(str(number)):
        box = (at[0] + 24 * i, at[1], at[0] + 24 * i + 24, at[1] + 40)
        things.append(records.Thing("digit", "7 %d %d" % (number, len(str(number)) - 1 - i), box, 0.45))
        if i < len(shown):
            for x, y in seven_bars(int(shown[i]), (box[0] + 5, box[1] + 5, box[2] - 5, box[3] - 5)):
                values = picture._luma[(x // 8, y // 8)]
                values[(y % 8) * 8 + x % 8] = min(255, values[(y % 8) * 8 + x % 8] + 120)
    return picture, layout, passes, things


# The damage digits over a character: each listed one lit over what lies behind it, and showing its own digit.
CASES += [
    ("a damage number's digits drawn", with_digits(scene(shadows=[AT_FEET], textured=True), 1234, (80, 130)), None),
    ("a damage number's digits drawn over the sky",
     with_digits(scene(shadows=[AT_FEET], textured=True), 5678, (40, 10)), None),
    # Over a bright sky (or the lit lake) the digits' light turns white 40 above the ground: read against the light
    # left above it.
    ("a damage number's digits drawn over a bright sky",
     with_digits(scene(shadows=[AT_FEET], paint={block: (lambda x, y: 212.0 + (x * 7 + y * 13) % 6)
                                                 for block in area(range(4, 18), range(0, 8))}), 1234, (40, 10)),
     None),
    # Over the lit shore the digits' bars turn white: theirs, judged as digits, not the ground's.
    ("a damage number's digits drawn white over bright ground",
     with_digits(scene(shadows=[AT_FEET], paint={block: (lambda x, y: 190.0 + (x * 7 + y * 13) % 12)
                                                 for block in area(range(10, 22), range(16, 22))}), 1234, (80, 130)),
     None),
    ("a damage number's digits listed and not drawn",
     with_digits(scene(shadows=[AT_FEET], textured=True), 1234, (80, 130), shown=""),
     "the damage digit 1 of 1234 over character 7 is not drawn"),
    ("the last digit of a damage number not drawn",
     with_digits(scene(shadows=[AT_FEET], textured=True), 1234, (80, 130), shown="123"),
     "the damage digit 4 of 1234 over character 7 is not drawn"),
    ("a damage number showing other digits",
     with_digits(scene(shadows=[AT_FEET], textured=True), 1234, (80, 130), shown="1284"),
     "the damage digit 3 of 1234 over character 7 shows a 8"),
]


def faces(x, y):
    """A figure's box lit unevenly: faces ten pixels wide, a lit one and a shaded one by turns, each shaded smoothly
    down the figure (no block even)."""
    return (74.0 if (x // 10) % 2 else 40.0) + 0.8 * (y - 112)


def skin_and_cloth(x, y):
    """The hue of a figure's skin above the row 160, of its blue cloth below, as the picture's colour planes give
    it: in proportion to the pixel's brightness (a lit colour keeps its hue)."""
    return (-0.25 * faces(x, y), 0.3 * faces(x, y)) if y < 160 else (0.5 * faces(x, y), -0.25 * faces(x, y))


def shaded(x, y):
    """One colour shaded smoothly: half a step of luma a pixel across, less down."""
    return 60.0 + 0.5 * x + 0.4 * y


def sparks(x, y):
    """The figure's faces lit unevenly, with bright specks an effect's particles add here and there."""
    return faces(x, y) + (150.0 if x % 13 == 0 and y % 17 == 0 else 0.0)


TRUNK = area(range(7, 9), range(16, 20))
CRATE = area(range(36, 40), range(20, 23))
# Things painted one colour, each judged on its own pixels: a figure of one colour however its faces are lit (no
# block of it flat), a tree's bark or a crate drawn black (too few blocks for a flat patch).
LOOKS = [
    ("the main character painted one colour, its faces lit unevenly",
     scene(shadows=[AT_FEET], paint={block: faces for block in MAIN_BODY}),
     "the main character is drawn without texture"),
    ("the main character's faces lit unevenly, its skin and cloth of two hues",
     scene(shadows=[AT_FEET], paint={block: faces for block in MAIN_BODY}, hues=skin_and_cloth), None),
    # An effect's sparks over the whole figure light a few of its pixels: the rest are judged.
    ("the main character painted one colour under an effect's sparks",
     scene(shadows=[AT_FEET], paint={block: sparks for block in MAIN_BODY},
           listed=[("effect", "3", area(range(21, 30), range(13, 30)), 0.4)], drawn=()),
     "the main character is drawn without texture"),
    ("the main character's skin and cloth under an effect's sparks",
     scene(shadows=[AT_FEET], paint={block: sparks for block in MAIN_BODY}, hues=skin_and_cloth,
           listed=[("effect", "3", area(range(21, 30), range(13, 30)), 0.4)], drawn=()), None),
    ("a tree's bark drawn black",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS | TRUNK, 0.6)], drawn=CROWN | TRUNK,
           paint={block: (lambda x, y: 0.0) for block in TRUNK}), "the tree at 300,400 is drawn black in part"),
    ("a tree's bark drawn white",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS | TRUNK, 0.6)], drawn=CROWN | TRUNK,
           paint={block: (lambda x, y: 200.0 + (x * 7 + y * 13) % 24) for block in TRUNK}),
     "the tree at 300,400 shows a pale bark"),
    ("a crate drawn black",
     scene(shadows=[AT_FEET], listed=[("object", "crate.prb", CRATE, 0.7)], paint={block: (lambda x, y: 2.0)
                                                                                  for block in CRATE}),
     "the object crate.prb is drawn black in part"),
    # Painted one colour and shaded smoothly across: no block of it flat, its pixels even with their neighbours.
    ("a crown painted one colour",
     scene(shadows=[AT_FEET], listed=[("tree", "300,400", CROWN_BLOCKS, 0.6)], drawn=CROWN,
           paint={block: shaded for block in CROWN}), "the tree at 300,400 is drawn flat in part"),
    ("the house painted one colour",
     scene(shadows=[AT_FEET], listed=[("object", "house.prb", HOUSE_BLOCKS, 0.7)],
           paint={block: shaded for block in HOUSE_BLOCKS}), "the object house.prb is drawn flat in part"),
    ("the water drawn dark", scene(shadows=[AT_FEET], listed=[("water", "12", WATER_BLOCKS, 0.4)],
                                   paint={block: (lambda x, y: 30.0 + (x * 7 + y * 13) % 24 / 2) for block in
                                          WATER_BLOCKS}), "the water is drawn dark"),
    ("the water drawn white", scene(shadows=[AT_FEET], listed=[("water", "12", WATER_BLOCKS, 0.4)],
                                    paint={block: (lambda x, y: 225.0 + (x * 7 + y * 13) % 24 / 2) for block in
                                           WATER_BLOCKS}), "the water is drawn pale"),
]
CASES += LOOKS


def frozen_stride_shots():
    """The three stride shots of a figure whose animation froze, as (shot, things, passes, picture): three frames
    drawn (the fixture keeps the figure's area alone, the same in each), a pixel of the interface elsewhere telling
    them apart."""
    shots = []
    for number in (1, 2, 3):
        picture, passes, things, _ = fixture("stride_frozen_%d.shot" % number)
        tags = bytearray(passes.frame())
        tags[number] = passes.tag("interface")
        passes = records.Passes(passes.width, passes.height, dict(passes._names), bytes(tags))
        shots.append(("01_stride%d.jpg" % number, things, passes, picture))
    return shots


class WalkFrameTest(unittest.TestCase):
    def test_cases(self):
        for name, (picture, layout, passes, things), expected in CASES:
            with self.subTest(name):
                found = world_check.frame_problems(picture, layout, passes, things)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(expected in problem for problem in found), found)


# The damage's digits, drawn adding yellow light as seven bars each, over sand and then over the lake, where the light
# they add turns white; the target's name below them.
SAND, LAKE, DIGIT_LIGHT = (225, 210, 165), (150, 190, 230), (255, 220, 0)
DIGIT_BARS = {"a": (0, 0, 10, 3), "b": (7, 0, 10, 10), "c": (7, 9, 10, 19), "d": (0, 16, 10, 19), "e": (0, 9, 3, 19),
              "f": (0, 0, 3, 10), "g": (0, 8, 10, 11)}


def damage_picture(number, drawn, bars=None, light=()):
    """A 240 x 192 picture with the digits of number whose places drawn holds at (150 + 16 place, 120), its luma and
    colour given pixel by pixel (the sand left of x 176, the lake right of it); bars given replace DIGIT_BARS', and
    the pixels of light are lit as a digit's."""
    lit = set(light)
    for place, digit in enumerate(str(number)):
        if place in drawn:
            for bar in digits_check.SEGMENTS[int(digit)]:
                x0, y0, x1, y1 = dict(DIGIT_BARS, **(bars or {}))[bar]
                lit |= {(150 + 16 * place + x, 120 + y) for x in range(x0, x1) for y in range(y0, y1)}
    return coloured_picture(240, 192, lambda x, y: tuple(min(255, c + (d if (x, y) in lit else 0)) for c, d in zip(
        SAND if x < 176 else LAKE, DIGIT_LIGHT)))


def coloured_picture(width, height, colour_at):
    """A picture whose pixels' colours colour_at(x, y) gives, its luma and colour planes given pixel by pixel."""
    colour = {(x, y): colour_at(x, y) for y in range(height) for x in range(width)}
    luma = {xy: 0.299 * r + 0.587 * g + 0.114 * b for xy, (r, g, b) in colour.items()}
    blocks = [(bx, by) for by in range(height // 8) for bx in range(width // 8)]
    pixels = {block: [(block[0] * 8 + i % 8, block[1] * 8 + i // 8) for i in range(64)] for block in blocks}
    means = {block: tuple(sum(colour[xy][c] for xy in pixels[block]) / 64 for c in range(3)) for block in blocks}
    planes = [((1, 1), {block: [(colour[xy][2] - luma[xy]) / 1.772 + 128 for xy in pixels[block]] for block in blocks}),
              ((1, 1), {block: [(colour[xy][0] - luma[xy]) / 1.402 + 128 for xy in pixels[block]] for block in blocks})]
    return jpeg_blocks.Picture(width, height, means, {block: [luma[xy] for xy in pixels[block]] for block in blocks},
                               planes)


class DamageDigitsTest(unittest.TestCase):
    def read(self, number, drawn, listed=False, name=(170, 146, 230, 158), shows=None, **picture):
        """The damage check of the picture; listed, the scene lists each digit's box as the client draws them; the
        target's name drawn in the box name (its letters and outline hide what lies under them); the digits of shows
        drawn where given, else those of number."""
        layout = {"character": [[7, 0, 0, 200, 190, 0, 200, 80, 0, 200, 70, 0, 0]], "damage": [[7, number]]}
        digits = "".join("digit 7 %d %d box %d 114 %d 142 depth 0\n" % (number, len(str(number)) - 1 - place,
                                                                       147 + 16 * place, 163 + 16 * place)
                         for place in range(len(str(number)))) if listed else ""
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "10_damage.jpg")
            with open(os.path.join(folder, "10_damage.scene"), "w") as f:
                f.write("VESK scene 1\nsize 240 192\nname 7 box %d %d %d %d depth 0\n" % name + digits)
            with mock.patch.object(jpeg_blocks, "load_area",
                                   return_value=damage_picture(shows or number, drawn, **picture)):
                return digits_check.damage_problems(shot, layout)

    def test_digits_over_sand_and_water(self):
        for listed in (False, True):
            with self.subTest(listed=listed):
                self.assertEqual(self.read(1234, range(4), listed), [])
                found = self.read(1234, (0, 1, 2), listed)
                self.assertTrue(found and "3 glyph(s)" in found[0], found)

    def test_digits_under_the_targets_name(self):
        # A late frame's "1234" still rising through the target's name: the name's letters hide the lower bars of
        # the "3", and what is left reads "0". The covered digit is not read, listed or not; an uncovered one read as
        # another digit still fails.
        label = (177, 134, 196, 160)
        for listed in (False, True):
            with self.subTest(listed=listed):
                self.assertEqual(self.read(1234, range(4), listed, name=label), [])
                found = self.read(1734, range(4), listed, name=label, shows=1234)
                self.assertTrue(found and "reads 1204" in found[0] and "1 under a text" in found[0], found)

    def test_digits_read_in_their_listed_boxes(self):
        # A "4" whose middle bar lights one row of its columns, and a spark's streak beside the digits: five glyphs
        # side by side, four in the boxes the scene lists.
        cases = {"a thin middle bar": {"bars": {"g": (0, 9, 10, 10)}},
                 "a spark beside": {"light": {(x, y) for x in (222, 223) for y in range(122, 136)}}}
        for case, picture in cases.items():
            with self.subTest(case):
                found = self.read(1234, range(4), **picture)
                self.assertTrue(found and "5 glyph(s)" in found[0], found)
                self.assertEqual(self.read(1234, range(4), listed=True, **picture), [])

    def test_a_one_of_any_width_read(self):
        # The "1"'s bar two pixels wide where it falls on whole pixels, three where it straddles them; a bar too short
        # for a glyph is none.
        for case, (width, height), expected in [("two pixels wide", (2, 30), 1), ("three wide", (3, 30), 1),
                                                 ("one wide", (1, 30), 1), ("a speck", (2, 5), None)]:
            with self.subTest(case):
                box = (100, 50, 100 + width - 1, 50 + height - 1)
                lit = lambda x, y: box[0] <= x <= box[2] and box[1] <= y <= box[3]
                self.assertEqual(digits_check.read_digit(lit, box), expected)


def standing_passes(tree):
    """Passes of a 400 x 320 picture: the sky above the row 120, the ground below, the trees where tree(x, y) says,
    and a house over the ground from the row 128 between the columns 100 and 300."""
    def at(x, y):
        if tree(x, y):
            return "trees"
        if 100 <= x < 300 and y >= 128:
            return "objects"
        return "sky" if y < 120 else "terrain"
    return pixel_passes(records.blocks(400, 320, {}), at)


class StandingTest(unittest.TestCase):
    def test_trees_on_the_ground_and_cut_off_by_it(self):
        crowns = lambda x, y: 40 <= x < 200 and 40 <= y < 100 and cut_out(x, y)
        # Their trunks over the ground a few rows only, the house before the rest: 16 edges beside the ground.
        trunk = lambda x, y: crowns(x, y) or 118 <= x < 122 and 100 <= y < 140
        self.assertEqual(scene_check.standing_problems(standing_passes(trunk), [TREE_THING]), [])
        # The ground drawn over them wherever it lies behind them: their crowns cut off along the horizon.
        cut = lambda x, y: 40 <= x < 200 and 60 <= y < 120 and cut_out(x, y)
        found = scene_check.standing_problems(standing_passes(cut), [TREE_THING])
        self.assertTrue(found and "stand on no ground" in found[0], found)


TREE_THING = records.Thing("tree", "300,400", (40, 40, 200, 140), 0.5)


# A party member's name at (100, 60) over a sky near the party's light blue: its glyphs in their dark outline.
PARTY_COLOUR, PALE_SKY, OUTLINE = (120, 220, 255), (140, 205, 245), (0, 0, 0)


def name_picture(glyph_colour):
    """A 200 x 96 picture of the pale sky with a name's glyphs (strokes 2 pixels wide side by side from x 70 to 130, y
    48 to 58) in the given colour, each in an outline a pixel wide."""
    def colour(x, y):
        if not (70 <= x < 130 and 47 <= y < 59):
            return PALE_SKY
        return glyph_colour if 48 <= y < 58 and (x - 70) % 4 in (1, 2) else OUTLINE
    return coloured_picture(200, 96, colour)


class NameColourTest(unittest.TestCase):
    def read(self, glyph_colour):
        layout = {"character": [[1001, 0, 0, 100, 200, 0, 100, 80, 0, 100, 60, 0, 0]],
                  "party": [[1001] + list(PARTY_COLOUR)]}
        with mock.patch.object(jpeg_blocks, "load_area", return_value=name_picture(glyph_colour)):
            return names_check.name_colour_problems("10_party.jpg", layout)

    def test_a_name_over_a_sky_of_its_colour(self):
        self.assertEqual(self.read(PARTY_COLOUR), [])
        found = self.read((255, 255, 255))
        self.assertTrue(found and "not drawn in the party colour" in found[0], found)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def fixture(name):
    """A kept screenshot's picture (its judged area), passes, scene, and its layout as the tour's check reads it."""
    import shot_fixture
    picture, passes, things, layout_text = shot_fixture.load(os.path.join(FIXTURES, name))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "shot.layout")
        with open(path, "w") as f:
            f.write(layout_text or "")
        return picture, passes, things, records.read_layout(path)


class KeptShotsTest(unittest.TestCase):
    """Screenshots of good runs the checks once failed, kept small (shot_fixture.py)."""

    def test_digits_over_the_trunk_and_the_bright_horizon(self):
        # "1234" over a dark trunk and the bright sky at the horizon: the box's darkest quarter is no ground for the
        # bright part, where the sky was read as the digits' light.
        picture, passes, things, _ = fixture("damage_horizon.shot")
        self.assertEqual(digits_check.digits_problems(picture, passes, things), [])

    def test_digits_beside_a_striped_figure(self):
        # The main character's bright stripes in the box of the "1", the figure listed farther than the digit.
        picture, passes, things, _ = fixture("damage_beside_a_figure.shot")
        self.assertEqual(digits_check.digits_problems(picture, passes, things), [])

    def test_the_dog_in_the_shade(self):
        # Side-on in the shade its fur's weave sinks into the picture's grain: 0.185 of its pixels varied.
        picture, passes, things, _ = fixture("dog_in_shade.shot")
        dog = next(thing for thing in things if thing.name.startswith("2001"))
        self.assertEqual(figures_check.figure_problems(dog, picture, passes, things, records.PASS.get), [])

    def test_the_walker_among_others(self):
        # Its box mostly inside its neighbours': beside the rival only its arm and a leg are left to judge (0.13 of
        # them varied), over the shopkeeper only its head (none of its clothes' hue).
        for name in ("walker_side_on_before_the_rival.shot", "walker_head_over_a_neighbour.shot"):
            with self.subTest(name):
                picture, passes, things, _ = fixture(name)
                main = next(thing for thing in things if thing.name.endswith(" main"))
                self.assertEqual(figures_check.figure_problems(main, picture, passes, things, records.PASS.get), [])
                self.assertEqual(figures_check.colour_problems(main, picture, passes, things, records.PASS.get,
                                                             figures_check.race_palettes()), [])

    def test_strides_near_a_step_apart(self):
        # The three shots of the stride two frames alone, their stances 0.019 apart.
        shots = []
        for number in (1, 2, 3):
            picture, passes, things, _ = fixture("stride_a_cycle_apart_%d.shot" % number)
            shots.append(("01_stride%d.jpg" % number, things, passes))
        self.assertEqual(figures_check.pose_problems(shots, records.PASS.get), [])

    def test_strides_of_a_figure_told_to_walk_standing_still(self):
        # Its animation frozen, the figure stops walking in its first pose: the leg's stride shots taken where it
        # stands, the key held, show one stance, as its record says the game has it walking. The same shots of a
        # figure the game keeps standing while it is told to walk show one stance too.
        shots = frozen_stride_shots()
        found = figures_check.pose_problems(shots, records.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)
        standing = [(shot, [records.Thing(t.kind, t.name, t.box, t.depth, [
            "0" if t.more[i - 1:i] == ("walking",) else word for i, word in enumerate(t.more)]) for t in things],
                     passes, picture) for shot, things, passes, picture in shots]
        self.assertIn("0", next(t for t in standing[0][1] if t.name.endswith(" main")).more)
        found = figures_check.pose_problems(standing, records.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)

    def test_the_stance_counted_where_three_shots_show_the_figure(self):
        # Judged on three frames that show the figure: counted in view and judged on each. A neighbour passing before
        # it in one of them leaves two stances alone, which tell nothing: not in view, and no judgement stood down.
        shots = frozen_stride_shots()
        tally.reset()
        figures_check.pose_problems(shots, records.PASS.get)
        self.assertIn("stance: judged on 3 of the 3 shots where it is in view", tally.lines()[
            sorted(tally.JUDGEMENTS).index("stance")])
        main = next(t for t in shots[1][1] if t.name.endswith(" main"))
        left, top, right, bottom = main.box
        before = records.Thing("character", "2002 other", (left - 20, (top + bottom) // 2 - 20, right + 20,
                                                           bottom + 60), main.depth / 2)
        shots[1] = (shots[1][0], shots[1][1] + [before], shots[1][2], shots[1][3])
        tally.reset()
        self.assertEqual(figures_check.pose_problems(shots, records.PASS.get), [])
        self.assertEqual(tally.problems(), [])
        # Before the body's middle in one shot, over a third of its box: two shots compared with it leave too little
        # of the figure, and the stance is in view only where the neighbours of every shot leave its box shown.
        shots = frozen_stride_shots()
        width = right - left
        before = records.Thing("character", "2002 other", (left + width * 3 // 10, top - 10,
                                                           left + width * 7 // 10, bottom + 10), main.depth / 2)
        shots[2] = (shots[2][0], shots[2][1] + [before], shots[2][2], shots[2][3])
        tally.reset()
        self.assertEqual(figures_check.pose_problems(shots, records.PASS.get), [])
        self.assertEqual(tally.problems(), [])

    def test_gliding_behind_a_figure(self):
        # One stance while the shopkeeper passes before the figure: compared where both shots could show it.
        shots = []
        for number in (1, 2, 3):
            picture, passes, things, _ = fixture("glide_behind_a_figure_%d.shot" % number)
            shots.append(("01_stride%d.jpg" % number, things, passes, picture))
        found = figures_check.pose_problems(shots, records.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)

    def test_party_names_over_the_ground(self):
        for name in ("party_names.shot", "party_names_side_by_side.shot"):
            with self.subTest(name):
                picture, _, things, layout = fixture(name)
                # The other member's name beside this one is read from the scene beside the shot.
                with mock.patch.object(jpeg_blocks, "load_area", return_value=picture), \
                        mock.patch.object(records, "scene_beside", return_value=things):
                    self.assertEqual(names_check.name_colour_problems("04_party.jpg", layout), [])

    def test_legs_swapped_between_strides(self):
        # Half a stride apart, side-on, the legs swap places inside one outline (0.017): the figure's pixels tell.
        shots = [("01_stride%d.jpg" % n, things, passes, picture) for n, (picture, passes, things, _) in
                 ((1, fixture("stride_legs_apart.shot")), (3, fixture("stride_legs_swapped.shot")))]
        self.assertEqual(figures_check.pose_problems(shots, records.PASS.get), [])
        # One stance in three frames drawn apart (a pixel of the interface elsewhere) keeps one stance; in two, it
        # is not judged.
        shot, things, passes, picture = shots[0]

        def frame(pixel):
            head = b"VESK passes 1\nsize %d %d\n" % (passes.width, passes.height) + b"".join(
                b"pass %d %s\n" % (tag, name.encode()) for tag, name in sorted(passes._names.items()))
            tags = bytearray(passes.frame())
            tags[pixel] = passes.tag("interface")
            return shot, things, records.parse_passes(head + b"pixels\n" + bytes(tags), "glide"), picture
        found = figures_check.pose_problems([shots[0], frame(0), frame(1)], records.PASS.get)
        self.assertTrue(found and "keeps one stance" in found[0], found)
        self.assertEqual(figures_check.pose_problems([shots[0], frame(0)], records.PASS.get), [])
        # Nor where a neighbour before the figure hides most of it in the third (its legs show): two shots are left
        # where it shows.
        left, top, right, bottom = next(thing for thing in things if thing.name.endswith(" main")).box
        third = frame(1)
        third = (third[0], things + records.things(
            ("character", "2001 other", (left, top, right, bottom - (bottom - top) // 3), 0.01)), third[2], third[3])
        self.assertEqual(figures_check.pose_problems([shots[0], frame(0), third], records.PASS.get), [])

    def test_figures_whose_bodies_another_hides(self):
        # The main character behind the shopkeeper shows its head alone, no clothes; the rival behind the main
        # character its flat arms.
        picture, passes, things, _ = fixture("main_behind_a_figure.shot")
        main = next(thing for thing in things if thing.name == "1001 main")
        self.assertEqual(figures_check.colour_problems(main, picture, passes, things, records.PASS.get,
                                                     figures_check.race_palettes()), [])
        picture, passes, things, _ = fixture("figure_behind_the_main.shot")
        rival = next(thing for thing in things if thing.name.startswith("2003"))
        self.assertEqual(figures_check.figure_problems(rival, picture, passes, things, records.PASS.get), [])

    def test_shadow_beside_legs_seen_side_on(self):
        # Side-on the figure is narrower than its box: the low sun's shadow beside its legs lies inside the box. With
        # the sun behind the figure it is a sliver 3 pixels wide beside the legs, inside one column of blocks: 8 to 12
        # pixels darker than the ground's by the factor, under the feet some in blocks the figure mostly drew. With
        # shadows off the same stance shows none.
        import shot_fixture
        for name, expected in (("shadow_beside_side_on_legs.shot", None), ("shadow_sliver_behind_the_legs.shot", None),
                               ("shadow_sliver_before_the_legs.shot", None),
                               ("shadow_sliver_under_the_feet.shot", None),
                               # Facing the camera, a neighbour's broad shadow nearer the feet than its own.
                               ("shadow_sliver_beside_a_neighbours_shadow.shot", None),
                               ("side_on_shadows_off.shot", "no shadow round the main character's feet")):
            with self.subTest(name):
                picture, passes, _, layout_text = shot_fixture.load(os.path.join(FIXTURES, name))
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "shot.layout")
                    with open(path, "w") as f:
                        f.write(layout_text)
                    layout = records.read_layout(path)
                found = world_check.shadow_problems(picture, layout, passes)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found and expected in found[0], found)

    def test_tree_cut_by_the_screens_edge(self):
        # Most of its box off the screen: the middle of what shows is the sky beside its crown. Not drawn, it fails.
        picture, passes, things, _ = fixture("tree_cut_by_the_edge.shot")
        tree = next(thing for thing in things if thing.kind == "tree" and thing.name == "11500,9800")
        self.assertEqual(world_check.thing_problems(tree, picture, passes, things), [])
        passes.claim([tree.box], "sky")
        found = world_check.thing_problems(tree, picture, passes, things)
        self.assertTrue(found and "is not drawn" in found[0], found)

    def test_water_cut_by_the_screens_edge(self):
        # The lake's far shore seen from its side at the screen's left edge: its patches' boxes hold the water by the
        # edge and the sand beyond it, which the middle of what shows is. Not drawn, it fails.
        picture, passes, things, _ = fixture("water_cut_by_the_edge.shot")
        waters = [thing for thing in things if thing.kind == "water"]
        self.assertEqual(scene_check.water_drawn_problems(waters, picture, passes, things), [])
        passes.claim([water.box for water in waters], "terrain")
        found = scene_check.water_drawn_problems(waters, picture, passes, things)
        self.assertTrue(found and "the water is not drawn" in found[0], found)

    def test_water_off_the_screens_edge(self):
        # The walk's camera turned further on a slow run: the lake's patches at the left edge show only their far
        # shore, the water beyond the edge (a strip 10 pixels wide there on the shots before and after).
        picture, passes, things, _ = fixture("water_off_the_edge_its_shore_in_view.shot")
        waters = [thing for thing in things if thing.kind == "water"]
        self.assertEqual(len(waters), 2)
        self.assertEqual(scene_check.water_drawn_problems(waters, picture, passes, things), [])

    def test_arrow_over_a_green_mark(self):
        # A light green mark under the arrow's tip is none of its yellow.
        picture, _, things, _ = fixture("arrow_over_a_green_mark.shot")
        arrow = next(thing for thing in things if thing.kind == "arrow")
        self.assertEqual(minimap_check.arrow_problems(arrow, picture, things), [])

    def test_arrow_among_the_dots(self):
        # The walk's sixth shot: the rival's, the NPC's and the dog's dots round the arrow, the NPC's light green one
        # under its tip. Their blend with the arrow passed for its yellow until the yellow was held to ARROW_HUE; with
        # that limit lifted, the dots listed and left out keep the arrow's way. The run's record listed no dots: the
        # fixture's minimap line has them added by hand, at the pixels they cover on the picture.
        picture, _, things, _ = fixture("arrow_among_the_dots.shot")
        arrow = next(thing for thing in things if thing.kind == "arrow")
        bare = [records.Thing(t.kind, t.name, t.box, t.depth) if t.kind == "minimap" else t for t in things]
        self.assertEqual(minimap_check.arrow_problems(arrow, picture, things), [])
        with mock.patch.object(minimap_check, "ARROW_HUE", 360):
            self.assertEqual(minimap_check.arrow_problems(arrow, picture, things), [])
            found = minimap_check.arrow_problems(arrow, picture, bare)
            self.assertTrue(found and "does not point" in found[0], found)

    def test_digit_on_a_trunk_listed_nearer(self):
        # The "1" over a trunk whose crown's corner is listed nearer: its light over the trunk tells it is drawn.
        picture, passes, things, _ = fixture("damage_one_on_a_trunk_listed_nearer.shot")
        one = next(thing for thing in things if thing.kind == "digit" and thing.name.split()[2] == "3")
        self.assertEqual(digits_check.digit_problems(one, picture, passes, things), [])

    def test_digits_over_a_white_shore(self):
        # The "1" and half the "2" over a sunlit shore as white as they: no digit could show there, and the digits
        # over the lake are still read.
        picture, passes, things, _ = fixture("damage_over_a_white_shore.shot")
        digits = [thing for thing in things if thing.kind == "digit"]
        for digit in digits:
            self.assertEqual(digits_check.digit_problems(digit, picture, passes, things), [], digit.name)
        four = next(digit for digit in digits if digit.name.split()[2] == "0")
        wrong = records.Thing(four.kind, "2001 1231 0", four.box, four.depth)
        found = digits_check.digit_problems(wrong, picture, passes, things)
        self.assertTrue(found and "shows a 4" in found[0], found)

    def test_digit_whose_bar_ends_short_of_the_next(self):
        # Scaled down, the top bar of the "3" ends a pixel short of its right bar's corner: its glyph is still read
        # whole, and as a 3, not as another digit.
        picture, passes, things, _ = fixture("damage_three_with_a_gap_at_its_corner.shot")
        three = next(thing for thing in things if thing.kind == "digit" and thing.name.split()[2] == "1")
        self.assertEqual(digits_check.digit_problems(three, picture, passes, things), [])
        wrong = records.Thing(three.kind, "2001 1284 1", three.box, three.depth)
        found = digits_check.digit_problems(wrong, picture, passes, things)
        self.assertTrue(found and "shows a 3" in found[0], found)

    def test_digit_between_a_name_and_a_chat_line(self):
        # "12" rising between the main character's name and chat line, the lower half behind the head: the chat
        # line's white a bar's width over the middle bar of the "2" is no ground to read its light against, and the
        # grass left of the "1" tells nothing of its bar behind the head. A digit over the bare grass beside them is
        # still not drawn.
        for name in ("damage_one_behind_the_head.shot", "damage_between_name_and_chat.shot"):
            picture, passes, things, _ = fixture(name)
            digits = {thing.name.split()[2]: thing for thing in things if thing.kind == "digit"}
            for digit in digits.values():
                self.assertEqual(digits_check.digit_problems(digit, picture, passes, things), [], name + digit.name)
        bare = records.Thing("digit", digits["0"].name, (425, 190, 445, 225), digits["0"].depth)
        found = digits_check.digit_problems(bare, picture, passes, things + [bare])
        self.assertTrue(found and "is not drawn" in found[0], found)

    def test_digit_between_the_letters_of_a_chat_line(self):
        # A visit's "12" rising over the main character: the chat line's letters across both digits, its head beside
        # the "2". Between the letters the "1" shows: judged there (a text's box is no cover where its letters are
        # not), and its visit's one shot of digits not left unjudged.
        picture, passes, things, _ = fixture("damage_one_beside_a_chat_line_and_the_head.shot")
        digits = {thing.name.split()[2]: thing for thing in things if thing.kind == "digit"}
        tally.reset()
        with tally.shot("1218_093504.jpg"):
            self.assertEqual(digits_check.digits_problems(picture, passes, things), [])
        self.assertEqual(tally.problems(), [])
        with tally.shot("1218_093504.jpg"):
            wrong = records.Thing("digit", "1001 12 1", digits["1"].box, digits["1"].depth)
            shifted = records.Thing("digit", wrong.name, (wrong.box[0] - 30, wrong.box[1]) + (wrong.box[2] - 30,
                                                                                           wrong.box[3]), wrong.depth)
            found = digits_check.digit_problems(shifted, picture, passes, things + [shifted])
        self.assertTrue(found and "is not drawn" in found[0], found)

    def test_damage_over_a_trunk_and_the_shallows(self):
        # The "1" over a dark trunk's edge stays under white beside the bright sky; the "234" over the lake's light
        # shallows turn nearly white, their blue as strong as their yellow; the "1" over a dusky sky turns a pale
        # cyan short of white, far brighter than the sky beside it.
        for name in ("damage_one_over_a_trunk.shot", "damage_over_the_shallows.shot",
                     "damage_one_over_a_dark_sky.shot"):
            with self.subTest(name):
                picture, _, things, layout = fixture(name)
                with mock.patch.object(jpeg_blocks, "load_area", return_value=picture), \
                        mock.patch.object(records, "scene_beside", return_value=things):
                    self.assertEqual(digits_check.damage_problems("10_damage.jpg", layout), [])

    def test_damage_under_a_name_and_its_level(self):
        # A late frame's "1234" still rising through the dog's name and its level, drawn over the "234"'s lower bars:
        # the digits the texts cover are not read; the "1" clear of them is, and read as another digit it fails.
        picture, _, things, layout = fixture("damage_under_a_name_and_its_level.shot")
        texts = [records.text(says="[Lv 1]", pen=(600.0, 384.0), rows=["0" * 26] * 12, outline=True),
                 records.text(kind="name", owner="2001", says="Wild Dog", pen=(629.0, 384.0), rows=["0" * 43] * 12,
                              outline=True)]
        bare = [thing for thing in things if thing.kind != "name"]
        for how, scene, drawn, number, problem in [
                ("the texts listed", things, texts, 1234, None),
                ("no text listed over them: most digits unread", bare, [], 1234, "reads 1???"),
                ("the uncovered digit not its own", things, texts, 7234, "reads 1???")]:
            with self.subTest(how):
                with mock.patch.object(jpeg_blocks, "load_area", return_value=picture), \
                        mock.patch.object(records, "scene_beside", return_value=scene), \
                        mock.patch.object(records, "texts_beside", return_value=(drawn, [])):
                    found = digits_check.damage_problems("10_damage.jpg", dict(layout, damage=[(2001, number)]))
                if problem is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found and problem in found[0], found)


if __name__ == "__main__":
    unittest.main()
