"""The minimap and the atlas. The minimap's arrow drawn at the disc's middle pointing the character's way
(arrow_problems()), its disc showing a map and not one colour (disc_problems()), and that map its
own pictures (map_problems()): the scene record's minimap line names, for each cell drawn with a picture, the picture
(as the client loads it) and the screen rectangle the whole picture covers ("cell <file> <left> <top> <right>
<bottom>", a space in a name written %20), and the filter picture whose colour multiplies them ("filter <file>"), then
each dot drawn over them ("dot <kind> <left> <top> <right> <bottom>", the mark's rectangle; the player's arrow is drawn
over the dots). The pictures are read from the demo's stage, the loose files the client's packs are built from
(<build>/demo/stage, named by VESK_DEMO_STAGE): a fault may have changed the client's copy, never the stage.
problems() judges one shot's minimap, stage_problems() tells when the stage asked for is missing; atlas_problems()
judges the atlas the layout places. centre_folder_problems() judges where the disc is centred against the server's
record, not the client's: the map pictures placed round a place the server had the main character stand (its sent
places and the client's moves it took) must show on the disc, whatever the record's cells say."""
import glob
import math
import os
import re
import struct
import sys
from urllib.parse import unquote

import effects_check
import guard
import jpeg_blocks
import minimap_marks_check
import records
import scene_check
import tally

STAGE_VARIABLE = records.STAGE_VARIABLE
# The disc's pixels judged, for its looks and its map: within this share of its radius (the rim's edge left out),
# beyond DISC_MIDDLE pixels of its middle (the arrow and the camera's square).
DISC_INSIDE, DISC_MIDDLE = 0.85, 20
# Its map is judged on every MAP_STEP-th of them each way, drawn by the interface, outside the boxes of other things
# drawn over the world and the dots' reach; from MAP_JUDGED of them at least.
MAP_STEP, MAP_JUDGED = 2, 300
# The expected part is judged where its colour varies this much at least (standard deviation, 0..255, the channels
# pooled): a part of one field or of the lake alone tells no placement.
MAP_VARIED = 6.0
# The drawn and the expected colours correlate (the channels pooled, each about its own mean) this much at least over
# the MAP_KEEP share of the pixels that match best: the pins and the JPEG's edges fail a few. The demo's tours and
# visits give 0.97 and more; the pictures painted one green 0.11 at most, mirrored in their cells 0.84 at most (by the
# lake, whose blue dominates), placed a quarter disc off 0.67 at most.
MAP_KEEP, MAP_CORRELATION = 0.9, 0.9
# A dot's colour reaches this many pixels past those it draws (the JPEG's colour planes are coarser than its light).
DOT_REACH = 1

_pictures = {}


def stage_folder():
    """The stage named by VESK_DEMO_STAGE, None when none is named."""
    return records.stage_folder()


def stage_problems(stage=None):
    """The stage asked for is missing: the minimap's map cannot be judged."""
    stage = stage or stage_folder()
    if stage and not os.path.isdir(stage):
        return ["the demo's stage %s (%s) is missing: the minimap's map pictures cannot be judged" %
                (stage, STAGE_VARIABLE)]
    return []


class Dds:
    """An uncompressed picture: its size and its pixels' (r, g, b, a), rows top first."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def texel(self, x, y):
        return self.pixels[min(max(y, 0), self.height - 1) * self.width + min(max(x, 0), self.width - 1)]

    def sample(self, u, v):
        """The colour at texture coordinates u, v (0..1), filtered between the four texels round it."""
        fx, fy = u * self.width - 0.5, v * self.height - 0.5
        x, y = math.floor(fx), math.floor(fy)
        ax, ay = fx - x, fy - y
        a, b, c, d = self.texel(x, y), self.texel(x + 1, y), self.texel(x, y + 1), self.texel(x + 1, y + 1)
        return tuple((a[i] * (1 - ax) + b[i] * ax) * (1 - ay) + (c[i] * (1 - ax) + d[i] * ax) * ay for i in range(4))


def _mask_shift(mask):
    """The byte a channel's mask takes in a pixel (its shift), None for a mask of no whole byte."""
    for shift in (0, 8, 16, 24):
        if mask == 0xFF << shift:
            return shift
    return None


