"""What the tour's screenshots show, read from their pixels where the layout beside each ("<shot>.layout", written by
the tour) puts things: the damage's digits side by side and each readable, the party members' names in their colour,
the quest dialogue's lines as the text engine lays them (no line broken inside a word), the atlas more than one
plain colour, and every text of a step's board inside the board. problems() gives what is wrong."""
import glob
import os
import re

import jpeg_blocks
import scene_check

# The bars of a seven-bar digit (tools/demodata draws the damage's digits so): top, upper right, lower right, bottom,
# lower left, upper left, middle.
SEGMENTS = {0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg",
            9: "abcdfg"}


def read_layout(path):
    """{kind: [words after the kind, numbers as ints]} of the layout's lines; a character line's kind is "character"."""
    layout = {}
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return layout
    for words in lines:
        if not words:
            continue
        kind = "character" if words[0].isdigit() else words[0]
        values = [int(w) if re.fullmatch(r"-?\d+", w) else w for w in (words if kind == "character" else words[1:])]
        layout.setdefault(kind, []).append(values)
    return layout


def characters(layout):
    """{vid: {"feet": (x, y), "head": (x, y), "name": (x, y)}} of the layout's character lines."""
    found = {}
    for w in layout.get("character", []):
        if len(w) == 13:
            found[w[0]] = {"feet": (w[3], w[4]), "head": (w[6], w[7]), "name": (w[9], w[10])}
    return found


def luma(colour):
    return 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2]


def load(shot, area, colour=False):
    """The screenshot read in detail within area (left, top, right, bottom), or an error text."""
    left, top, right, bottom = area
    with open(shot, "rb") as f:
        data = f.read()
    try:
        return jpeg_blocks.read(data, lambda bx, by: left <= bx * 8 + 7 and bx * 8 < right and top <= by * 8 + 7
                                and by * 8 < bottom, colour)
    except (ValueError, KeyError, IndexError) as error:
        return "the screenshot cannot be read: %s" % error


def runs(flags, gap=1):
    """(first, last) of each run of true flags; runs apart by fewer than gap false flags join."""
    found = []
    for i, flag in enumerate(flags):
        if not flag:
            continue
        if found and i - found[-1][1] <= gap:
            found[-1] = (found[-1][0], i)
        else:
            found.append((i, i))
    return found


def read_digit(lit, box):
    """The digit whose bars the lit pixels of the box show, or None. A bar counts as lit when most of its middle
    part is."""
    left, top, right, bottom = box
    width, height = right - left + 1, bottom - top + 1
    if width < 3 or height < 7:
        return None

    def share(x0, y0, x1, y1):
        # Fractions of the box; at least one pixel each way.
        xs = range(left + int(x0 * width), max(left + int(x0 * width) + 1, left + int(x1 * width)))
        ys = range(top + int(y0 * height), max(top + int(y0 * height) + 1, top + int(y1 * height)))
        cells = [(x, y) for x in xs for y in ys]
        return sum(1 for c in cells if lit(*c)) / len(cells)

    # A "1" fills only its right bars: a narrow box is one.
    if width < height * 0.35:
        return 1 if share(0.0, 0.1, 1.0, 0.9) > 0.5 else None
    bars = {"a": share(0.3, 0.0, 0.7, 0.12), "d": share(0.3, 0.88, 0.7, 1.0), "g": share(0.3, 0.44, 0.7, 0.56),
            "f": share(0.0, 0.15, 0.18, 0.4), "b": share(0.82, 0.15, 1.0, 0.4), "e": share(0.0, 0.6, 0.18, 0.85),
            "c": share(0.82, 0.6, 1.0, 0.85)}
    shown = "".join(sorted(bar for bar, value in bars.items() if value > 0.45))
    for digit, segments in SEGMENTS.items():
        if "".join(sorted(segments)) == shown:
            return digit
    return None


def text_boxes(shot):
    """The boxes of the names and bubbles the scene record beside the shot lists, widened by their outline; None
    without a record."""
    scene = scene_check.beside(shot)
    if scene is None:
        return None
    return [(t.box[0] - 2, t.box[1] - 2, t.box[2] + 2, t.box[3] + 2) for t in scene if t.kind in ("name", "bubble")]


# A digit's yellow over a dark ground: this bright at least (white over a lit one), and brighter than the ground
# DIGIT_AWAY pixels to both sides of it (the "1" over a trunk's edge: 181 to 190, the trunk 40 and the sky 123).
DIGIT_DARK_LIT, DIGIT_AWAY = 150, 4
# Over the light water or the sand the light a digit adds turns nearly white, its blue as strong as its yellow: red and
# green this high at least (the "234" over the lake's shallows: 203 to 225).
DIGIT_WHITE = 200


def listed_runs(columns, xs, boxes):
    """The runs of lit columns (indices into xs) read as the listed digits' boxes hold them: the pieces of one digit
    join (a bar across a "4" lighting one pixel of a column splits it), and light outside every box, another effect's
    beside them, is none of theirs."""
    found = []
    for first, last in columns:
        middle = (xs[first] + xs[last]) / 2
        box = next((box for box in sorted(boxes) if box[0] <= middle < box[2]), None)
        if box is None:
            continue
        if found and found[-1][1] == box:
            found[-1] = ((found[-1][0][0], last), box)
        else:
            found.append(((first, last), box))
    return [run for run, _ in found]


