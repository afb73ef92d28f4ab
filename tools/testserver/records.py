"""The records beside each screenshot, read: one reader a kind, each giving None when the record is missing and
raising a ValueError that names what is broken. Every check reads its records here.
  passes  "<shot>.passes" (ui/graphic/ScreenShotPasses.h, with VESK_SCREENSHOT_PASSES=1): which pass of the frame drew
          each pixel: text lines naming the size and the passes, then a byte a pixel. read_passes() and passes_beside()
          give a Passes; blocks() makes one from a pass per 8 x 8 block, for tests. The passes: other,
          character_shadows, sky, terrain, terrain_shadows, objects, trees, characters, effects, interface, and none
          for a pixel no draw reached.
  scene   "<shot>.scene" (app/demo/ScreenShotScene.h, with VESK_SCREENSHOT_SCENE=1): what the frame held in view, each
          thing's kind, name, box on the screen, depth and more words (more() and point() read those), and on a frame
          of the world the fog the game set and the ground seen through it, and where on the map the ground shows at
          each block's middle ("places"). read_scene() and scene_beside() give a Scene, a list of Thing with its Fog
          (None without a fog line) and places; things() makes one for tests. PASS names the
          pass that draws each kind.
  text    "<shot>.text" (app/demo/ScreenShotText.h): each text the frame drew, its string, pen and the mask its glyphs
          cover, and the account's characters as the login gave them. read_texts() and texts_beside() give (texts,
          covers), read_slots() and slots_beside() the characters, [Slot]; text() makes a Text for tests.
  layout  "<shot>.layout", written by the tour and the visit: a line a thing, "<kind> <words>" ("window", "label",
          "text", "board", "damage", "party", "dialogue", "atlas", "child") or a character's "<vid> main|other feet
          <x> <y> head <x> <y> name <x> <y> chat 0|1". read_layout() gives {kind: [words, numbers as ints]};
          characters() its character lines as {vid: Character}.
  windows "<shot>.windows" (app/demo/ScreenShotWindows.h): the toolkit's whole tree of shown windows, where each
          stands and its parent. windows_beside() gives [ToolkitWindow].
record_lines() reads any of the text records as lines of words, for judging the record itself whole
(records_check.py); screen_of() tells which screen a shot shows.
The server's record of a run (the test server's --record, a line each): what the client sent, and what the server told
it that the screen shows ("sent: ..."), written by the server and never by the client: what a shot should show is read
from here. sent_slot_race() gives the race the server gave the select's slot, server_places() where it had the main
character stand, sent_chat_lines() the chat lines it sent, each in order; sent_bodies() each character's race and
parts as its last line gives them."""
import collections
import math
import os
import re
from urllib.parse import unquote

# What the world is made of: the ground, what stands on it and the figures. Water is drawn among "other".
WORLD = ("terrain", "terrain_shadows", "objects", "trees", "characters", "other")


# The build's stage: the loose files the client's packs were made from, the data as built (never the client's copy).
STAGE_VARIABLE = "VESK_DEMO_STAGE"


def stage_folder():
    """The stage named by VESK_DEMO_STAGE, None when none is named."""
    return os.environ.get(STAGE_VARIABLE) or None


GROUND = ("terrain", "terrain_shadows")


# The share of a block's pixels one pass must have drawn for the block to be that pass's.
MOSTLY = 0.75


