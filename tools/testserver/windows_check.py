"""The toolkit's windows as the screenshots show them, and the screens a person sees before the game. The layout beside
a shot lists the windows drawn, bottom to top ("window <x> <y> <w> <h> picture <name>" for a picture stretched over
the box, "window <x> <y> <w> <h> colour <RRGGBBAA>" for a bar of one colour) and their texts ("text <x> <y> <w> <h>"
for a board's, "label ..." for the others), and the windows that take clicks inside a parent ("child <x> <y> <w> <h>
in <x> <y> <w> <h>"): each must lie wholly inside it.
Each window is judged on the pixels it shows itself (away from its edges, its texts and the windows over it): the
interface's pass drew most of them, and they look like the window: the colour its picture (read from the demo's data)
or its bar gives there, blended over what lies below as far as that is known (another window, or the world: any
colour). The login screen ("00_login") and the character select (the select step's shot) must be there with their
windows, and on the select the slot's character stands drawn, textured. problems() names what is wrong."""
import glob
import os
import struct

import guard
import jpeg_blocks
import login_check
import records
import select_check
import tally

# The demo's data, where the pictures the windows name are.
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "demo", "packs")
# Pixels looked at: every STEP-th each way; a window is judged from this many at least.
STEP, JUDGED = 2, 40
# A window's own pixels lie this far inside its box and outside the boxes of those over it and of its texts (the
# sampled edges of a stretched picture, a focus frame, a text's outline blur into what lies beside them).
EDGE, TEXT_MARGIN = 3, 2
# Of a window's own pixels the interface's pass drew this share at least (a window drawn: all; not drawn, what lies
# behind it, the world's passes: none).
DRAWN_SHARE = 0.6
# A pixel looks like the window when each channel lies within LOOK_TOLERANCE of what the window gives there (a
# range, over the world). Of its own pixels this share at least look like it. Measured on the tour's shots: the
# windows of clean runs show 0.97 and up; a login background painted black 0.0, a bar not drawn over the login's
# background 0.0, a button drawn transparent 0.0.
LOOK_TOLERANCE, LOOK_SHARE = 40, 0.75


class Window:
    def __init__(self, box, kind, look):
        # box: left, top, right, bottom; kind "picture" (look: its name) or "colour" (look: (r, g, b, a)).
        self.box, self.kind, self.look = box, kind, look

    def label(self):
        left, top, right, bottom = self.box
        what = "the window of %s" % self.look if self.kind == "picture" else "the bar %02x%02x%02x%02x" % self.look
        return "%s at %d %d, %dx%d" % (what, left, top, right - left, bottom - top)


def windows(layout):
    """The windows of a layout (records.read_layout), bottom to top; a ValueError names a broken line."""
    found = []
    for words in layout.get("window", []):
        if len(words) < 6 or not all(isinstance(w, int) for w in words[:4]) or words[4] not in ("picture", "colour"):
            raise ValueError("a broken window line: %s" % " ".join(map(str, words)))
        x, y, width, height = words[:4]
        look = " ".join(map(str, words[5:]))
        if words[4] == "colour":
            # A colour of digits alone was read as a number.
            look = look.zfill(8)
            if len(look) != 8 or any(c not in "0123456789abcdefABCDEF" for c in look):
                raise ValueError("a broken window colour: %s" % look)
            look = tuple(bytes.fromhex(look))
        found.append(Window((x, y, x + width, y + height), words[4], look))
    return found


def child_problems(layout):
    """Each child window of the layout ("child <x> <y> <w> <h> in <x> <y> <w> <h>", its box and its parent's) wholly
    inside its parent: a window takes clicks only inside its parent, so a part outside shows but does nothing."""
    found = []
    for words in layout.get("child", []):
        if len(words) != 9 or words[4] != "in" or not all(isinstance(w, int) for w in words[:4] + words[5:]):
            found.append("a broken child line: %s" % " ".join(map(str, words)))
            continue
        x, y, width, height = words[:4]
        px, py, pwidth, pheight = words[5:]
        if x < px or y < py or x + width > px + pwidth or y + height > py + pheight:
            found.append("the window at %d %d, %dx%d stands outside its parent at %d %d, %dx%d: a click on the part "
                         "outside does nothing" % (x, y, width, height, px, py, pwidth, pheight))
    return found


# The toolkit's flag of a window that takes no clicks (ui/window/Window.h).
NOT_PICK = 1 << 9


