"""Where the names stand, what colour they take and what they say, and whether each item on the ground is drawn where
it lies. The client lists things where the game holds them, not where their drawing put them: a character's box, feet
and head at its position (the scene beside the shot, "<shot>.scene"), an item at the place it was dropped at, and for
each name drawn ("<shot>.text", app/demo/ScreenShotText.h) the pen its character's own position gives it ("at"), the
name colour slot the game chose, that slot's colour and the kind of character the server made. So on every shot where
figures show:
  - each name reads as its character's name (the string the character's table holds) at the pen its own figure gives
    it, and that pen puts it over its own figure's head: a name drawn over another figure, or beside its own, does not;
  - its glyphs take its kind's colour (a monster's, a shopkeeper's, a player's, a party member's as the demo's game
    script registers them), and the slot the game chose is one a character of that kind takes;
  - each item listed on the ground is drawn in its box (the pass that draws the items, "effects", drew a share of what
    nothing nearer covers there).
problems() judges one shot from its parts, shot_problems() from the files beside it, folder_problems() every shot of a
folder."""
import ast
import os

import figures_check
import guard
import jpeg_blocks
import records
import scene_check
import tally
import text_check

GAME_SCRIPT = os.path.join(figures_check.DEMO_DATA, "packs", "root", "game.py")
# The client's name colour slots by the names the game script registers them under (characters/instance/InstanceBase.h);
# the empires' players take 16 + their empire, the plain kinds 0 (monsters), 1 (NPCs) and 2 + empire (players).
SLOTS = {"NAMECOLOR_MOB": 7, "NAMECOLOR_NPC": 8, "NAMECOLOR_PC": 9, "NAMECOLOR_EMPIRE_MOB": 14,
         "NAMECOLOR_EMPIRE_NPC": 15, "NAMECOLOR_EMPIRE_PC": 16, "NAMECOLOR_FUNC": 21, "NAMECOLOR_PK": 22,
         "NAMECOLOR_PVP": 23, "NAMECOLOR_PARTY": 24, "NAMECOLOR_WARP": 25, "NAMECOLOR_WAYPOINT": 26,
         "NAMECOLOR_EXTRA": 31}
# The slots a kind of character takes: a monster's and an NPC's name their kind's own; a player's its empire's, or
# marked a killer, an enemy in a fight, or a member of the party.
KIND_SLOTS = {"mob": {0}, "npc": {1}, "pc": {2, 3, 4, 5, 22, 23, 24}}
WHITE = (255, 255, 255)
# A name stands over its figure's head: its box's middle at most this share of the figure's box's width (NAME_ASIDE
# pixels at least) aside from the head, its lower edge at most NAME_BELOW pixels under the head's point and at most a
# figure's height (feet to head, NAME_ABOVE pixels at least) over it.
NAME_ASIDE_SHARE, NAME_ASIDE, NAME_BELOW, NAME_ABOVE = 0.5, 12, 6, 40
# The brightest share of a name's glyph pixels tells its colour (the rest mix with the dark outline round them); the
# colour is judged from so many of them at least.
NAME_CORE, NAME_CORE_PIXELS = 0.5, 8
# Colours compared by their channels over the largest (how dark a glyph's pixel is aside): a name's is its kind's when
# it lies at most this far from it, or nearer it than any other kind's.
COLOUR_NEAR = 0.2
# An item is judged when its box is this many pixels wide and tall at least, from this many pixels nothing nearer
# covers at least; the items' pass drew this share of those.
ITEM_LEAST, ITEM_JUDGED, ITEM_SHARE = 4, 12, 0.25
ITEM_PASS = "effects"


class Place:
    """Where the game puts a name: its pen, the colour slot and that slot's colour (None before there is a main
    character to choose them against) and the character's kind."""

    def __init__(self, at, slot, colour, kind):
        self.at, self.slot, self.colour, self.kind = at, slot, colour, kind


def read_places(path):
    """{character vid: Place} of the names in the text record at path; {} when there is none. A ValueError names a
    broken line."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return {}
    places = {}
    for words in lines:
        if words[:2] != ["text", "name"] or "mask" not in words:
            continue
        extra = words[words.index("mask") + 4:]
        if extra[:1] != ["at"]:
            continue
        try:
            values = dict(zip(extra[3::2], extra[4::2]))
            slot = int(values["slot"]) if "slot" in values else None
            places[words[2]] = Place((float(extra[1]), float(extra[2])), slot,
                                     tuple(bytes.fromhex(values["colour"])) if slot is not None else None,
                                     values["type"])
        except (ValueError, KeyError, IndexError) as error:
            raise ValueError("%s: a broken name line %s: %s" % (path, " ".join(words[:3]), error))
    return places


def kind_colours(path=GAME_SCRIPT):
    """{slot: (r, g, b)} of the name colours the demo's game script registers."""
    try:
        with open(path) as f:
            tree = ast.parse(f.read())
    except (OSError, SyntaxError):
        return {}
    tables = {node.targets[0].id: ast.literal_eval(node.value) for node in tree.body
              if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name) and
              node.targets[0].id in ("NAME_COLORS", "NAMED_COLORS")}
    colours = {index: tuple(rgb) for index, rgb in tables.get("NAME_COLORS", ())}
    colours.update({SLOTS[name]: tuple(rgb) for name, rgb in tables.get("NAMED_COLORS", ()) if name in SLOTS})
    if 2 in colours:
        colours.update({SLOTS["NAMECOLOR_EMPIRE_PC"] + empire: colours[2] for empire in range(4)})
    return colours