def read_dds(data):
    """The picture of an uncompressed 24- or 32-bit DDS's first level (the demo's tools write A8R8G8B8), None for any
    other (compressed, paletted, cut short)."""
    if len(data) < 128 or data[:4] != b"DDS " or struct.unpack_from("<I", data, 4)[0] != 124:
        return None
    height, width, pitch = struct.unpack_from("<3I", data, 12)
    flags, fourcc, bits, red, green, blue, alpha = struct.unpack_from("<2I5I", data, 80)
    if not (flags & 0x40) or flags & 0x4 or bits not in (24, 32) or not width or not height:
        return None
    shifts = [_mask_shift(mask) for mask in (red, green, blue)]
    alpha_shift = _mask_shift(alpha) if flags & 0x1 else None
    if None in shifts:
        return None
    step = bits // 8
    row = width * step if pitch < width * step else pitch
    if len(data) < 128 + row * (height - 1) + width * step:
        return None
    pixels = []
    for y in range(height):
        at = 128 + y * row
        for x in range(width):
            value = int.from_bytes(data[at + x * step:at + x * step + step], "little")
            pixels.append(tuple((value >> s) & 0xFF for s in shifts) +
                          ((value >> alpha_shift) & 0xFF if alpha_shift is not None else 255,))
    return Dds(width, height, pixels)


def stage_picture(stage, name):
    """The stage's picture of a name as the client loads it ("D:/", backslashes and case aside), None when the stage
    holds none or it cannot be read."""
    key = unquote(name).replace("\\", "/")
    key = key[3:] if key.lower().startswith("d:/") else key
    cached = _pictures.get((stage, key.lower()), False)
    if cached is not False:
        return cached
    picture = None
    for pack in stage_packs(stage):
        path = find_file(os.path.join(stage, pack), key)
        if path:
            try:
                with open(path, "rb") as f:
                    picture = read_dds(f.read())
            except OSError:
                picture = None
            break
    _pictures[(stage, key.lower())] = picture
    return picture


def stage_packs(stage):
    """The stage's packs' folders' names, in order; none where it cannot be read."""
    try:
        return sorted(entry for entry in os.listdir(stage) if os.path.isdir(os.path.join(stage, entry)))
    except OSError:
        return []


def find_file(folder, key):
    """The file under folder whose path is key, letters of any case."""
    path = folder
    for part in key.split("/"):
        exact = os.path.join(path, part)
        if os.path.exists(exact):
            path = exact
            continue
        try:
            path = next(os.path.join(path, entry) for entry in os.listdir(path) if entry.lower() == part.lower())
        except (OSError, StopIteration):
            return None
    return path if os.path.isfile(path) else None


def entries(thing):
    """The words of a minimap line: [("filter", name, None)] and [("cell" or "dot", name or kind, (left, top, right,
    bottom))], in their order; an entry cut short or with a rectangle that is no number is passed over."""
    words, found, at = list(getattr(thing, "more", ())), [], 0
    while at < len(words):
        if words[at] == "filter" and at + 1 < len(words):
            found.append(("filter", words[at + 1], None))
            at += 2
        elif words[at] in ("cell", "dot") and at + 5 < len(words):
            try:
                found.append((words[at], words[at + 1], tuple(float(w) for w in words[at + 2:at + 6])))
            except ValueError:
                pass
            at += 6
        else:
            at += 1
    return found


def record(thing):
    """The filter's name (None without one) and the cells [(name, (left, top, right, bottom))] of a minimap line."""
    found = entries(thing)
    filter_name = next((name for word, name, _ in reversed(found) if word == "filter"), None)
    return filter_name, [(name, box) for word, name, box in found
                         if word == "cell" and box[2] > box[0] and box[3] > box[1]]


