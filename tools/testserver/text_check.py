"""Whether the texts a screenshot shows say what they should: the client writes beside the screenshot, with
VESK_SCREENSHOT_SCENE=1, each text its last drawn frame drew ("<shot>.text", app/demo/ScreenShotText.h): the string it
should say (a name its character's own name), the pen it was drawn from, and the mask of what its glyphs cover when the
font draws that string as it should (made afresh from the font, not from the glyph cache or the text's layout), with
the windows drawn after it. Each text is judged against the screenshot's luma where nothing drawn after it lies: the
mask and the pixels correlate (glyphs lighter or darker than what lies round them, against their outline over the
world or the board under them), the mask moved a pixel each way at most (the pen's fraction and the picture's JPEG);
then each glyph, at the place the whole text matched best. A text half a glyph aside, other glyphs, glyphs missing or
garbled match poorly. problems() names each text that does not read as it should; read() gives the record."""
import math
import os

import jpeg_blocks

# A text is judged when this many pixels of its glyphs at least lie on the screen and under nothing drawn after it,
# and that is this share of them.
TEXT_INK, OPEN_SHARE = 20, 0.8
# A glyph is judged when this many pixels of it are open and that is all of them but a few.
GLYPH_INK, GLYPH_OPEN = 8, 0.9
# Round the mask, this many pixels of what lies beside its glyphs take part (the outline, the board under them).
MARGIN = 2
# The mask is moved this many pixels each way to find where the text matches best.
SHIFT = 1
# The least correlation of a whole text and of one of its glyphs with its mask. Measured on a clean tour and demo
# visit (256 texts: names, levels, bubbles, the chat's lines, the boards' lines): whole texts 0.99 and up, glyphs 0.96
# and up, at the pen's own pixel. Programs broken on purpose: every glyph half its cell aside 0.43 at most, each
# glyph's place in the glyph cache moved half a cell 0.42, names showing another character's 0.44, the chat's lines cut
# at 60 pixels 0.55.
TEXT_LEAST, GLYPH_LEAST = 0.8, 0.7


class Text:
    def __init__(self, kind, owner, order, pen, outline, says, glyphs, width, height, covered):
        self.kind, self.owner, self.order, self.pen, self.outline = kind, owner, order, pen, outline
        self.says, self.glyphs, self.width, self.height, self.covered = says, glyphs, width, height, covered

    def label(self):
        if self.kind == "name":
            return 'the name of character %s ("%s")' % (self.owner, self.says)
        if self.kind == "bubble":
            return 'the chat bubble of character %s ("%s")' % (self.owner, self.says)
        return 'the text "%s" at %d %d' % (self.says, self.pen[0], self.pen[1])

    def origin(self):
        return int(math.floor(self.pen[0] + 0.5)), int(math.floor(self.pen[1] + 0.5))

    def box(self, dx=0, dy=0):
        x, y = self.origin()
        return x + dx, y + dy, x + dx + self.width, y + dy + self.height

    def ink(self, mx, my):
        return 0 <= mx < self.width and 0 <= my < self.height and self.covered[my * self.width + mx] == "1"


def text(kind="text", owner="-", order=1, pen=(0, 0), rows=(), glyphs=None, says="x", outline=False):
    """A Text from mask rows of "0" and "1" (glyphs: (left, top, width) cells, one for the whole mask by default), for
    tests."""
    width, height = (len(rows[0]) if rows else 0), len(rows)
    return Text(kind, owner, order, pen, outline, says, glyphs or [(0, 0, width)], width, height, "".join(rows))