def tree_problems(shot):
    """Each window of the toolkit's own tree (the record beside the shot, "<shot>.windows") wholly inside its parent,
    as child_problems() judges the children a script lists: the tree holds every window of every screen."""
    tree = records.windows_beside(shot)
    if tree is None:
        return ["no record of the toolkit's windows beside it (the client writes one with VESK_SCREENSHOT_SCENE=1)"]
    by_number = {window.number: window for window in tree}
    # The root and its layers span the screen: a record of no window under them says nothing of the screen's.
    layers = {window.number for window in tree if window.parent is None or by_number[window.parent].parent is None}
    if all(window.number in layers for window in tree):
        return ["the record of the toolkit's windows lists no window under its layers"]
    found = []
    for window in tree:
        # The layers span the screen over a root of no size; a window that takes no clicks (a field's focus frame
        # drawn round it) may reach past its parent.
        if window.number in layers or window.flags & NOT_PICK:
            continue
        parent = by_number[window.parent]
        (x, y, right, bottom), (px, py, pright, pbottom) = window.box, parent.box
        if x < px or y < py or right > pright or bottom > pbottom:
            found.append("the toolkit's window %s at %d %d, %dx%d stands outside its parent %s at %d %d, %dx%d: a "
                         "click on the part outside does nothing" %
                         (window.name or "#%d" % window.number, x, y, right - x, bottom - y,
                          parent.name or "#%d" % parent.number, px, py, pright - px, pbottom - py))
    return found


def read_tga(path):
    """(width, height, [(r, g, b, a)] rows top first) of an uncompressed 24- or 32-bit TGA; a ValueError names what
    is wrong."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 18 or data[2] != 2 or data[16] not in (24, 32):
        raise ValueError("%s is no uncompressed true-colour TGA" % path)
    width, height = struct.unpack_from("<2H", data, 12)
    size = data[16] // 8
    at = 18 + data[0]
    if len(data) < at + width * height * size:
        raise ValueError("%s is cut short" % path)
    rows = []
    for row in range(height):
        start = at + row * width * size
        rows.append([(data[i + 2], data[i + 1], data[i], data[i + 3] if size == 4 else 255)
                     for i in range(start, start + width * size, size)])
    if not data[17] & 0x20:
        rows.reverse()  # stored bottom row first
    return width, height, [pixel for row in rows for pixel in row]


class Pictures:
    """The demo's pictures by the name the scripts load them under, read once."""

    def __init__(self, folder=DATA):
        self.folder = folder
        self.read = {}

    def get(self, name):
        if name not in self.read:
            paths = glob.glob(os.path.join(glob.escape(self.folder), "*", name))
            self.read[name] = read_tga(paths[0]) if paths else None
        return self.read[name]


def blend(colour, below):
    """A colour (r, g, b, a) laid over a range of colours below ([lo], [hi] a channel each): the range it gives."""
    share = colour[3] / 255.0
    lo, hi = below
    return ([share * colour[i] + (1 - share) * lo[i] for i in range(3)],
            [share * colour[i] + (1 - share) * hi[i] for i in range(3)])