def dots(thing):
    """The dots of a minimap line: [(kind, (left, top, right, bottom))], the rectangles as recorded."""
    return [(kind, box) for word, kind, box in entries(thing) if word == "dot"]


def dot_boxes(scene):
    """The pixel boxes (left, top, right, bottom) the scene's minimap dots may colour: the pixels whose middles their
    rectangles hold (those drawn), DOT_REACH more all round."""
    boxes = []
    for disc in scene or ():
        for _, rectangle in dots(disc) if disc.kind == "minimap" else ():
            left, top, right, bottom = (math.ceil(edge - 0.5) for edge in rectangle)
            boxes.append((left - DOT_REACH, top - DOT_REACH, right + DOT_REACH, bottom + DOT_REACH))
    return boxes


def correlation(pairs):
    """The correlation of drawn and expected colours, each channel about its own mean, the channels pooled; None
    where either does not vary."""
    count = len(pairs)
    means = [[sum(p[k][c] for p in pairs) / count for c in range(3)] for k in range(2)]
    cross = drawn = expected = 0.0
    for d, e in pairs:
        for c in range(3):
            dd, de = d[c] - means[0][c], e[c] - means[1][c]
            cross += dd * de
            drawn += dd * dd
            expected += de * de
    if drawn <= 0 or expected <= 0:
        return None
    return cross / math.sqrt(drawn * expected)


def spread(colours):
    """The colours' standard deviation, each channel about its own mean, the channels pooled."""
    count = len(colours)
    means = [sum(c[i] for c in colours) / count for i in range(3)]
    return math.sqrt(sum((c[i] - means[i]) ** 2 for c in colours for i in range(3)) / (3 * count))


def robust_correlation(pairs):
    """The correlation over the MAP_KEEP share of the pixels whose standardised colours lie nearest each other."""
    count = len(pairs)
    means = [[sum(p[k][c] for p in pairs) / count for c in range(3)] for k in range(2)]
    deviations = [spread([p[k] for p in pairs]) or 1.0 for k in range(2)]
    apart = [sum(((d[c] - means[0][c]) / deviations[0] - (e[c] - means[1][c]) / deviations[1]) ** 2 for c in range(3))
             for d, e in pairs]
    kept = [pair for _, pair in sorted(zip(apart, range(count)))][:max(1, int(count * MAP_KEEP))]
    return correlation([pairs[i] for i in kept])


def disc_pixels(thing, picture, passes, scene, filter_picture, interface="interface"):
    """[(x, y, drawn colour, the filter's colour or None)] of the disc's pixels judged, at their middles."""
    left, top, right, bottom = thing.box
    middle, radius = ((left + right) / 2, (top + bottom) / 2), (right - left) / 2 * DISC_INSIDE
    over = [other.box for other in scene or () if other is not thing and other.kind in ("name", "bubble", "arrow")]
    over += dot_boxes(scene)
    pixels = []
    for y in range(max(0, top), min(picture.height, bottom), MAP_STEP):
        for x in range(max(0, left), min(picture.width, right), MAP_STEP):
            px, py = x + 0.5, y + 0.5
            if not DISC_MIDDLE < math.hypot(px - middle[0], py - middle[1]) < radius:
                continue
            if passes is not None and passes.at(x, y) != interface:
                continue
            if any(l <= x < r and t <= y < b for l, t, r, b in over):
                continue
            drawn = picture.colour(x, y)
            if drawn is None:
                continue
            cover = None
            if filter_picture is not None:
                cover = filter_picture.sample((px - left) / filter_picture.width, (py - top) / filter_picture.height)
                if cover[3] < 128:
                    continue
            pixels.append((px, py, drawn, cover))
    return pixels


def judged_pairs(cells, pixels):
    """[(drawn, expected)] colours of the disc's pixels judged (disc_pixels()) under the cells [(picture, box)]."""
    pairs = []
    for px, py, drawn, cover in pixels:
        cell = next(((p, box) for p, box in cells if box[0] <= px < box[2] and box[1] <= py < box[3]), None)
        if cell is None:
            continue
        source, (l, t, r, b) = cell
        expected = source.sample((px - l) / (r - l), (py - t) / (b - t))[:3]
        if cover is not None:
            expected = tuple(e * f / 255.0 for e, f in zip(expected, cover))
        pairs.append((drawn, expected))
    return pairs