def read(path):
    """(texts, covers) recorded at path, None when there is no such file; covers are (order, box). A ValueError names
    what is broken."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return None
    if not lines or lines[0] != ["VESK", "text", "1"]:
        raise ValueError("%s: not a text record" % path)
    texts, covers = [], []
    for words in lines[1:]:
        try:
            if words[:1] == ["text"]:
                at = {word: i for i, word in enumerate(words) if word in
                      ("order", "pen", "outline", "font", "says", "glyphs", "mask")}
                says = bytes.fromhex(words[at["says"] + 1]).decode("utf-8", "replace") if words[
                    at["says"] + 1] != "-" else ""
                glyphs = [] if words[at["glyphs"] + 1] == "-" else [
                    tuple(int(v) for v in cell.split(":")) for cell in words[at["glyphs"] + 1].split(",")]
                width, height = int(words[at["mask"] + 1]), int(words[at["mask"] + 2])
                covered = words[at["mask"] + 3]
                if len(covered) != width * height and not (covered == "-" and width * height == 0):
                    raise ValueError("its mask is not %dx%d" % (width, height))
                texts.append(Text(words[1], words[2], int(words[at["order"] + 1]),
                                  (float(words[at["pen"] + 1]), float(words[at["pen"] + 2])),
                                  words[at["outline"] + 1] == "1", says, glyphs, width, height, covered))
            elif words[:1] == ["cover"]:
                covers.append((int(words[1]), tuple(int(w) for w in words[3:7])))
            elif words[:1] not in (["size"], ["end"]) and words:
                raise ValueError("an unknown line")
        except (ValueError, KeyError, IndexError) as error:
            raise ValueError("%s: a broken line %s: %s" % (path, " ".join(words)[:80], error))
    return texts, covers


def beside(shot):
    return read(os.path.splitext(shot)[0] + ".text")


def hidden(thing, texts, covers):
    """The boxes drawn after the text that reach near it: a window or another text there may hide it."""
    left, top, right, bottom = thing.box()
    reach = MARGIN + SHIFT + 1
    return [box for box in [box for order, box in covers if order > thing.order] + [
        other.box() for other in texts if other.order > thing.order]
        if box[0] < right + reach and box[2] > left - reach and box[1] < bottom + reach and box[3] > top - reach]


def correlation(pairs):
    """Pearson's correlation of (mask, luma) pairs; 0 when either does not vary."""
    n = len(pairs)
    if n < 2:
        return 0.0
    sx = sum(m for m, _ in pairs)
    sy = sum(v for _, v in pairs)
    sxx = sum(m * m for m, _ in pairs)
    syy = sum(v * v for _, v in pairs)
    sxy = sum(m * v for m, v in pairs)
    vx, vy = n * sxx - sx * sx, n * syy - sy * sy
    if vx <= 0 or vy <= 1e-9:
        return 0.0
    return (n * sxy - sx * sy) / math.sqrt(vx * vy)


def near_ink(thing, cells=None):
    """{(x, y): ink} of the mask's glyph pixels and those next to them (the outline, or the board or the world right
    beside the strokes): what is judged. What lies further off, inside a glyph's cell or round the text, may be as
    light as the glyphs (a name over the sky)."""
    found = {}
    for my in range(thing.height):
        for mx in range(thing.width):
            if thing.ink(mx, my) and (cells is None or cells(mx, my)):
                found[(mx, my)] = 1
                for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                    if not thing.ink(mx + dx, my + dy):
                        found.setdefault((mx + dx, my + dy), 0)
    return found


def open_at(picture, over, x, y):
    return 0 <= x < picture.width and 0 <= y < picture.height and not any(
        b[0] <= x < b[2] and b[1] <= y < b[3] for b in over)


def score(picture, over, near, at):
    """The correlation of the mask's pixels near its glyphs, placed at at, with the luma of those open; and how many
    glyph pixels of them are open."""
    pairs, shown = [], 0
    for (mx, my), ink in near.items():
        x, y = at[0] + mx, at[1] + my
        value = picture.brightness(x, y) if open_at(picture, over, x, y) else None
        if value is not None:
            pairs.append((ink, value))
            shown += ink
    return abs(correlation(pairs)), shown