class Passes:
    def __init__(self, width, height, names, tags):
        self.width, self.height = width, height
        self._names = names  # tag -> name
        self._tags = tags  # a tag a pixel, rows top first
        self._blocks = {}

    def at(self, x, y):
        """The name of the pass that drew pixel (x, y)."""
        return self._names.get(self._tags[y * self.width + x], "none")

    def frame(self):
        """The tags of every pixel: equal for two shots of one drawn frame."""
        return self._tags

    def tag(self, name):
        """The byte that marks the pixels the pass drew, None when the record names no such pass."""
        return next((tag for tag, known in self._names.items() if known == name), None)

    def row(self, y, left, right):
        """The bytes that mark the pixels of row y from left to right."""
        return self._tags[y * self.width + left:y * self.width + right]

    def block(self, bx, by):
        """The pass that drew most of block (bx, by), at least MOSTLY of it, else "mixed"; "none" off the picture."""
        key = (bx, by)
        if key not in self._blocks:
            counts = {}
            for y in range(max(0, by * 8), min(by * 8 + 8, self.height)):
                for x in range(max(0, bx * 8), min(bx * 8 + 8, self.width)):
                    name = self.at(x, y)
                    counts[name] = counts.get(name, 0) + 1
            total = sum(counts.values())
            name, count = max(counts.items(), key=lambda item: item[1]) if counts else ("none", 0)
            self._blocks[key] = name if total and count >= MOSTLY * total else ("mixed" if total else "none")
        return self._blocks[key]

    def whole(self, bx, by):
        """Whether one pass drew every pixel of block (bx, by)."""
        first = self.at(bx * 8, by * 8)
        return bx * 8 + 8 <= self.width and by * 8 + 8 <= self.height and all(
            self.at(x, y) == first for y in range(by * 8, by * 8 + 8) for x in range(bx * 8, bx * 8 + 8))

    def world(self, bx, by):
        return self.block(bx, by) in WORLD

    def claim(self, boxes, name):
        """The pixels of the boxes (left, top, right, bottom) drawn by the pass name from here on: a draw that only adds
        light writes no tag, and what lies below it keeps its own."""
        tag = self._tag_for(name)
        tags = bytearray(self._tags)
        for left, top, right, bottom in boxes:
            for y in range(max(0, top), min(self.height, bottom)):
                row = y * self.width
                tags[row + max(0, left):row + min(self.width, right)] = bytes([tag]) * max(0, min(self.width, right) -
                                                                                       max(0, left))
        self._tags = bytes(tags)
        self._blocks = {}

    def claim_pixels(self, pixels, name):
        """The pixels ((x, y) each) drawn by the pass name from here on, as claim() gives a box's."""
        tag = self._tag_for(name)
        tags = bytearray(self._tags)
        for x, y in pixels:
            tags[y * self.width + x] = tag
        self._tags = bytes(tags)
        self._blocks = {}

    def _tag_for(self, name):
        tag = self.tag(name)
        if tag is None:
            # The record keeps 255 for "none": a new name takes the lowest byte unused.
            tag = next(tag for tag in range(256) if tag not in self._names)
            self._names[tag] = name
        return tag


def read_passes(path):
    """The passes recorded at path, None when there is no such file; a ValueError names what is broken."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    return parse_passes(data, path)


def parse_passes(data, path):
    """The passes of a record's bytes; a ValueError names what is broken, and the path."""
    names, size, at = {}, None, 0
    while True:
        end = data.find(b"\n", at)
        if end < 0:
            raise ValueError("%s: no pixels line" % path)
        words = data[at:end].decode("ascii", "replace").split()
        at = end + 1
        if words == ["pixels"]:
            break
        if words[:1] == ["size"] and len(words) == 3:
            size = int(words[1]), int(words[2])
        elif words[:1] == ["pass"] and len(words) == 3:
            names[int(words[1])] = words[2]
        elif words != ["VESK", "passes", "1"]:
            raise ValueError("%s: an unknown line %s" % (path, " ".join(words)))
    if size is None or len(data) - at != size[0] * size[1]:
        raise ValueError("%s: not %s pixels" % (path, "x".join(map(str, size)) if size else "its size in"))
    return Passes(size[0], size[1], names, data[at:])


def passes_beside(shot):
    """The passes recorded beside a screenshot."""
    return read_passes(os.path.splitext(shot)[0] + ".passes")