def judge(thing, picture, passes, scene, stage=None, cells=None, memo=None):
    """(score, the pictures under the disc) of the disc: the robust correlation of its judged pixels' colours with
    the pictures', placed where the record says (or as cells gives them); None where it is not judged (no stage, a
    picture the stage cannot give, too few pixels or too little variation). memo, a dict, keeps the judged pixels
    between calls on one disc."""
    stage = stage or stage_folder()
    if picture is None or not stage or not os.path.isdir(stage):
        return None
    filter_name, recorded = record(thing)
    cells = recorded if cells is None else cells
    if not cells:
        return None
    sources = [(stage_picture(stage, name), box) for name, box in cells]
    filter_picture = stage_picture(stage, filter_name) if filter_name else None
    if any(source is None for source, _ in sources) or filter_name and filter_picture is None:
        return None
    memo = {} if memo is None else memo
    if "pixels" not in memo:
        # A white filter multiplies nothing.
        if filter_picture is not None and all(p[:3] == (255, 255, 255) for p in filter_picture.pixels):
            filter_picture = None
        memo["pixels"] = disc_pixels(thing, picture, passes, scene, filter_picture)
    pairs = judged_pairs(sources, memo["pixels"])
    if len(pairs) < MAP_JUDGED or spread([e for _, e in pairs]) < MAP_VARIED:
        return None
    left, top, right, bottom = thing.box
    names = sorted({unquote(name) for name, box in cells
                    if box[0] < right and left < box[2] and box[1] < bottom and top < box[3]})
    return robust_correlation(pairs) or 0.0, names


def map_problems(thing, picture, passes, scene, stage=None):
    """The disc shows its own map pictures where the record places them: its judged pixels' colours correlate with
    the pictures'."""
    tally.in_view("minimap")
    judged = judge(thing, picture, passes, scene, stage)
    if judged is not None:
        tally.judged("minimap")
    if judged is not None and judged[0] < MAP_CORRELATION:
        return ["the minimap's disc does not show its map: its colours correlate %.2f (%.2f at least) with %s placed "
                "under it" % (judged[0], MAP_CORRELATION, ", ".join(judged[1]))]
    return []


# A cell's picture is its terrain's (the sector's folder, "<x * 1000 + y>" in six digits), TERRAIN_UNITS each way.
SECTOR = re.compile(r"(?:^|/)(\d{6})/minimap\.dds$", re.IGNORECASE)
TERRAIN_UNITS = 25600
# Between two places the server had the main character stand, it may stand anywhere: judged every PLACE_STEP units
# along the way (3 pixels at the demo's scale; the demo's discs correlate 0.96 and more with their map placed 150
# units off, 0.85 at 300, 0.16 at most at 6000).
PLACE_STEP = 150


# The minimap's scale: a terrain's units to the disc's pixels at a zoom of 1; the zoom the game script sets
# ("miniMap.SetScale(<zoom>)" in the demo's game script), the client's own without one.
PIXELS_PER_UNIT, DEFAULT_ZOOM = 0.005, 2.0
SET_ZOOM = re.compile(r"^\s*miniMap\.SetScale\(\s*([0-9.]+)\s*\)", re.MULTILINE)


def script_zoom(path=None):
    """The minimap's zoom the demo's game script sets (its last SetScale), DEFAULT_ZOOM without one."""
    path = path or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "demo", "packs",
                                "root", "game.py")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            zooms = SET_ZOOM.findall(f.read())
    except OSError:
        zooms = []
    return float(zooms[-1]) if zooms else DEFAULT_ZOOM