def judge(thing, picture, over):
    """(score, shift, open ink, ink) of the text: the best correlation of its mask moved SHIFT pixels at most with the
    luma round its glyphs; None where too little of it shows."""
    x0, y0 = thing.origin()
    near = near_ink(thing)
    ink = sum(near.values())
    best = None
    for dy in range(-SHIFT, SHIFT + 1):
        for dx in range(-SHIFT, SHIFT + 1):
            value, shown = score(picture, over, near, (x0 + dx, y0 + dy))
            if dx == dy == 0 and (shown < TEXT_INK or shown < OPEN_SHARE * ink):
                return None
            if best is None or value > best[0]:
                best = (value, (dx, dy))
    return best[0], best[1], shown, ink


def glyph_scores(thing, picture, over, shift):
    """[(index, score)] of each glyph with enough of it open, at the text's best shift."""
    x0, y0 = thing.origin()
    at = (x0 + shift[0], y0 + shift[1])
    tops = sorted({top for _, top, _ in thing.glyphs}) + [thing.height]
    found = []
    for index, (left, top, cell) in enumerate(thing.glyphs):
        bottom = tops[tops.index(top) + 1]
        # Only this glyph's own pixels: a neighbour's overhang into its cell is left out.
        near = near_ink(thing, lambda mx, my: left <= mx < left + cell and top <= my < bottom)
        ink = sum(near.values())
        value, shown = score(picture, over, near, at)
        if shown >= GLYPH_INK and shown >= GLYPH_OPEN * ink:
            found.append((index, value))
    return found


def text_problems(picture, texts, covers):
    """Each text that shows enough of itself reads as its mask: the whole and each glyph."""
    found = []
    for thing in texts:
        if not thing.width or not thing.height:
            continue
        over = hidden(thing, texts, covers)
        judged = judge(thing, picture, over)
        if judged is None:
            continue
        score, shift, shown, ink = judged
        if score < TEXT_LEAST:
            found.append("%s does not read as its font draws it: its %d glyph pixels on the screen match the "
                         "picture at %.2f (a text that reads %.2f at least)" % (thing.label(), shown, score,
                                                                                  TEXT_LEAST))
            continue
        poor = [(index, value) for index, value in glyph_scores(thing, picture, over, shift) if value < GLYPH_LEAST]
        if poor:
            index, value = min(poor, key=lambda item: item[1])
            character = thing.says[index] if index < len(thing.says) else "?"
            found.append("%s shows %d of its glyphs unlike its font draws them, the worst glyph %d (\"%s\") matching "
                         "the picture at %.2f (a glyph that reads %.2f at least)" %
                         (thing.label(), len(poor), index + 1, character, value, GLYPH_LEAST))
    return found


def shot_problems(shot):
    """The texts of a screenshot, judged; [] when the client wrote no record of them beside it."""
    record = beside(shot)
    if record is None:
        return []
    texts, covers = record
    boxes = [thing.box() for thing in texts]
    if not boxes:
        return []

    def detail(bx, by):
        return any(b[0] - 8 <= bx * 8 + 7 and bx * 8 < b[2] + 8 and b[1] - 8 <= by * 8 + 7 and by * 8 < b[3] + 8
                   for b in boxes)
    with open(shot, "rb") as f:
        picture = jpeg_blocks.read(f.read(), detail)
    return text_problems(picture, texts, covers)


def scores(shot):
    """[(label, score, shift, least glyph score)] of the texts judged on a screenshot, for measuring the thresholds."""
    texts, covers = beside(shot)
    with open(shot, "rb") as f:
        picture = jpeg_blocks.read(f.read(), lambda bx, by: True)
    found = []
    for thing in texts:
        if not thing.width or not thing.height:
            continue
        over = hidden(thing, texts, covers)
        judged = judge(thing, picture, over)
        if judged:
            glyphs = glyph_scores(thing, picture, over, judged[1])
            found.append((thing.label(), judged[0], judged[1], min((v for _, v in glyphs), default=None)))
    return found


if __name__ == "__main__":
    import sys
    for path in sys.argv[1:]:
        for label, score, shift, least in scores(path):
            print("%s: %s: %.2f shift %s glyphs %s" % (os.path.basename(path), label, score, shift,
                                                      "-" if least is None else "%.2f" % least))
