"""The minimap's disc judged against its own map pictures. The scene record's minimap line names, for each cell drawn
with a picture, the picture (as the client loads it) and the screen rectangle the whole picture covers ("cell <file>
<left> <top> <right> <bottom>", a space in a name written %20), and the filter picture whose colour multiplies them
("filter <file>"), then each dot drawn over them ("dot <kind> <left> <top> <right> <bottom>", the mark's rectangle;
the player's arrow is drawn over the dots). The pictures are read from the demo's stage, the loose files the client's
packs are built from (<build>/demo/stage, named by VESK_DEMO_STAGE): a fault may have changed the client's copy, never
the stage. problems() judges one shot's disc; stage_problems() tells when the stage asked for is missing."""
import math
import os
import struct
import sys
from urllib.parse import unquote

STAGE_VARIABLE = "VESK_DEMO_STAGE"
# The disc's pixels judged: within this share of its radius (the rim's edge left out), beyond MAP_MIDDLE pixels of its
# middle (the arrow and the camera's square), every MAP_STEP-th each way, drawn by the interface, outside the boxes
# of other things drawn over the world and the dots' reach; judged from MAP_JUDGED of them at least.
MAP_INSIDE, MAP_MIDDLE, MAP_STEP, MAP_JUDGED = 0.85, 20, 2, 300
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
    return os.environ.get(STAGE_VARIABLE) or None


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
    try:
        packs = sorted(entry for entry in os.listdir(stage) if os.path.isdir(os.path.join(stage, entry)))
    except OSError:
        packs = []
    for pack in packs:
        path = _find(os.path.join(stage, pack), key)
        if path:
            try:
                with open(path, "rb") as f:
                    picture = read_dds(f.read())
            except OSError:
                picture = None
            break
    _pictures[(stage, key.lower())] = picture
    return picture


def _find(folder, key):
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


def judged_pairs(thing, picture, passes, scene, cells, filter_picture, interface="interface"):
    """[(drawn, expected)] colours of the disc's pixels judged."""
    left, top, right, bottom = thing.box
    middle, radius = ((left + right) / 2, (top + bottom) / 2), (right - left) / 2 * MAP_INSIDE
    over = [other.box for other in scene or () if other is not thing and other.kind in ("name", "bubble", "arrow")]
    over += dot_boxes(scene)
    pairs = []
    for y in range(max(0, top), min(picture.height, bottom), MAP_STEP):
        for x in range(max(0, left), min(picture.width, right), MAP_STEP):
            px, py = x + 0.5, y + 0.5
            if not MAP_MIDDLE < math.hypot(px - middle[0], py - middle[1]) < radius:
                continue
            if passes is not None and passes.at(x, y) != interface:
                continue
            if any(l <= x < r and t <= y < b for l, t, r, b in over):
                continue
            cell = next(((p, box) for p, box in cells if box[0] <= px < box[2] and box[1] <= py < box[3]), None)
            drawn = picture.colour(x, y)
            if cell is None or drawn is None:
                continue
            source, (l, t, r, b) = cell
            expected = source.sample((px - l) / (r - l), (py - t) / (b - t))[:3]
            if filter_picture is not None:
                cover = filter_picture.sample((px - left) / filter_picture.width, (py - top) / filter_picture.height)
                if cover[3] < 128:
                    continue
                expected = tuple(e * f / 255.0 for e, f in zip(expected, cover))
            pairs.append((drawn, expected))
    return pairs


def judge(thing, picture, passes, scene, stage=None):
    """(score, the pictures under the disc) of the disc: the robust correlation of its judged pixels' colours with
    the pictures'; None where it is not judged (no stage, a picture the stage cannot give, too few pixels or too
    little variation)."""
    stage = stage or stage_folder()
    if picture is None or not stage or not os.path.isdir(stage):
        return None
    filter_name, cells = record(thing)
    if not cells:
        return None
    sources = [(stage_picture(stage, name), box) for name, box in cells]
    filter_picture = stage_picture(stage, filter_name) if filter_name else None
    if any(source is None for source, _ in sources) or filter_name and filter_picture is None:
        return None
    # A white filter multiplies nothing.
    if filter_picture is not None and all(p[:3] == (255, 255, 255) for p in filter_picture.pixels):
        filter_picture = None
    pairs = judged_pairs(thing, picture, passes, scene, sources, filter_picture)
    if len(pairs) < MAP_JUDGED or spread([e for _, e in pairs]) < MAP_VARIED:
        return None
    left, top, right, bottom = thing.box
    names = sorted({unquote(name) for name, box in cells
                    if box[0] < right and left < box[2] and box[1] < bottom and top < box[3]})
    return robust_correlation(pairs) or 0.0, names


def problems(thing, picture, passes, scene, stage=None):
    """The disc shows its own map pictures where the record places them: its judged pixels' colours correlate with
    the pictures'."""
    judged = judge(thing, picture, passes, scene, stage)
    if judged is not None and judged[0] < MAP_CORRELATION:
        return ["the minimap's disc does not show its map: its colours correlate %.2f (%.2f at least) with %s placed "
                "under it" % (judged[0], MAP_CORRELATION, ", ".join(judged[1]))]
    return []


def main(argv):
    """minimap_map.py <stage> <screenshot or folder of them>...: each shot's score (for measuring the limits)."""
    import glob
    import jpeg_blocks
    import scene_check
    import screen_passes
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
        scene, passes = scene_check.beside(shot), screen_passes.beside(shot)
        with open(shot, "rb") as f:
            picture = jpeg_blocks.read(f.read(), lambda bx, by: True, colour=True)
        if passes is not None:
            scene_check.claim_effects(passes, scene, picture)
        for thing in scene or ():
            if thing.kind == "minimap":
                judged = judge(thing, picture, passes, scene, argv[1])
                print("%s %s" % (shot, "%.3f" % judged[0] if judged else "not judged"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