def shade(colour):
    top = max(colour)
    return tuple(c / top for c in colour) if top > 0 else (0.0, 0.0, 0.0)


def apart(a, b):
    return sum((x - y) ** 2 for x, y in zip(shade(a), shade(b))) ** 0.5


def character_names(scene):
    """{vid: the character's Thing} of the figures in view."""
    return {thing.name.split()[0]: thing for thing in scene if thing.kind == "character"}


def placed(text, at):
    """The text moved to the pen at."""
    return records.Text(text.kind, text.owner, text.order, at, text.outline, text.says, text.glyphs, text.width,
                           text.height, text.covered)


def over_head(box, figure):
    """Whether a name's box stands over the figure's head; None when the record gives no head or feet. Aside is
    measured from the head or from the feet, whichever is nearer: a four-legged figure carries its head at its front,
    its name over its middle."""
    head, feet = records.point(figure, "head"), records.point(figure, "feet")
    if head is None or feet is None:
        return None
    width = figure.box[2] - figure.box[0]
    aside = min(abs((box[0] + box[2]) / 2.0 - x) for x in (head[0], feet[0]))
    above = head[1] - box[3]
    return aside <= max(NAME_ASIDE, NAME_ASIDE_SHARE * width) and -NAME_BELOW <= above <= max(NAME_ABOVE,
                                                                                                feet[1] - head[1])


def whose_head(box, figures):
    """The vid of the figure over whose head the box stands, None when none."""
    return next((vid for vid, figure in sorted(figures.items()) if over_head(box, figure)), None)


def name_colour(picture, text, at, over):
    """The mean colour of the brightest of the name's open glyph pixels drawn from pen at, or None."""
    x0, y0 = at
    pixels = []
    for my in range(text.height):
        for mx in range(text.width):
            x, y = x0 + mx, y0 + my
            if text.ink(mx, my) and text_check.open_at(picture, over, x, y):
                colour = picture.colour(x, y)
                if colour is not None:
                    pixels.append(colour)
    pixels.sort(key=lambda c: 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], reverse=True)
    core = pixels[:max(1, int(len(pixels) * NAME_CORE))]
    if len(core) < NAME_CORE_PIXELS:
        return None
    return tuple(sum(c[i] for c in core) / len(core) for i in range(3))


def name_problems(picture, scene, texts, covers, places, colours):
    found = []
    figures = character_names(scene)
    for text in texts:
        if text.kind != "name" or text.owner not in figures or not text.width or not text.height:
            continue
        figure = figures[text.owner]
        tally.in_view("names")
        place = places.get(text.owner)
        if place is None:
            found.append("%s has no place the game gives it in the text record" % text.label())
            continue
        moved = placed(text, place.at)
        box = moved.box()
        standing = over_head(box, figure)
        if standing is False:
            other = whose_head(box, figures)
            found.append("%s is put at %d %d, not over its figure's head%s" % (
                text.label(), box[0], box[1], " but over character %s's" % other if other else ""))
            continue
        over = text_check.hidden(moved, texts, covers)
        judged = text_check.judge(moved, picture, over)
        if judged is None:
            continue
        tally.judged("names")
        score, shift = judged[0], judged[1]
        if score < text_check.TEXT_LEAST:
            drawn = whose_head(text.box(), figures)
            found.append("%s is not drawn over its figure's head (at %d %d it reads %.2f, a name %.2f at least)%s" % (
                text.label(), box[0], box[1], score, text_check.TEXT_LEAST,
                "; it is drawn over character %s's" % drawn if drawn not in (None, text.owner) else ""))
            continue
        if place.slot is None:
            continue
        if place.kind in KIND_SLOTS and place.slot not in KIND_SLOTS[place.kind]:
            found.append("%s takes the name colour slot %d, which no %s's name takes" % (text.label(), place.slot,
                                                                                       place.kind))
        expected = colours.get(place.slot, WHITE)
        seen = name_colour(picture, text, (box[0] + shift[0], box[1] + shift[1]), over)
        if seen is None:
            continue
        others = {colour for slot, colour in colours.items() if apart(colour, expected) > COLOUR_NEAR}
        nearest = min(others, key=lambda colour: apart(seen, colour), default=None)
        if apart(seen, expected) > COLOUR_NEAR and nearest is not None and \
                apart(seen, nearest) < apart(seen, expected):
            found.append("%s is drawn in %02x%02x%02x, not in its kind's colour %02x%02x%02x (a %s's, slot %d)" % (
                (text.label(),) + tuple(int(c) for c in seen) + expected + (place.kind, place.slot)))
    return found