def expected(stack, pictures, x, y):
    """The range of colours the windows of the stack (bottom to top) give pixel (x, y): the world below any colour."""
    below = ([0.0] * 3, [255.0] * 3)
    for window in stack:
        left, top, right, bottom = window.box
        if not (left <= x < right and top <= y < bottom):
            continue
        if window.kind == "colour":
            below = blend(window.look, below)
            continue
        width, height, pixels = pictures.get(window.look)
        px = min(width - 1, (x - left) * width // max(1, right - left))
        py = min(height - 1, (y - top) * height // max(1, bottom - top))
        below = blend(pixels[py * width + px], below)
    return below


def own_pixels(index, stack, texts, covers, width, height):
    """The pixels window stack[index] shows itself: inside its box by EDGE, outside the boxes of the windows over it
    and of the texts (grown by EDGE and TEXT_MARGIN) and of what covers (pixel -> bool)."""
    left, top, right, bottom = stack[index].box
    over = [w.box for w in stack[index + 1:]]
    found = []
    for y in range(max(0, top + EDGE), min(height, bottom - EDGE), STEP):
        for x in range(max(0, left + EDGE), min(width, right - EDGE), STEP):
            if any(l - EDGE <= x < r + EDGE and t - EDGE <= y < b + EDGE for l, t, r, b in over):
                continue
            if any(l - TEXT_MARGIN <= x < r + TEXT_MARGIN and t - TEXT_MARGIN <= y < b + TEXT_MARGIN
                   for l, t, r, b in texts):
                continue
            if not covers(x, y):
                found.append((x, y))
    return found


def window_problems(picture, passes, layout, scene, pictures):
    """Each window of the layout drawn by the interface over most of what it shows itself, and looking like it."""
    stack = windows(layout)
    missing = sorted({w.look for w in stack if w.kind == "picture" and pictures.get(w.look) is None})
    if missing:
        return ["the layout names pictures the demo's data lacks: %s" % ", ".join(missing)]
    texts = [(x, y, x + w, y + h) for x, y, w, h in layout.get("text", []) + layout.get("label", [])]
    # What the scene lists drawn by its own pass inside its box lies over the windows (the figure on the select).
    things = [(thing.box, records.PASS[thing.kind]) for thing in scene or [] if thing.kind == "character"]

    def covers(x, y):
        drawn = passes.at(x, y)
        return any(b[0] <= x < b[2] and b[1] <= y < b[3] and drawn == kind for b, kind in things)

    found = []
    for index, window in enumerate(stack):
        own = own_pixels(index, stack, texts, covers, picture.width, picture.height)
        tally.in_view("windows")
        if len(own) < JUDGED:
            continue
        tally.judged("windows")
        drawn = sum(1 for x, y in own if passes.at(x, y) == "interface")
        if drawn < DRAWN_SHARE * len(own):
            found.append("%s is not drawn: the interface drew %d of the %d pixels looked at" %
                         (window.label(), drawn, len(own)))
            continue
        alike, total = 0, [0.0, 0.0, 0.0]
        for x, y in own:
            colour = picture.colour(x, y)
            lo, hi = expected(stack[:index + 1], pictures, x, y)
            alike += all(lo[i] - LOOK_TOLERANCE <= colour[i] <= hi[i] + LOOK_TOLERANCE for i in range(3))
            total = [total[i] + colour[i] for i in range(3)]
        if alike < LOOK_SHARE * len(own):
            mean = tuple(int(t / len(own)) for t in total)
            found.append("%s does not look like it: %d of the %d pixels looked at in its colours (their mean %d %d %d)"
                         % ((window.label(), alike, len(own)) + mean))
    return found


def shot_problems(shot, pictures, select=False):
    """What one screenshot shows wrong of its windows, and on the select of its character."""
    layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
    if not layout.get("window") and not select:
        return []
    try:
        stack = windows(layout)
        passes = records.passes_beside(shot)
        scene = records.scene_beside(shot)
        with open(shot, "rb") as f:
            data = f.read()
        boxes = [w.box for w in stack] + [t.box for t in scene or [] if select and t.kind == "character"]
        picture = jpeg_blocks.read(data, lambda bx, by: any(
            l <= bx * 8 + 7 and bx * 8 < r and t <= by * 8 + 7 and by * 8 < b for l, t, r, b in boxes), colour=True)
    except (ValueError, KeyError, IndexError, OSError) as error:
        return ["the screenshot, its layout, its passes or its scene cannot be read: %s" % error]
    if passes is None:
        return ["no record of the passes that drew it beside it (the client writes one with VESK_SCREENSHOT_PASSES=1)"]
    if (passes.width, passes.height) != (picture.width, picture.height):
        return ["the passes beside it are %dx%d, the picture %dx%d" %
                (passes.width, passes.height, picture.width, picture.height)]
    found = [] if stack else ["its layout lists no window"]
    try:
        found += window_problems(picture, passes, layout, scene, pictures)
    except (ValueError, OSError) as error:
        return found + ["a picture its windows name cannot be read: %s" % error]
    if select:
        found += select_check.world_problems(passes, scene) + select_check.figure_problems(picture, passes, scene)
    return found


def problems(folder, pictures=None):
    """The windows of every screenshot of the folder, the login screen's and the character select's shots there
    (login_check.py, select_check.py), each problem named with its screenshot."""
    pictures = pictures or Pictures()
    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
    select = select_check.select_shots(folder)
    found = guard.whole(records.LOGIN_SHOT, login_check.problems, folder)
    found += guard.whole(", ".join(select) or "the select's shots", select_check.problems, folder)
    return found + shots_problems(shots, pictures, select)


def shots_problems(shots, pictures=None, select=()):
    """The windows of each shot against their parents and pictures (and on the select's shots, those among select, its
    character), each problem named with its screenshot."""
    pictures = pictures or Pictures()
    found = []
    for shot in shots:
        layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
        found += guard.named(shot, child_problems, layout) + guard.named(shot, shot_problems, shot, pictures,
                                                                           shot in select)
        found += guard.named(shot, guard.reading(tree_problems, "the record of the toolkit's windows cannot be read"),
                             shot)
    return found
