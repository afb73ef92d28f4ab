"""The minimap's marks in their colours: each dot the scene record lists on the disc ("dot <kind> <left> <top> <right>
<bottom>", minimap_check.dots()) shows the mark's picture (the client's "whitemark.sub", read from the demo's stage)
multiplied by the name colour the demo's game script registers for its kind: a monster's, an NPC's, a warp's, a party
member's (which pulses between PARTY_PULSE and full). Players' dots take each player's own colour and are not judged.
Each dot is judged at its middle, where no other dot or the arrow lies (the JPEG's colour planes are coarser than its
light: the map round a mark bleeds into its edge)."""
import glob
import math
import os

import jpeg_blocks
import names_check
import tally
import windows_check

# The mark's picture as the client loads it, below its pack in the stage.
MARK = os.path.join("quor work", "ui", "minimap", "whitemark.sub")
# The name colour slot of each kind of dot judged (characters/instance/InstanceBase.h).
KIND_SLOT = {"monster": 0, "npc": 1, "party": 24, "warp": 25}
# The party's dots pulse between this share of their colour and all of it.
PARTY_PULSE = 0.6
# A dot is judged on the pixels this far inside its box (whole pixels), away from the arrow's box and every other
# dot's by MARK_APART. The camera's square over the disc's middle lightens them a little (its white at a sixth).
MARK_INSET, MARK_APART = 2, 1
# Its colour is its kind's where, shaded to its largest channel, it lies at most this far from the expected
# (names_check.apart); measured on clean tours: the demo's marks 0.16 at most, painted magenta 0.45 and more.
MARK_NEAR = 0.3
# Judged where this many of its middle's pixels at least are read, and lit (a dark mark tells no hue).
MARK_PIXELS, MARK_LIT = 4, 40

_marks = {}


def mark_colour(stage):
    """The mean (r, g, b, a) of the mark's picture in the stage (its sub-image of a TGA), None where it is missing."""
    if stage in _marks:
        return _marks[stage]
    colour = None
    for sub in sorted(glob.glob(os.path.join(glob.escape(stage), "*", MARK))):
        try:
            with open(sub, encoding="ascii", errors="replace") as f:
                words = dict(line.split(None, 1) for line in f if len(line.split(None, 1)) == 2)
            width, _, pixels = windows_check.read_tga(os.path.join(os.path.dirname(sub), words["image"].strip()))
            left, top, right, bottom = (int(words[key]) for key in ("left", "top", "right", "bottom"))
            texels = [pixels[y * width + x] for y in range(top, bottom) for x in range(left, right)]
            colour = tuple(sum(t[i] for t in texels) / len(texels) for i in range(4))
        except (OSError, KeyError, ValueError, IndexError, ZeroDivisionError):
            colour = None
        break
    _marks[stage] = colour
    return colour


def expected(kind, mark, colours):
    """[(r, g, b)] the kind's dot may show: the mark's colour times its kind's (the party's at both ends of its
    pulse); None for a kind not judged."""
    if kind not in KIND_SLOT or KIND_SLOT[kind] not in colours:
        return None
    colour = tuple(mark[i] * colours[KIND_SLOT[kind]][i] / 255.0 for i in range(3))
    shares = (PARTY_PULSE, 1.0) if kind == "party" else (1.0,)
    return [tuple(c * share for c in colour) for share in shares]


def problems(disc, dots, picture, stage, colours=None, left_out=()):
    """Each judged dot of the disc (minimap_check's Thing) in its kind's colour; dots [(kind, (left, top, right,
    bottom))] as recorded, left_out the boxes of what lies over the dots (the arrow)."""
    if picture is None or not stage:
        return []
    judged_kinds = [(kind, box) for kind, box in dots if kind in KIND_SLOT]
    if not judged_kinds:
        return []
    tally.in_view("minimap marks")
    mark = mark_colour(stage)
    colours = names_check.kind_colours() if colours is None else colours
    if mark is None:
        return ["the minimap's mark picture (%s) is missing from the stage %s: its marks cannot be judged" %
                (MARK, stage)]
    found = []
    for at, (kind, box) in enumerate(dots):
        colour = expected(kind, mark, colours)
        if colour is None:
            continue
        inner = (math.ceil(box[0] - 0.5) + MARK_INSET, math.ceil(box[1] - 0.5) + MARK_INSET,
                 math.ceil(box[2] - 0.5) - MARK_INSET, math.ceil(box[3] - 0.5) - MARK_INSET)
        others = [other for number, (_, other) in enumerate(dots) if number != at] + list(left_out)
        seen = []
        for y in range(max(0, inner[1]), min(picture.height, inner[3])):
            for x in range(max(0, inner[0]), min(picture.width, inner[2])):
                if any(o[0] - MARK_APART <= x < o[2] + MARK_APART and o[1] - MARK_APART <= y < o[3] + MARK_APART
                        for o in others):
                    continue
                pixel = picture.colour(x, y)
                if pixel is not None:
                    seen.append(pixel)
        if len(seen) < MARK_PIXELS:
            continue
        mean = tuple(sum(p[i] for p in seen) / len(seen) for i in range(3))
        if max(mean) < MARK_LIT:
            continue
        tally.judged("minimap marks")
        off = min(names_check.apart(mean, c) for c in colour)
        if off > MARK_NEAR:
            found.append("the minimap's %s mark at %d %d is drawn in %02x%02x%02x, not in its picture's colour times "
                         "its kind's %02x%02x%02x (%.2f apart, %.2f at most)" %
                         ((kind, box[0], box[1]) + tuple(int(c) for c in mean) + tuple(int(c) for c in colour[-1]) +
                          (off, MARK_NEAR)))
    return found
