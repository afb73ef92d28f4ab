"""The damage digits over a figure hit, drawn by the effects' pass adding light. Two judgements: each digit the scene
lists lit above the ground in its box and read as its own digit (digit_problems(), digits_problems() for a shot's all),
on every shot of the world; and the digits the layout names for the step's damage ("damage <vid> <number>") read left
to right as the number, as many glyphs side by side as it has digits (damage_problems()). Both read a glyph's seven
bars with read_digit()."""
import jpeg_blocks
import records
import scene_check
import tally

# The bars of a seven-bar digit (tools/demodata draws the damage's digits so): top, upper right, lower right, bottom,
# lower left, upper left, middle.
SEGMENTS = {0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg",
            9: "abcdfg"}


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
    if height < 7:
        return None

    def share(x0, y0, x1, y1):
        # Fractions of the box; at least one pixel each way.
        xs = range(left + int(x0 * width), max(left + int(x0 * width) + 1, left + int(x1 * width)))
        ys = range(top + int(y0 * height), max(top + int(y0 * height) + 1, top + int(y1 * height)))
        cells = [(x, y) for x in xs for y in ys]
        return sum(1 for c in cells if lit(*c)) / len(cells)

    # A "1" fills only its right bars: a narrow box is one (its bar two pixels wide where it falls on whole pixels).
    if width < height * 0.35:
        return 1 if share(0.0, 0.1, 1.0, 0.9) > 0.5 else None
    if width < 3:
        return None
    bars = {"a": share(0.3, 0.0, 0.7, 0.12), "d": share(0.3, 0.88, 0.7, 1.0), "g": share(0.3, 0.44, 0.7, 0.56),
            "f": share(0.0, 0.15, 0.18, 0.4), "b": share(0.82, 0.15, 1.0, 0.4), "e": share(0.0, 0.6, 0.18, 0.85),
            "c": share(0.82, 0.6, 1.0, 0.85)}
    shown = "".join(sorted(bar for bar, value in bars.items() if value > 0.45))
    for digit, segments in SEGMENTS.items():
        if "".join(sorted(segments)) == shown:
            return digit
    return None


def text_boxes(shot):
    """The boxes of the names and bubbles the scene record beside the shot lists, and of every text the text record
    says the frame drew (a name's level beside it is a text of its own), widened by their outline; None without a
    scene record."""
    scene = records.scene_beside(shot)
    if scene is None:
        return None
    boxes = [t.box for t in scene if t.kind in ("name", "bubble")]
    try:
        drawn = records.texts_beside(shot)
    except ValueError:
        drawn = None  # the records' check names a broken record
    if drawn is not None:
        boxes += [(int(t.pen[0]), int(t.pen[1]), int(t.pen[0]) + t.width, int(t.pen[1]) + t.height) for t in drawn[0]]
    return [(left - 2, top - 2, right + 2, bottom + 2) for left, top, right, bottom in boxes]


# A listed digit a text covers over this share of its box or more is not read: the name and its level, drawn after the
# effects, hide its bars (a late frame's digits still rising through the target's name).
DIGIT_COVERED = 0.1


def covered(box, texts):
    """Whether the texts' boxes cover DIGIT_COVERED of the box or more."""
    left, top, right, bottom = box
    area = max(1, (right - left) * (bottom - top))
    return any(max(0, min(right, r) - max(left, l)) * max(0, min(bottom, b) - max(top, t)) >= DIGIT_COVERED * area
               for l, t, r, b in texts or [])


