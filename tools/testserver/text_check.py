"""Whether the texts a screenshot shows say what they should: the client writes beside the screenshot, with
VESK_SCREENSHOT_SCENE=1, each text its last drawn frame drew ("<shot>.text", app/demo/ScreenShotText.h): the string it
should say (a name its character's own name), the pen it was drawn from, and the mask of what its glyphs cover when the
font draws that string as it should (made afresh from the font, not from the glyph cache or the text's layout), with
the windows drawn after it. Each text is judged against the screenshot's luma where nothing drawn after it lies: the
mask and the pixels correlate (glyphs lighter or darker than what lies round them, against their outline over the
world or the board under them), the mask moved a pixel each way at most (the pen's fraction and the picture's JPEG);
then each glyph, at the place the whole text matched best. A text half a glyph aside, other glyphs, glyphs missing or
garbled match poorly. shot_problems() names each text that does not read as it should (records.read_texts reads the
record). Beside it: a name or a bubble the scene lists shows text at all (shows_text_problems()), the party members'
names in the party's colour, the quest dialogue's lines as the text engine lays them and every text of a step's board
inside the board, where the tour's layout places them."""
import math
import os
import re
import sys

import jpeg_blocks
import records
import tally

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
        tally.in_view("texts")
        judged = judge(thing, picture, over)
        if judged is None:
            continue
        tally.judged("texts")
        score, shift, shown, ink = judged
        # A text without its outline over a varied ground may not read at all: its outline is named first.
        found += outline_problems(thing, picture, over, shift)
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


# A text drawn with its outline has a dark rim: the pixels beside its glyphs (the outline's four shifts of a pixel)
# darker than those a pixel further out, the world or the board round it. Judged where what lies round the rim is
# lit (RIM_GROUND luma at least), on RIM_LEAST pixels at least each of the rim and of what lies round it; a rim whose
# mean luma is not RIM_DARKER under what lies round it has no outline. A clean tour and visit: the 206 outlined texts
# judged (names, levels, bubbles, boards' lines) 0.04 of it at most (their rim black); drawn without their outline
# 0.87 and up.
RIM_GROUND, RIM_LEAST, RIM_DARKER = 60, 20, 0.6


def rim_levels(thing, picture, over, at):
    """(the rim's mean luma, that of what lies a pixel further out, how many of each) of the text's mask placed at at,
    on the pixels open (none hidden by what is drawn after it, none on another glyph)."""
    rim, beyond = [], []
    near = near_ink(thing)
    for (mx, my), ink in near.items():
        if ink:
            continue
        x, y = at[0] + mx, at[1] + my
        value = picture.brightness(x, y) if open_at(picture, over, x, y) else None
        if value is not None:
            rim.append(value)
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            if (mx + dx, my + dy) in near:
                continue
            value = picture.brightness(x + dx, y + dy) if open_at(picture, over, x + dx, y + dy) else None
            if value is not None:
                beyond.append(value)
    if not rim or not beyond:
        return None
    return sum(rim) / len(rim), sum(beyond) / len(beyond), min(len(rim), len(beyond))


def outline_problems(thing, picture, over, shift):
    """A text the record says is drawn with its outline shows its dark rim (see RIM_GROUND)."""
    if not thing.outline:
        return []
    x0, y0 = thing.origin()
    levels = rim_levels(thing, picture, over, (x0 + shift[0], y0 + shift[1]))
    if levels is None:
        return []
    rim, beyond, count = levels
    if count < RIM_LEAST or beyond < RIM_GROUND or rim < RIM_DARKER * beyond:
        return []
    return ["%s is drawn without its outline: the rim beside its glyphs reads luma %d, what lies round it %d (an "
            "outline is %d%% of that at most)" % (thing.label(), rim, beyond, RIM_DARKER * 100)]


def shot_problems(shot):
    """The texts of a screenshot, judged; [] when the client wrote no record of them beside it."""
    record = records.texts_beside(shot)
    if record is None:
        return []
    texts, covers = record
    boxes = [thing.box() for thing in texts]
    if not boxes:
        return []

    # The blocks a box touches and those round them.
    picture = jpeg_blocks.read_round(shot, [(left - 8, top - 8, right + 8, bottom + 8)
                                            for left, top, right, bottom in boxes])
    return text_problems(picture, texts, covers)


def scores(shot):
    """[(label, score, shift, least glyph score)] of the texts judged on a screenshot, for measuring the thresholds."""
    texts, covers = records.texts_beside(shot)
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


# Text: this many of its pixels far from the mean of their box (glyphs against their outline or the ground).
TEXT_CONTRAST, TEXT_PIXELS = 40, 6


def shows_text_problems(thing, picture, own):
    """A name or a bubble shows text: pixels far from their block's mean."""
    contrast = sum(1 for x, y in own if picture.brightness(x, y) is not None and
                   abs(picture.brightness(x, y) - jpeg_blocks.luma(picture.block_colour(x, y))) > TEXT_CONTRAST)
    if contrast < TEXT_PIXELS:
        return ["%s shows no text: %d pixels of it against the ground" % (thing.label(), contrast)]
    return []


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
        picture = jpeg_blocks.load_area(shot, (x, y, x + width, y + visible * step))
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


def board_problems(layout):
    """Every text of a step's board inside the board."""
    found = []
    boards = layout.get("board", [])
    for tx, ty, tw, th in layout.get("text", []):
        if not any(bx <= tx and tx + tw <= bx + bw and by <= ty and ty + th <= by + bh for bx, by, bw, bh in boards):
            found.append("a text at %d %d, %d wide, runs out of its board" % (tx, ty, tw))
    return found


if __name__ == "__main__":
    import sys
    for path in sys.argv[1:]:
        for label, score, shift, least in scores(path):
            print("%s: %s: %.2f shift %s glyphs %s" % (os.path.basename(path), label, score, shift,
                                                      "-" if least is None else "%.2f" % least))