def item_problems(picture, passes, scene):
    """Each item on the ground big enough to judge drawn by the items' pass over a share of its box."""
    found = []
    for thing in scene:
        if thing.kind != "item":
            continue
        left, top, right, bottom = thing.box
        if right - left < ITEM_LEAST or bottom - top < ITEM_LEAST:
            continue
        nearer = scene_check.nearer_things(thing, scene)
        seen = own = 0
        for y in range(max(0, top), min(picture.height, bottom)):
            for x in range(max(0, left), min(picture.width, right)):
                drawn = passes.at(x, y)
                if drawn == ITEM_PASS:
                    own += 1
                    seen += 1
                elif drawn != "interface" and not scene_check.covered(thing, x, y, drawn, nearer):
                    seen += 1
        if seen >= ITEM_JUDGED and own < ITEM_SHARE * seen:
            found.append("the item %s on the ground is not drawn where it lies: its pass drew %d of the %d pixels "
                         "looked at in its box %d %d %d %d" % ((thing.name, own, seen) + tuple(thing.box)))
    return found


def problems(picture, passes, scene, texts, covers, places, colours=None):
    """What is wrong with the names and the items of one shot: picture in colour, passes its passes (None: items not
    judged), scene its things, texts and covers its text record, places read_places()."""
    colours = kind_colours() if colours is None else colours
    found = name_problems(picture, scene or [], texts, covers, places, colours)
    if passes is not None:
        found += item_problems(picture, passes, scene or [])
    return found


def shot_problems(shot, colours=None):
    """The names and items of a shot, from the records beside it; [] where a record is missing (shot_records.py fails
    those)."""
    scene = records.scene_beside(shot)
    record = records.texts_beside(shot)
    if not scene or record is None:
        return []
    texts, covers = record
    places = read_places(os.path.splitext(shot)[0] + ".text")
    # Only the blocks round the names, where drawn and where the game puts them, and round the items are read.
    boxes = [thing.box for thing in scene if thing.kind == "item"]
    for text in texts:
        if text.kind == "name":
            boxes.append(text.box())
            if text.owner in places:
                boxes.append(placed(text, places[text.owner].at).box())
    if not boxes:
        return []

    # The blocks a box touches and those round them.
    picture = jpeg_blocks.read_round(shot, [(left - 8, top - 8, right + 8, bottom + 8)
                                            for left, top, right, bottom in boxes], colour=True)
    return problems(picture, records.passes_beside(shot), scene, texts, covers, places, colours)


def folder_problems(shots):
    """Every shot's names and items, each problem named "<shot>: <what>"."""
    colours = kind_colours()
    found = []
    for shot in shots:
        found += guard.named(shot, guard.reading(shot_problems, "the screenshot or its records cannot be read for the "
                                                 "names", (ValueError, KeyError, IndexError)), shot, colours)
    return found


# A name's glyphs lie in their outline, a stroke 1 or 2 pixels wide: the outline's pixels this much darker (luma) than
# the glyphs' colour.
NAME_OUTLINE = 60


def name_colour_problems(shot, layout):
    """Each party member's name over it in the party colour: its glyphs' pixels take that colour, which the ground
    around the name does not."""
    found = []
    places = records.characters(layout)
    for vid, r, g, b in layout.get("party", []):
        if vid not in places:
            found.append("no character %d in the layout for its name" % vid)
            continue
        x, y = places[vid].name
        text = (x - 40, y - 16, x + 48, y + 1)
        around = (x - 64, y - 28, x + 72, y + 10)
        picture = jpeg_blocks.load_area(shot, around, colour=True)
        if isinstance(picture, str):
            return [picture]
        expected = (r, g, b)
        glyph_luma = jpeg_blocks.weighted_luma(expected)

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
        others = [t.box for t in records.scene_beside(shot) or [] if t.kind == "name" and t.name != str(vid)]
        outside = [p for p in outside if 0 <= p[0] < picture.width and 0 <= p[1] < picture.height and
                   not any(left - 2 <= p[0] < right + 2 and top - 2 <= p[1] < bottom + 2
                           for left, top, right, bottom in others)]
        hits = sum(1 for p in inside if matches(*p))
        background = sum(1 for p in outside if matches(*p)) / max(1, len(outside))
        if hits < 15 or hits / max(1, len(inside)) < 3 * background:
            found.append("the name of party member %d is not drawn in the party colour %02x%02x%02x (%d pixels of it)"
                         % (vid, r, g, b, hits))
    return found


if __name__ == "__main__":
    import sys
    for problem in folder_problems(sys.argv[1:]):
        print(problem)