# A digit's yellow over a dark ground: this bright at least (white over a lit one), and brighter than the ground
# DIGIT_SIDE pixels to both sides of it (the "1" over a trunk's edge: 181 to 190, the trunk 40 and the sky 123).
DIGIT_DARK_LIT, DIGIT_SIDE = 150, 4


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
    places = records.characters(layout)
    for vid, number in layout.get("damage", []):
        tally.in_view("damage")
        if vid not in places:
            found.append("no character %d in the layout for the damage's digits" % vid)
            continue
        # They rise from the target's height: above its feet, as tall as a person at most.
        feet = places[vid].feet
        area = (feet[0] - 160, feet[1] - 230, feet[0] + 160, feet[1] - 10)
        picture = jpeg_blocks.load_area(shot, area, colour=True)
        if isinstance(picture, str):
            return [picture]
        texts = text_boxes(shot)
        # Where the client drew this target's digits (none without a scene record beside the shot).
        digits = [t.box for t in records.scene_beside(shot) or [] if t.kind == "digit" and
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
            for dx, dy in ((DIGIT_SIDE, 0), (0, DIGIT_SIDE)):
                sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
                if None in sides:
                    continue
                ground = max(sides)
                if bright > ground + max(DIGIT_LEAST, min(DIGIT_RISE,
                                                                      DIGIT_HEADROOM * (255 - ground))):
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
            above = bright - jpeg_blocks.weighted_luma(picture.block_colour(x, y))
            r, g, b = picture.colour(x, y)
            if g > 140 and b < min(r, g) - 40:
                return above > 10 and (bright > 200 or over_dark(x, y))
            if bright <= 200 or above <= 25 or texts is None:
                return False
            # Over a dusky sky the light turns a pale cyan short of white: inside a listed digit's box it still
            # stands far above the sky on both sides of its bar.
            if min(r, g) <= DIGIT_WHITE:
                return over_dark(x, y)
            return not any(left <= x < right and top <= y < bottom for left, top, right, bottom in texts)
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
        # A glyph a text covers is not read: the name and its level, drawn after the effects over a late frame's
        # digits still rising through them, hide some of its bars, and what is left may read as no digit or as
        # another (a "3" whose lower bars the level hides reads "0"). Its box is the listed digit's that holds its
        # middle, or where none is listed its columns over the rows of all the number's glyphs (what a text hides
        # leaves a glyph shorter than the others).
        rows = (min((g[1] for g in glyphs), default=0), max((g[3] for g in glyphs), default=0) + 1)
        hidden = [covered(next((box for box in digits if box[0] <= (g[0] + g[2]) / 2 < box[2]),
                               (g[0], rows[0], g[2] + 1, rows[1])), texts) for g in glyphs]
        unread = sum(1 for c, h in zip(text, hidden) if c == "?" and not h)
        tally.judged("damage")
        if len(glyphs) != len(str(number)):
            found.append("the damage %d shows as %d glyph(s) side by side over the target, not %d (%s)"
                         % (number, len(glyphs), len(str(number)), text or "none"))
        # A wrong digit where no text covers it, or most of those uncovered unread, fail.
        elif any(c not in ("?", d) for c, d, h in zip(text, str(number), hidden) if not h) or \
                unread * 2 > hidden.count(False):
            found.append("the damage %d reads %s over the target%s" % (
                number, text, " (%d under a text, not read)" % hidden.count(True) if any(hidden) else ""))
    return found


# A damage digit adds light, so the effects pass claims none of its pixels: of the pixels of its box nothing covers,
# those brighter than the ground under them (lit_pixels: the ground on both sides, a DIGIT_AWAY-th of the box's
# height away, past a bar's width) are DIGIT_LIT of them for each bar of its seven at least; and read as a seven-bar
# digit (digits_check.read_digit), they show its own. Brighter means DIGIT_RISE, or over a bright ground (the sky, the
# lit lake), where the added light reaches white sooner, half the light left above it (DIGIT_HEADROOM), DIGIT_LEAST
# at least.
DIGIT_RISE, DIGIT_HEADROOM, DIGIT_LEAST, DIGIT_LIT, DIGIT_AWAY = 50, 0.5, 12, 0.012, 6


# A text's glyphs blur into the pixels this far round them.
TEXT_BLUR = 1


# Of its lit pixels, this share at least lies in its glyph (the columns and rows that hold its bars).
DIGIT_INSIDE = 0.8


# Where the glyph lies in a digit's box, shares of its width and height in from the left, top, right and bottom (the
# demo's digit pictures); a digit is judged only where this share of its own bars' pixels at least can be read, not
# hidden by a nearer figure or a text (the ground beside a "1" behind the head tells nothing of it).
DIGIT_GLYPH, DIGIT_BARS_READ = (0.22, 0.15, 0.15, 0.1), 0.3


def digit_problems(thing, picture, passes, scene):
    """A damage digit lights a fair share of its box for the bars it has, and the lit pixels show it."""
    left, top, right, bottom = thing.box
    least_height, least_width = scene_check.LEAST["digit"]
    if bottom - top < least_height or right - left < least_width:
        return []
    tally.in_view("digits")
    # What another listed thing drew in its box is no light of the digit's (the stripes of a figure beside it),
    # whichever is listed nearer.
    nearer = [other for other in scene if other is not thing and other.kind not in ("sky", "water", "digit", "effect")]
    # A name or a bubble lies over the digit: its text's glyphs and outline (the interface drew them) and their blur
    # (TEXT_BLUR pixels round) are no light of the digit; between its letters the digit shows.
    texts = [other.box for other in scene if other.kind in ("name", "bubble")]
    text_drawn = {(x + dx, y + dy) for left, top, right, bottom in texts
                  for y in range(max(0, top), min(passes.height, bottom))
                  for x in range(max(0, left), min(passes.width, right)) if passes.at(x, y) == "interface"
                  for dx in range(-TEXT_BLUR, TEXT_BLUR + 1) for dy in range(-TEXT_BLUR, TEXT_BLUR + 1)}
    not_trees = [other for other in nearer if other.kind != "tree"]

    def ground(x, y):
        # Not what the interface (a text's letters and outline) or a nearer thing drew there; a trunk listed nearer
        # may stand behind the digit (see below), and is ground.
        drawn = passes.at(x, y)
        return drawn == "effects" or not scene_check.covered(thing, x, y, drawn, not_trees)

    def across_ground(x, y, dx, dy):
        # A bar's light is read against the ground a bar's width and more away across it: where a text or a nearer
        # thing drew there (a chat line's white over a flat bar, the head beside an upright one), it cannot show.
        return all(ground(x + sx, y + sy) for sx, sy in ((-dx, -dy), (dx, dy))
                   if 0 <= x + sx < picture.width and 0 <= y + sy < picture.height)

    everything = [(x, y) for y in range(max(0, top), min(picture.height, bottom))
                  for x in range(max(0, left), min(picture.width, right))]
    seen = [(x, y) for x, y in everything
            if (passes.at(x, y) == "effects" or not scene_check.covered(thing, x, y, passes.at(x, y), nearer)) and
            picture.brightness(x, y) is not None and
            (x, y) not in text_drawn]
    # Over ground so light that white rises less than a digit's least light above it (a sunlit white shore) no digit
    # can show: those pixels are judged as covered ones.
    away = max(2, (bottom - top) // DIGIT_AWAY)
    seen = [(x, y) for x, y in seen if has_room(picture, x, y, away)]
    if len(seen) < scene_check.JUDGED or len(seen) < scene_check.OPEN_SHARE * len(everything):
        return []
    # A tree's depth is its crown's nearest corner: its trunk listed nearer may stand behind the digit and show its
    # light. Whether the digit is drawn is told by those pixels too; it is read only where nothing is listed nearer.
    looked = set(seen)
    trunks = [(x, y) for x, y in everything if (x, y) not in looked and picture.brightness(x, y) is not None and
              passes.at(x, y) == records.PASS["tree"] and
              not scene_check.covered(thing, x, y, passes.at(x, y), not_trees) and
              (x, y) not in text_drawn and has_room(picture, x, y, away)]
    digit = records.digit_of(*(thing.name.split() + ["?", "?"])[1:3])
    own = bar_pixels(digit, thing.box)
    looked |= set(trunks)
    if sum(1 for (x, y), (dx, dy) in own.items() if (x, y) in looked and across_ground(x, y, dx * away, dy * away)) < \
            DIGIT_BARS_READ * len(own):
        return []
    lit = lit_pixels(seen + trunks, picture, thing.box)
    tally.judged("digits")
    bars = len(SEGMENTS.get(digit, "abcdefg"))
    if len(lit) < DIGIT_LIT * bars * len(seen + trunks):
        return ["%s is not drawn: %d of the %d pixels looked at in its box %d %d %d %d lit above the ground" %
                ((thing.label(), len(lit), len(seen + trunks)) + tuple(thing.box))]
    if len(seen) < len(everything):
        return []  # read only whole: a bar under a name reads as none
    # The glyph: the lit pixels its bars join (a speck or a pebble of the ground lies apart); a "1" three pixels wide.
    # Scaled down, a bar may end a pixel short of the next one's corner: a one-pixel gap still joins them.
    bars_lit = scene_check.largest_patch(lit, reach=2)
    columns = [x for x, y in bars_lit if sum(1 for other in bars_lit if other[0] == x) >= 2]
    rows = [y for x, y in bars_lit if sum(1 for other in bars_lit if other[1] == y) >= 2]
    if not columns or not rows:
        return ["%s shows no digit: %d of the %d pixels looked at lit, apart" % (thing.label(), len(lit), len(seen))]
    glyph = (min(min(columns), max(columns) - 2), min(rows), max(columns), max(rows))
    shown = read_digit(lambda x, y: (x, y) in lit, glyph)
    # A digit's bars round dark holes, and nothing else lit in its box (a bright edge behind it fills its glyph).
    inside = sum(1 for x, y in lit if glyph[0] <= x <= glyph[2] and glyph[1] <= y <= glyph[3])
    if shown not in (None, 1) and holes_lit(lit, glyph) or inside < DIGIT_INSIDE * len(lit):
        shown = None
    if shown != digit:
        return ["%s shows %s: %d of the %d pixels looked at lit, %d %d %d %d" %
                ((thing.label(), "no digit" if shown is None else "a %d" % shown, len(lit), len(seen)) + glyph)]
    return []


def bar_pixels(digit, box):
    """{pixel: the way across its bar} of the digit's bars (all seven for an unknown one) where its glyph lies in the
    box."""
    width, height = box[2] - box[0], box[3] - box[1]
    left, top = box[0] + round(DIGIT_GLYPH[0] * width), box[1] + round(DIGIT_GLYPH[1] * height)
    right, bottom = box[2] - round(DIGIT_GLYPH[2] * width), box[3] - round(DIGIT_GLYPH[3] * height)
    thick, middle = max(2, (right - left) // 4), (top + bottom) // 2
    bars = {"a": (left, top, right, top + thick), "g": (left, middle - thick // 2, right, middle + (thick + 1) // 2),
            "d": (left, bottom - thick, right, bottom), "f": (left, top, left + thick, middle),
            "b": (right - thick, top, right, middle), "e": (left, middle, left + thick, bottom),
            "c": (right - thick, middle, right, bottom)}
    return {(x, y): (0, 1) if bar in "agd" else (1, 0) for bar in SEGMENTS.get(digit, "abcdefg")
            for x0, y0, x1, y1 in [bars[bar]] for x in range(x0, x1) for y in range(y0, y1)}


def has_room(picture, x, y, away):
    """Whether the ground a bar's width and more away on both sides, across or down, leaves a digit's light room to
    rise above it."""
    for dx, dy in ((away, 0), (0, away)):
        sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
        if None not in sides and max(sides) + DIGIT_LEAST < 255:
            return True
    return False


def lit_pixels(seen, picture, box):
    """The pixels brighter than the ground on both sides of them, across or down, a bar's width and more away (the
    ground under a digit may be lit unevenly: the trunk and the bright sky at the horizon behind it), by so much as the
    light left above that ground lets the digit's light rise."""
    away = max(2, (box[3] - box[1]) // DIGIT_AWAY)

    def lit(x, y):
        value = picture.brightness(x, y)
        for dx, dy in ((away, 0), (0, away)):
            sides = (picture.brightness(x - dx, y - dy), picture.brightness(x + dx, y + dy))
            if None not in sides:
                ground = max(sides)
                if value > ground + max(DIGIT_LEAST, min(DIGIT_RISE, DIGIT_HEADROOM * (255 - ground))):
                    return True
        return False
    return {(x, y) for x, y in seen if lit(x, y)}


def holes_lit(lit, glyph):
    """Whether the middles of a seven-bar glyph's two holes are lit, as no digit's are."""
    left, top, right, bottom = glyph
    width, height = right - left + 1, bottom - top + 1
    for y0, y1 in ((0.2, 0.36), (0.64, 0.8)):
        cells = [(x, y) for x in range(left + int(0.35 * width), left + max(int(0.35 * width) + 1, int(0.65 * width)))
                 for y in range(top + int(y0 * height), top + max(int(y0 * height) + 1, int(y1 * height)))]
        if sum(1 for cell in cells if cell in lit) > len(cells) // 2:
            return True
    return False


def digits_problems(picture, passes, scene):
    """The damage digits of the scene alone (a step's screenshot, where the rest is not judged)."""
    return [problem for thing in scene or [] if thing.kind == "digit"
            for problem in digit_problems(thing, picture, passes, scene)]