def damage_problems(shot, layout):
    """The damage's digits over the target: as many glyphs side by side as the number has digits, apart, and read
    left to right they give the number."""
    found = []
    places = characters(layout)
    for vid, number in layout.get("damage", []):
        if vid not in places:
            found.append("no character %d in the layout for the damage's digits" % vid)
            continue
        # They rise from the target's height: above its feet, as tall as a person at most.
        feet = places[vid]["feet"]
        area = (feet[0] - 160, feet[1] - 230, feet[0] + 160, feet[1] - 10)
        picture = load(shot, area, colour=True)
        if isinstance(picture, str):
            return [picture]
        texts = text_boxes(shot)
        # Where the client drew this target's digits (none without a scene record beside the shot).
        digits = [t.box for t in scene_check.beside(shot) or [] if t.kind == "digit" and
                  t.name.split()[:1] == [str(vid)]]
        xs = range(max(0, area[0]), min(picture.width, area[2]))
        ys = range(max(0, area[1]), min(picture.height, area[3]))

        def over_dark(x, y):
            # Over a dark ground (a trunk) the light a digit adds stays under white: inside the digits' boxes its
            # yellow then stands above the ground on both sides of its bar, as the scene check reads a digit, outside
            # the names (a figure's yellow beside them is none).
            if not any(left <= x < right and top <= y < bottom for left, top, right, bottom in digits):
                return False
            bright = picture.brightness(x, y)
            for dx, dy in ((DIGIT_AWAY, 0), (0, DIGIT_AWAY)):
                sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
                if None in sides:
                    continue
                ground = max(sides)
                if bright > ground + max(scene_check.DIGIT_LEAST, min(scene_check.DIGIT_RISE,
                                                                      scene_check.DIGIT_HEADROOM * (255 - ground))):
                    return not any(left <= x < right and top <= y < bottom for left, top, right, bottom in texts)
            return False

        # The digits are drawn adding light: far brighter than what is around them, and yellow, which tells them from
        # the white and red of the name they may still touch. Over the water or the sky the light they add turns
        # white: where the scene record tells where the names are, a white pixel outside them is a digit's too.
        def lit(x, y):
            bright = picture.brightness(x, y)
            if bright is None or bright <= DIGIT_DARK_LIT:
                return False
            # A bar of a digit may fill its block: its own light lifts the block's mean.
            above = bright - luma(picture.block_colour(x, y))
            r, g, b = picture.colour(x, y)
            if g > 140 and b < min(r, g) - 40:
                return above > 10 and (bright > 200 or over_dark(x, y))
            if bright <= 200:
                return False
            return above > 25 and texts is not None and min(r, g) > DIGIT_WHITE and not any(
                left <= x < right and top <= y < bottom for left, top, right, bottom in texts)
        columns = runs([sum(1 for y in ys if lit(x, y)) >= 2 for x in xs])
        if digits:
            columns = listed_runs(columns, xs, digits)
        glyphs = []
        for first, last in columns:
            rows = runs([any(lit(x, y) for x in range(xs[first], xs[last] + 1)) for y in ys], gap=3)
            if rows:
                tallest = max(rows, key=lambda r: r[1] - r[0])
                glyphs.append((xs[first], ys[tallest[0]], xs[last], ys[tallest[1]]))
        # Specks are no glyphs: a glyph is at least half as tall as the tallest.
        tallest = max((g[3] - g[1] for g in glyphs), default=0)
        glyphs = [g for g in glyphs if g[3] - g[1] >= tallest // 2 and tallest >= 7]
        text = "".join("?" if d is None else str(d) for d in (read_digit(lit, g) for g in glyphs))
        if len(glyphs) != len(str(number)):
            found.append("the damage %d shows as %d glyph(s) side by side over the target, not %d (%s)"
                         % (number, len(glyphs), len(str(number)), text or "none"))
        # A digit the name or a late frame still covers in part reads as "?"; a wrong digit or most unread fail.
        elif any(c not in ("?", d) for c, d in zip(text, str(number))) or text.count("?") * 2 > len(text):
            found.append("the damage %d reads %s over the target" % (number, text))
    return found


# A name's glyphs lie in their outline, a stroke 1 or 2 pixels wide: the outline's pixels this much darker (luma) than
# the glyphs' colour.
NAME_OUTLINE = 60


def name_colour_problems(shot, layout):
    """Each party member's name over it in the party colour: its glyphs' pixels take that colour, which the ground
    around the name does not."""
    found = []
    places = characters(layout)
    for vid, r, g, b in layout.get("party", []):
        if vid not in places:
            found.append("no character %d in the layout for its name" % vid)
            continue
        x, y = places[vid]["name"]
        text = (x - 40, y - 16, x + 48, y + 1)
        around = (x - 64, y - 28, x + 72, y + 10)
        picture = load(shot, around, colour=True)
        if isinstance(picture, str):
            return [picture]
        expected = (r, g, b)
        glyph_luma = luma(expected)

        def dark(px, py):
            value = picture.brightness(px, py)
            return value is not None and value < glyph_luma - NAME_OUTLINE

        def matches(px, py):
            # A glyph's pixel in the colour, inside its stroke: its dark outline on both sides across or down. The
            # sky or the lake round the name may be near the party's light blue, but not inside an outline.
            c = picture.colour(px, py)
            return c is not None and sum((c[i] - expected[i]) ** 2 for i in range(3)) < 70 ** 2 and any(
                any(dark(px - d * dx, py - d * dy) for d in (1, 2)) and any(dark(px + d * dx, py + d * dy)
                                                                           for d in (1, 2))
                for dx, dy in ((1, 0), (0, 1)))

        inside = [(px, py) for px in range(text[0], text[2]) for py in range(text[1], text[3])]
        outside = [(px, py) for px in range(around[0], around[2]) for py in range(around[1], around[3])
                   if not (text[0] <= px < text[2] and text[1] <= py < text[3])]
        inside = [p for p in inside if 0 <= p[0] < picture.width and 0 <= p[1] < picture.height]
        # Another member's name beside this one is in the party colour as well: it is no ground.
        others = [t.box for t in scene_check.beside(shot) or [] if t.kind == "name" and t.name != str(vid)]
        outside = [p for p in outside if 0 <= p[0] < picture.width and 0 <= p[1] < picture.height and
                   not any(left - 2 <= p[0] < right + 2 and top - 2 <= p[1] < bottom + 2
                           for left, top, right, bottom in others)]
        hits = sum(1 for p in inside if matches(*p))
        background = sum(1 for p in outside if matches(*p)) / max(1, len(outside))
        if hits < 15 or hits / max(1, len(inside)) < 3 * background:
            found.append("the name of party member %d is not drawn in the party colour %02x%02x%02x (%d pixels of it)"
                         % (vid, r, g, b, hits))
    return found


def reply_lines(record):
    """The text lines of the quest's last reply, as the server's record keeps it: [ENTER] ends a line, other
    commands draw nothing."""
    replies = [line.split(", the reply ", 1)[1] for line in record
               if line.startswith("tour quest: answer ") and ", the reply " in line]
    if not replies:
        return None
    lines = re.split(r"\[ENTER\]", replies[-1])
    return [text for text in (re.sub(r"\[[^\]]*\]", "", line) for line in lines) if text]


def dialogue_problems(shot, layout, record):
    """The dialogue's text as the engine lays it: a line closes after the window's letters a line, so no line of the
    text may run longer (it would break inside a word), and the screenshot shows one row of text a line, a line step
    apart, starting at the box's top."""
    found = []
    for x, y, width, letters, step in layout.get("dialogue", []):
        lines = reply_lines(record)
        if lines is None:
            return ["the server's record keeps no quest reply"]
        rows = 0
        for text in lines:
            for cut in range(letters, len(text), letters):
                if text[cut - 1] != " " and text[cut] != " ":
                    found.append("the dialogue breaks \"%s\" inside a word after %d letters: \"%s\" / \"%s\""
                                 % (text, letters, text[cut - letters:cut], text[cut:cut + letters]))
            rows += max(1, -(-len(text) // letters))
        visible = 5
        picture = load(shot, (x, y, x + width, y + visible * step))
        if isinstance(picture, str):
            return [picture]

        def ink(row):
            # The text's bright pixels on the window's dark panel.
            return sum(1 for py in range(y + row * step + 2, y + row * step + step - 2)
                       for px in range(x, min(x + width, picture.width)) if (picture.brightness(px, py) or 0) > 150)
        shown = [ink(row) > 12 for row in range(visible)]
        if shown != [row < rows for row in range(visible)]:
            found.append("the dialogue shows text on rows %s of its box, the engine lays %d line(s) of text (%s)"
                         % ([i for i, s in enumerate(shown) if s], rows, " / ".join(lines)))
    return found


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
        picture = load(shot, (x, y, x + width, y + height), colour=True)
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


def board_problems(layout):
    """Every text of a step's board inside the board."""
    found = []
    boards = layout.get("board", [])
    for tx, ty, tw, th in layout.get("text", []):
        if not any(bx <= tx and tx + tw <= bx + bw and by <= ty and ty + th <= by + bh for bx, by, bw, bh in boards):
            found.append("a text at %d %d, %d wide, runs out of its board" % (tx, ty, tw))
    return found


def problems(folder, record):
    """What the step screenshots of the folder show wrong, each named with its screenshot."""
    found = []
    for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))):
        layout = read_layout(os.path.splitext(shot)[0] + ".layout")
        try:
            found += ["%s: %s" % (shot, problem) for problem in
                      board_problems(layout) + damage_problems(shot, layout) + name_colour_problems(shot, layout) +
                      dialogue_problems(shot, layout, record) + atlas_problems(shot, layout)]
        except ValueError as error:
            # A broken record is named by shot_records.py; the check goes on with the next shot.
            found.append("%s: its scene cannot be read: %s" % (shot, error))
    return found