def blocks(width, height, kinds, default="terrain"):
    """Passes made from a name per 8 x 8 block ({(bx, by): name}, default for the rest), for tests."""
    names = {}
    tags = bytearray(width * height)
    for y in range(height):
        for x in range(width):
            name = kinds.get((x // 8, y // 8), default)
            tags[y * width + x] = names.setdefault(name, len(names))
    return Passes(width, height, {tag: name for name, tag in names.items()}, bytes(tags))


# The pass that draws each kind of thing.
PASS = {"character": "characters", "tree": "trees", "object": "objects", "water": "other", "sky": "sky",
        "minimap": "interface", "name": "interface", "bubble": "interface", "digit": "effects",
        "effect": "effects", "weapon": "characters", "arrow": "interface", "item": "effects"}


# Judged elsewhere: what a figure holds, the minimap's arrow (figures_check.py), the items on the ground (names_check.py).
KINDS_ELSEWHERE = ("weapon", "arrow", "item")


class Thing:
    def __init__(self, kind, name, box, depth, more=()):
        self.kind, self.name, self.box, self.depth = kind, name, box, depth
        self.more = tuple(more)  # the record's words after the depth (records.more reads them)

    def label(self):
        if self.kind == "character":
            vid, role = (self.name.split() + ["other"])[:2]
            return "the main character" if role == "main" else "character %s" % vid
        if self.kind in ("name", "bubble"):
            return "the %s of character %s" % ("name" if self.kind == "name" else "chat bubble", self.name)
        if self.kind == "digit":
            vid, number, place = (self.name.split() + ["?", "?", "?"])[:3]
            return "the damage digit %s of %s over character %s" % (digit_of(number, place), number, vid)
        if self.kind in ("sky", "minimap"):
            return "the " + self.kind
        if self.kind in KINDS_ELSEWHERE:
            return "the %s of %s" % (self.kind, self.name)
        return "the %s %s" % ({"object": "object", "tree": "tree at", "water": "water of patch"}[self.kind],
                              self.name)


class Fog:
    """The fog the game set for a frame of the world (the scene record's "fog" line): its mode ("linear", "density" or
    "off"), colour (r, g, b), start and end distances, density and the far plane the frame was drawn with, and the
    ground seen through it, [(x, y, distance from the eye)]."""
    def __init__(self, mode, colour, start, end, density, far, ground):
        self.mode, self.colour, self.start, self.end = mode, tuple(colour), start, end
        self.density, self.far, self.ground = density, far, list(ground)

    def own_share(self, distance, mode=None):
        """How much of the ground's own colour the fog leaves at a distance from the eye (1 without fog, 0 where it
        covers the ground whole): linear from the start to the end, or falling by the density; mode in place of the
        fog's own."""
        mode = mode or self.mode
        if mode == "linear":
            if self.end <= self.start:
                return 1.0 if distance < self.end else 0.0
            return min(1.0, max(0.0, (self.end - distance) / (self.end - self.start)))
        if mode == "density":
            return math.exp(-self.density * distance)
        return 1.0


FOG_MODES = ("linear", "density", "off")


def parse_fog(words, path):
    """The Fog of a scene record's fog line (split in words); a ValueError names what is broken."""
    try:
        at = {word: i for i, word in enumerate(words) if word in
              ("colour", "start", "end", "density", "far", "ground")}
        colour = bytes.fromhex(words[at["colour"] + 1])
        ground = [int(w) for w in words[at["ground"] + 1:]]
        if words[1] not in FOG_MODES or len(colour) != 3 or len(ground) % 3:
            raise ValueError
        return Fog(words[1], colour, *(float(words[at[key] + 1]) for key in ("start", "end", "density", "far")),
                   zip(ground[0::3], ground[1::3], ground[2::3]))
    except (ValueError, KeyError, IndexError):
        raise ValueError("%s: a broken fog line %s" % (path, " ".join(words)[:80]))


class Scene(list):
    """The things of a scene record, its fog (a Fog, None when the record lists none) and where on the map the ground
    shows ({(x, y) of a block's middle pixel: (world x, world y, world z)}, None when the record has no places
    line)."""
    def __init__(self, found=(), fog=None, places=None):
        super().__init__(found)
        self.fog = fog
        self.places = places


def parse_places(words, path):
    """The places of a scene record's places line (split in words); a ValueError names what is broken."""
    try:
        values = [int(w) for w in words[1:]]
        if len(values) % 5:
            raise ValueError
    except ValueError:
        raise ValueError("%s: a broken places line %s" % (path, " ".join(words)[:80]))
    return {(values[i], values[i + 1]): tuple(values[i + 2:i + 5]) for i in range(0, len(values), 5)}


def read_scene(path):
    """The things recorded at path, None when there is no such file; a ValueError names what is broken."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    return parse_scene(text, path)


def parse_scene(text, path):
    """The things of a record's text; a ValueError names what is broken, and the path."""
    lines = [line.split() for line in text.splitlines()]
    if not lines or lines[0] != ["VESK", "scene", "1"]:
        raise ValueError("%s: not a scene record" % path)
    found = Scene()
    for words in lines[1:]:
        if not words or words[0] in ("size", "end"):
            continue
        if words[0] == "fog":
            found.fog = parse_fog(words, path)
            continue
        if words[0] == "places":
            found.places = parse_places(words, path)
            continue
        try:
            at = words.index("box")
            box = tuple(int(w) for w in words[at + 1:at + 5])
            depth = float(words[at + 6]) if words[at + 5:at + 6] == ["depth"] else 0.0
        except (ValueError, IndexError):
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        if words[0] not in PASS or len(box) != 4:
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        found.append(Thing(words[0], " ".join(words[1:at]), box, depth,
                           words[at + 7:] if words[at + 5:at + 6] == ["depth"] else ()))
    return found


def scene_beside(shot):
    return read_scene(os.path.splitext(shot)[0] + ".scene")


def things(*lines, fog=None, places=None):
    """Things from (kind, name, (left, top, right, bottom), depth[, more words]) tuples, a Fog and places, for
    tests."""
    return Scene((Thing(*line) for line in lines), fog, places)


def digit_of(number, place):
    """The digit of the number at the place (0 the ones), or "?"."""
    try:
        return int(number) // 10 ** int(place) % 10
    except ValueError:
        return "?"


def more(thing):
    """{key: [values]} of what the record says after the thing's depth: words after each key, numbers as ints."""
    found, key = {}, None
    for word in getattr(thing, "more", ()):
        if re.fullmatch(r"-?\d+", word):
            if key is not None:
                found[key].append(int(word))
        else:
            key = word
            found[key] = []
    return found


def point(thing, key, count=2):
    values = more(thing).get(key)
    return tuple(values) if values and len(values) == count else None


class Text:
    def __init__(self, kind, owner, order, pen, outline, says, glyphs, width, height, covered):
        self.kind, self.owner, self.order, self.pen, self.outline = kind, owner, order, pen, outline
        self.says, self.glyphs, self.width, self.height, self.covered = says, glyphs, width, height, covered

    def label(self):
        if self.kind == "name":
            return 'the name of character %s ("%s")' % (self.owner, self.says)
        if self.kind == "bubble":
            return 'the chat bubble of character %s ("%s")' % (self.owner, self.says)
        if self.kind == "chat":
            return 'the chat line "%s" at %d %d' % (self.says, self.pen[0], self.pen[1])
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


# One of the account's characters in a text record: its slot, name and level as the login gave them.
Slot = collections.namedtuple("Slot", "slot name level")


def read_texts(path):
    """(texts, covers) recorded at path, None when there is no such file; covers are (order, box). A ValueError names
    what is broken."""
    record = read_text_record(path)
    return None if record is None else record[:2]


def read_slots(path):
    """The account's characters ([Slot]) a text record at path lists, None when there is no such file."""
    record = read_text_record(path)
    return None if record is None else record[2]


def read_text_record(path):
    """(texts, covers, slots) recorded at path, None when there is no such file. A ValueError names what is broken."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return None
    if not lines or lines[0] != ["VESK", "text", "1"]:
        raise ValueError("%s: not a text record" % path)
    texts, covers, slots = [], [], []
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
            elif words[:1] == ["slot"]:
                if len(words) != 6 or words[2] != "name" or words[4] != "level":
                    raise ValueError("not slot <n> name <hex> level <n>")
                slots.append(Slot(int(words[1]), bytes.fromhex(words[3]).decode("utf-8", "replace"), int(words[5])))
            elif words[:1] not in (["size"], ["end"]) and words:
                raise ValueError("an unknown line")
        except (ValueError, KeyError, IndexError) as error:
            raise ValueError("%s: a broken line %s: %s" % (path, " ".join(words)[:80], error))
    return texts, covers, slots


def texts_beside(shot):
    return read_texts(os.path.splitext(shot)[0] + ".text")


def slots_beside(shot):
    return read_slots(os.path.splitext(shot)[0] + ".text")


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


# A character line of the layout: "<vid> main|other feet <x> <y> head <x> <y> name <x> <y> chat 0|1".
Character = collections.namedtuple("Character", "main feet head name chat")


def characters(layout):
    """{vid: Character} of the layout's character lines (a layout as read_layout gives it); a broken line is left
    out."""
    found = {}
    for w in layout.get("character", []):
        if len(w) == 13 and all(isinstance(w[i], int) for i in (0, 3, 4, 6, 7, 9, 10)):
            found[w[0]] = Character(w[1] == "main", (w[3], w[4]), (w[6], w[7]), (w[9], w[10]), w[12] == 1)
    return found


# The login's shot, and the end of the select's (the tour's "01_select.jpg", numbered by its step).
LOGIN_SHOT, SELECT_SHOT = "00_login.jpg", "_select.jpg"
# The last line of a scene, text or layout record: one without it was cut short.


END = "end"


def screen_of(shot):
    """Which screen a shot of the tour or the visit shows: "login", "select" or "game"."""
    name = os.path.basename(shot)
    if name == LOGIN_SHOT:
        return "login"
    if name.endswith(SELECT_SHOT):
        return "select"
    return "game"


def record_lines(shot, kind):
    """(name, lines split in words) of the record beside the shot, or (name, a problem)."""
    path = os.path.splitext(shot)[0] + "." + kind
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return name, "is missing"
    lines = [line.split() for line in text.splitlines()]
    if not any(lines):
        return name, "is empty"
    if [words for words in lines if words][-1] != [END]:
        return name, "is cut short: no \"%s\" line after its %d lines" % (END, len(lines))
    return name, [words for words in lines if words and words != [END]]


# The server's lines of what it told the client: the select's slot and its character's race, and the main character
# placed (the enter's and the warp's) or moved (the client's move, which the server takes as where it stands).
SENT_SLOT = re.compile(r"^sent: slot (\d+) race (\d+) name ")
SENT_CHAT = re.compile(r"^sent: chat \d+ (.*)$")
PLACE = re.compile(r"^(?:sent: main character|move: function \d+|tour warp: entered again) at (-?\d+) (-?\d+)$")


def sent_slot_race(record, slot=0):
    """The race the server's record says it gave the slot (its last such line), None when it names none."""
    races = [int(match.group(2)) for match in map(SENT_SLOT.match, record or ()) if match and
             int(match.group(1)) == slot]
    return races[-1] if races else None


def server_places(record):
    """[(index of the line, (x, y))] of the server's record: each place it had the main character stand, in order."""
    return [(at, (int(match.group(1)), int(match.group(2)))) for at, match in
            enumerate(map(PLACE.match, record or ())) if match]


def sent_chat_lines(record):
    """The chat lines the server's record says it sent, in order."""
    return [match.group(1) for match in map(SENT_CHAT.match, record or ()) if match]


# The server's line of each character's body as it told the client: its race with its add, its parts with its
# additional information and its updates (SentCharacters.h).
SENT_CHARACTER = re.compile(r"^sent: character (\d+) race (\d+) armor (\d+) weapon (\d+) hair (\d+)$")
Body = collections.namedtuple("Body", "race armour weapon hair")


def sent_bodies(record):
    """{vid: Body} of the server's record (lines): each character's body as its last line there says."""
    return {int(match.group(1)): Body(*(int(match.group(i)) for i in range(2, 6)))
            for match in map(SENT_CHARACTER.match, record or ()) if match}


class ToolkitWindow:
    """A window of the toolkit's tree as the "<shot>.windows" record gives it (app/demo/ScreenShotWindows.h): its
    number, its parent's (None for the root), its box (left, top, right, bottom) on the screen, flags and name."""
    def __init__(self, number, parent, box, flags, name):
        self.number, self.parent, self.box, self.flags, self.name = number, parent, box, flags, name


def windows_beside(shot):
    """The toolkit's shown windows beside a shot, parents first ([ToolkitWindow]), None when the record is missing; a
    ValueError names what is broken (cut short, a broken line, a parent not listed before its child)."""
    name, lines = record_lines(shot, "windows")
    if lines == "is missing":
        return None
    if isinstance(lines, str):
        raise ValueError("%s %s" % (name, lines))
    if lines[:1] != [["VESK", "windows", "1"]]:
        raise ValueError("%s: not a record of the toolkit's windows" % name)
    found = []
    for words in lines[1:]:
        if words[0] == "size":
            continue
        try:
            if words[0] != "window" or words[2] != "parent" or words[4] != "box" or words[9] != "flags" or \
                    words[11] != "name" or len(words) != 13:
                raise ValueError
            window = ToolkitWindow(int(words[1]), None if words[3] == "-" else int(words[3]),
                                   tuple(int(w) for w in words[5:9]), int(words[10], 16),
                                   "" if words[12] == "-" else unquote(words[12]))
        except (ValueError, IndexError):
            raise ValueError("%s: a broken line %s" % (name, " ".join(words)[:80]))
        if window.parent is not None and window.parent not in {w.number for w in found}:
            raise ValueError("%s: window %d's parent %d is not listed before it" % (name, window.number,
                                                                                    window.parent))
        found.append(window)
    return found