def placed_cells(thing, cells, place, zoom=None):
    """The cells [(name, box)] at the size the script's zoom gives them, placed as the map puts them round the world's
    place (x, y) at the disc's middle: a cell's terrain from its picture's sector; None for a name of no sector."""
    zoom = script_zoom() if zoom is None else zoom
    left, top, right, bottom = thing.box
    middle = ((left + right) / 2, (top + bottom) / 2)
    placed = []
    for name, box in cells:
        match = SECTOR.search(unquote(name).replace("\\", "/"))
        if not match:
            return None
        sector = int(match.group(1))
        # A cell's size on the screen is the zoom the game script sets, never the record's (drawn at a wrong zoom,
        # the record's cells agree with the drawing).
        width = height = TERRAIN_UNITS * PIXELS_PER_UNIT * zoom
        x = middle[0] + (sector // 1000 * TERRAIN_UNITS - place[0]) * width / TERRAIN_UNITS
        y = middle[1] + (sector % 1000 * TERRAIN_UNITS - place[1]) * height / TERRAIN_UNITS
        placed.append((name, (x, y, x + width, y + height)))
    return placed


def recorded_centre(thing, cells):
    """The world's place the record's cells put at the disc's middle; None without a cell of a sector."""
    left, top, right, bottom = thing.box
    for name, box in cells:
        match = SECTOR.search(unquote(name).replace("\\", "/"))
        if match:
            sector = int(match.group(1))
            return (sector // 1000 * TERRAIN_UNITS + ((left + right) / 2 - box[0]) * TERRAIN_UNITS / (box[2] - box[0]),
                    sector % 1000 * TERRAIN_UNITS + ((top + bottom) / 2 - box[1]) * TERRAIN_UNITS / (box[3] - box[1]))
    return None


def centre_problems(thing, picture, passes, scene, places, stage=None, zoom=None):
    """The disc shows the map round a place the server had the main character stand (places, from its record), not
    round where the client's record centres it: its map pictures placed round one of them correlate with the disc's
    colours as map_problems() asks. The places are tried nearest the record's centre first (the record orders the
    search, it never passes a place the server did not give). Not judged where map_problems() does not judge."""
    filter_name, cells = record(thing)
    if not cells:
        return []
    centre = recorded_centre(thing, cells)
    if centre is None:
        return ["the minimap's cells name no terrain of the map (%s): where it is centred cannot be judged" %
                ", ".join(unquote(name) for name, _ in cells)]
    if not places:
        return ["the server's record gives no place of the main character: where the minimap is centred cannot be "
                "judged"]
    best, memo = None, {}
    for place in sorted(places, key=lambda p: math.hypot(p[0] - centre[0], p[1] - centre[1])):
        judged = judge(thing, picture, passes, scene, stage, placed_cells(thing, cells, place, zoom), memo)
        if judged is None or judged[0] >= MAP_CORRELATION:
            return []
        best = judged[0] if best is None else max(best, judged[0])
    return ["the minimap's disc is not centred where the server had the main character at the zoom the game script "
            "sets (%g): its map placed round any of %d places of the server's record (the last %d %d) correlates "
            "%.2f at most with its colours (%.2f at least); the client's record centres it at %d %d" %
            ((script_zoom() if zoom is None else zoom, len(places)) + tuple(places[0]) + (best, MAP_CORRELATION) +
             tuple(round(c) for c in centre))]


def along(places):
    """The places, latest first, with the points every PLACE_STEP units between each and the one before it, each once
    (within PLACE_STEP / 2 of another, left out)."""
    points = []
    for at in range(len(places) - 1, -1, -1):
        between = [places[at]]
        if at:
            (x0, y0), (x1, y1) = places[at - 1], places[at]
            steps = int(math.hypot(x1 - x0, y1 - y0) // PLACE_STEP)
            between += [(x1 + (x0 - x1) * k / (steps + 1), y1 + (y0 - y1) * k / (steps + 1))
                        for k in range(1, steps + 1)]
        points += [p for p in between if all(math.hypot(p[0] - q[0], p[1] - q[1]) >= PLACE_STEP / 2 for q in points)]
    return points


STEP_NUMBER = re.compile(r"^(\d\d)_")


def shot_places(shot, record):
    """Where the server had the main character stand up to the shot, latest first: in a tour, up to the end of the
    step the shot's number names (the steps' "begins" lines in order; the tour puts the figure back where a walk
    began); in a visit, all."""
    places = records.server_places(record)
    begun = [at for at, line in enumerate(record or ()) if line.startswith("tour step ") and line.endswith(": begins")]
    number = STEP_NUMBER.match(os.path.basename(shot))
    if begun and number and int(number.group(1)) + 1 < len(begun):
        end = begun[int(number.group(1)) + 1]
        places = [(at, place) for at, place in places if at < end]
    return along([place for _, place in places])


def centre_folder_problems(shots, record):
    """Each shot's minimap centred where the server's record has the main character, each problem named with its
    shot."""
    found = []
    for shot in shots:
        try:
            scene, passes = records.scene_beside(shot), records.passes_beside(shot)
            discs = [thing for thing in scene or () if thing.kind == "minimap"]
            if not discs or passes is None:
                continue
            picture = jpeg_blocks.read_round(shot, [thing.box for thing in discs], colour=True)
        except (ValueError, KeyError, IndexError, OSError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        places = shot_places(shot, record)
        found += ["%s: %s" % (shot, problem) for thing in discs
                  for problem in centre_problems(thing, picture, passes, scene, places)]
    return found


def main(argv):
    """minimap_check.py <stage> <screenshot or folder of them>...: each shot's score (for measuring the limits)."""
    if len(argv) < 3:
        print(main.__doc__, file=sys.stderr)
        return 2
    shots = []
    for given in argv[2:]:
        if os.path.isdir(given):
            shots += sorted(glob.glob(os.path.join(given, "**", "*.jpg"), recursive=True))
        else:
            shots.append(given)
    for shot in shots:
        scene, passes = records.scene_beside(shot), records.passes_beside(shot)
        with open(shot, "rb") as f:
            picture = jpeg_blocks.read(f.read(), lambda bx, by: True, colour=True)
        if passes is not None:
            effects_check.claim_effects(passes, scene, picture)
        for thing in scene or ():
            if thing.kind == "minimap":
                judged = judge(thing, picture, passes, scene, argv[1])
                print("%s %s" % (shot, "%.3f" % judged[0] if judged else "not judged"))
    return 0


# The minimap's arrow: its box's middle this near the disc's (pixels); drawn, so many of its pixels the arrow's yellow
# (the demo's 26 and more, not drawn 4 at most); pointing the way: its lit pixels' mean lies against the way, toward its
# broad end; judged only turned about (the mean this far along the way, pixels): on 12 pixels the demo's arrows lie
# between -1.0 and 0.3 along it.
ARROW_MIDDLE, ARROW_PIXELS, ARROW_BACK = 3, 12, 0.6


# The minimap's dots lie under the arrow, and a yellow one passes for it: a pixel a listed dot may colour
# (minimap_check.dot_boxes) is none of the arrow's. It is judged drawn where ARROW_OPEN of its box at least lies outside
# the dots, from ARROW_PIXELS of that share; its way from the pixels that neither lie in a dot's reach nor mirror one
# through the box's middle (what is left out is then the same at both ends: an arrow drawn right keeps its broad end
# behind), ARROW_PIXELS of them lit at least, and where its ends show: ARROW_ENDS of those pixels ARROW_END along the
# way from the middle or farther (its box holds 64 to 72; the pixels beside the middle alone, where its sides lie
# alike both ways, give the demo's arrows -0.2 to 0).
ARROW_OPEN, ARROW_END, ARROW_ENDS = 0.5, 3, 16


# The arrow's yellow: its hue this many degrees at most (the demo's 35 to 75 where it blends into the map's green; a
# light green mark under it 95 to 110, their blend 80 and up).
ARROW_HUE = 75


# The minimap's disc: its pixels judged (DISC_INSIDE, DISC_MIDDLE) within DISC_MARK of its middle luma (no mark),
# spread this much between their tenth and ninetieth hundredths (the demo's map 29 to 31; painted one colour, JPEG's
# noise, a few), and that middle lit (a disc drawn dark shows nothing of its map).
DISC_MARK, DISC_SPREAD, DISC_LIT = 50, 8, 30


def box_pixels(box, width, height):
    return [(x, y) for y in range(max(0, box[1]), min(height, box[3]))
            for x in range(max(0, box[0]), min(width, box[2]))]


def in_boxes(boxes, x, y):
    return any(left <= x < right and top <= y < bottom for left, top, right, bottom in boxes)


def arrow_pixels(picture, box, left_out=()):
    """The arrow's pixels in its box: its yellow, bright red and green over the dark blue of no blue, no greener than
    ARROW_HUE (a light green mark under it is none of it); none in the boxes left out."""
    found = []
    for x, y in box_pixels(box, picture.width, picture.height):
        if not in_boxes(left_out, x, y):
            colour = picture.colour(x, y)
            if colour and colour[0] > 170 and colour[1] > 130 and colour[2] < colour[1] - 70 and \
                    jpeg_blocks.hue(colour)[0] <= ARROW_HUE:
                found.append((x, y))
    return found


def arrow_problems(thing, picture, scene):
    """The minimap's arrow at the disc's middle, drawn, pointing the way the character faces."""
    disc = next((other for other in scene if other.kind == "minimap"), None)
    if disc is None or picture is None:
        return []
    middle = ((thing.box[0] + thing.box[2]) / 2, (thing.box[1] + thing.box[3]) / 2)
    disc_middle = ((disc.box[0] + disc.box[2]) / 2, (disc.box[1] + disc.box[3]) / 2)
    if max(abs(middle[0] - disc_middle[0]), abs(middle[1] - disc_middle[1])) > ARROW_MIDDLE:
        return ["the minimap's arrow lies off the disc's middle: at %d %d, the middle %d %d" %
                (middle + disc_middle)]
    dots = dot_boxes(scene)
    lit = arrow_pixels(picture, thing.box, dots)
    whole = box_pixels(thing.box, picture.width, picture.height)
    if not whole:
        return []
    seen = sum(1 for x, y in whole if not in_boxes(dots, x, y))
    if seen >= ARROW_OPEN * len(whole) and len(lit) < ARROW_PIXELS * seen / len(whole):
        return ["the minimap's arrow is not drawn: %d pixels of its yellow in its box %d %d %d %d%s" %
                ((len(lit),) + tuple(thing.box) + (" beside the dots" if seen < len(whole) else "",))]
    left, top, right, bottom = thing.box
    mirrored = lambda x, y: in_boxes(dots, left + right - 1 - x, top + bottom - 1 - y)
    lit = [(x, y) for x, y in lit if not mirrored(x, y)]
    way = records.point(thing, "way")
    if way and any(way) and len(lit) >= ARROW_PIXELS:
        length = (way[0] ** 2 + way[1] ** 2) ** 0.5
        ends = sum(1 for x, y in whole if not in_boxes(dots, x, y) and not mirrored(x, y) and
                   abs((x + 0.5 - middle[0]) * way[0] + (y + 0.5 - middle[1]) * way[1]) >= ARROW_END * length)
        mean = (sum(x for x, _ in lit) / len(lit) - middle[0] + 0.5,
                sum(y for _, y in lit) / len(lit) - middle[1] + 0.5)
        along = (mean[0] * way[0] + mean[1] * way[1]) / length
        if ends >= ARROW_ENDS and along > ARROW_BACK:
            return ["the minimap's arrow does not point the character's way %d %d: its broad end %.1f pixels along it" %
                    (way + (along,))]
    return []


def disc_problems(thing, picture):
    """The minimap's disc shows its map's picture, not one colour: away from its middle (the arrow, the camera's
    square) and its marks (pixels far from the disc's middle luma), its pixels' luma spread."""
    if picture is None:
        return []
    left, top, right, bottom = thing.box
    middle, radius = ((left + right) / 2, (top + bottom) / 2), (right - left) / 2 * DISC_INSIDE
    values = []
    for y in range(max(0, top), min(picture.height, bottom)):
        for x in range(max(0, left), min(picture.width, right)):
            apart = ((x + 0.5 - middle[0]) ** 2 + (y + 0.5 - middle[1]) ** 2) ** 0.5
            if DISC_MIDDLE < apart < radius and picture.brightness(x, y) is not None:
                values.append(picture.brightness(x, y))
    if len(values) < 400:
        return []
    values.sort()
    centre = values[len(values) // 2]
    kept = [v for v in values if abs(v - centre) <= DISC_MARK]
    spread = kept[len(kept) * 9 // 10] - kept[len(kept) // 10]
    if spread < DISC_SPREAD:
        return ["the minimap's disc shows no map, one colour: its pixels' luma within %d beside its marks" % spread]
    if centre < DISC_LIT:
        return ["the minimap's disc shows no map, unlit: its pixels' middle luma %d" % centre]
    return []


def colour_class(colour):
    """A coarse name for a colour: water, grass, earth, sand, rock, dark or light."""
    r, g, b = colour
    if max(r, g, b) < 40:
        return "dark"
    if min(r, g, b) > 215:
        return "light"
    if b > r + 20 and b >= g - 10:
        return "water"
    if g > r + 10 and g > b + 10:
        return "grass"
    if r > 150 and g > 130 and r - b > 40:
        return "sand"
    if r > g + 10 and g > b:
        return "earth"
    return "rock"


def atlas_problems(shot, layout):
    """The atlas is the map seen from above: more than one colour class among its pixels, each of a fiftieth at
    least (a plain picture, however shaded, is one)."""
    found = []
    for x, y, width, height in layout.get("atlas", []):
        picture = jpeg_blocks.load_area(shot, (x, y, x + width, y + height), colour=True)
        if isinstance(picture, str):
            return [picture]
        counts = {}
        for py in range(y, min(y + height, picture.height)):
            for px in range(x, min(x + width, picture.width)):
                kind = colour_class(picture.colour(px, py))
                counts[kind] = counts.get(kind, 0) + 1
        total = sum(counts.values())
        classes = [kind for kind, count in counts.items() if count * 50 >= total]
        if len(classes) < 2:
            found.append("the atlas is one plain colour (%s of %d pixels)" % (", ".join(
                "%s %d" % item for item in sorted(counts.items())), total))
    return found


def problems(picture, passes, scene):
    """What the shot shows wrong of the minimap: its arrow, its disc showing a map and that map its own pictures;
    picture may be None (the arrow and the disc's looks are then not judged)."""
    if scene is None or passes is None:
        return []
    found = []
    for thing in scene:
        if thing.kind == "arrow":
            found += arrow_problems(thing, picture, scene)
        elif thing.kind == "minimap":
            found += disc_problems(thing, picture) + map_problems(thing, picture, passes, scene)
            found += minimap_marks_check.problems(thing, dots(thing), picture, stage_folder(),
                                                  left_out=[t.box for t in scene if t.kind == "arrow"])
    return found


def shot_problems(shot):
    """One shot judged by problems(), its picture read where the minimap's disc and arrow are."""
    scene, passes = records.scene_beside(shot), records.passes_beside(shot)
    boxes = [thing.box for thing in scene or [] if thing.kind in ("arrow", "minimap")]
    if not boxes or passes is None:
        return []
    return problems(jpeg_blocks.read_round(shot, boxes, colour=True), passes, scene)


def folder_problems(folder, judged=()):
    """The tour's shots not among those judged already (by the world's check), each judged by shot_problems()."""
    found = []
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        if shot in judged:
            continue
        found += guard.named(shot, guard.reading(shot_problems, "the screenshot, its passes or its scene cannot be "
                                                 "read", (ValueError, KeyError, IndexError)), shot)
    return found


if __name__ == "__main__":
    sys.exit(main(sys.argv))
