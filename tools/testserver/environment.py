"""The demo map's environment file (<map>/<map>/<map>.tsenv in the demo's stage, as tools/mapmaker writes it): what the
fog, the sky and the sun of every shot of the world should be. It is read from the build's own stage (the loose files
the client's packs were made from, named by VESK_DEMO_STAGE), never from the client's copy or its records: a fault may
change those, and a record the drawing writes agrees with the drawing. read() and parse() give an Environment; demo()
the stage's, read once.

The file is lines of words: "Group <name>" or "List <name>" followed by a block in braces ("{" ... "}"), a group
holding keys, groups and lists, a list rows of numbers; any other line is a key and its values. Names and keys are
read in any case, as the client reads them."""
import glob
import math
import os
import re

STAGE_VARIABLE = "VESK_DEMO_STAGE"

# The density of a density fog, whatever the environment (the client's own constant).
FOG_DENSITY = 0.00015


def channel(value):
    """A colour channel of the file (0..1) as a byte, as the client makes it."""
    return max(0, min(255, int(value * 255.0 + 0.5)))


def colour(values):
    """(r, g, b) bytes of a row's first three values."""
    return tuple(channel(v) for v in values[:3])


class Block:
    """A group of the file: its keys' values ({key: [words]}), its groups ({name: Block}) and its lists ({name:
    [[words] a row]}), every name in lower case."""

    def __init__(self):
        self.keys, self.groups, self.lists = {}, {}, {}

    def group(self, name):
        return self.groups.get(name.lower(), Block())

    def numbers(self, key, count, default=None):
        """The key's first count values as numbers, the default where it is missing; a ValueError where they are
        not numbers."""
        words = self.keys.get(key.lower())
        if words is None:
            return default
        if len(words) < count:
            raise ValueError("%s has %d values, %d wanted" % (key, len(words), count))
        values = tuple(float(w) for w in words[:count])
        if not all(math.isfinite(v) for v in values):
            raise ValueError("%s has a value that is no finite number" % key)
        return values

    def number(self, key, default):
        found = self.numbers(key, 1)
        return default if found is None else found[0]


def parse_blocks(text, path):
    """The file's outer Block; a ValueError names a broken line and the path."""
    outer = Block()
    stack = [outer]
    lines = [[word.strip('"') for word in re.findall(r'"[^"]*"|\S+', line)] for line in text.splitlines()]
    at = 0
    while at < len(lines):
        words = lines[at]
        at += 1
        if not words:
            continue
        head = words[0].lower()
        if head == "}":
            if len(stack) == 1:
                raise ValueError("%s: line %d closes no group" % (path, at))
            stack.pop()
            continue
        if head in ("group", "list") and len(words) == 2:
            if at >= len(lines) or lines[at] != ["{"]:
                raise ValueError("%s: line %d: %s %s opens no block" % (path, at, words[0], words[1]))
            at += 1
            if head == "group":
                block = Block()
                stack[-1].groups[words[1].lower()] = block
                stack.append(block)
                continue
            rows = []
            while at < len(lines) and lines[at] != ["}"]:
                if lines[at]:
                    rows.append(lines[at])
                at += 1
            if at >= len(lines):
                raise ValueError("%s: the list %s is not closed" % (path, words[1]))
            at += 1
            stack[-1].lists[words[1].lower()] = rows
            continue
        stack[-1].keys[head] = words[1:]
    if len(stack) != 1:
        raise ValueError("%s: a group is not closed" % path)
    return outer


class Environment:
    """What the environment sets: the fog (fog_mode "linear", "density" or "off", fog_colour (r, g, b), fog_start and
    fog_end), the sun's direction (the way its light travels, (x, y, z) of the world as the game draws it, z up), the
    sky's gradient ([(upper (r, g, b), lower (r, g, b))] a band, top first), the clouds' colour ((r, g, b) of their
    upper and lower edge) and the clouds' picture (its name as the data names it, None without one)."""

    def __init__(self, fog_mode, fog_colour, fog_start, fog_end, sun, gradient, cloud_colours, cloud_picture):
        self.fog_mode, self.fog_colour, self.fog_start, self.fog_end = fog_mode, tuple(fog_colour), fog_start, fog_end
        self.sun, self.gradient = tuple(sun), list(gradient)
        self.cloud_colours, self.cloud_picture = list(cloud_colours), cloud_picture

    def sun_on_ground(self):
        """The way the sun's light travels along the ground ((x, y), length 1), where the shadows fall from what
        casts them; None for a sun straight above."""
        x, y = self.sun[0], self.sun[1]
        length = math.hypot(x, y)
        return None if length < 1e-6 else (x / length, y / length)

    def sky_colours(self):
        """Every colour the sky's gradient gives (each band's two ends)."""
        return [end for band in self.gradient for end in band]


def parse(text, path):
    """The Environment of a file's text; a ValueError names what is broken, and the path. What the file leaves out
    is as the client leaves it (fog off; the sun from above at 45 degrees)."""
    outer = parse_blocks(text, path)
    try:
        fog = outer.group("Fog")
        enabled = fog.number("Enable", 0) != 0
        mode = "off" if not enabled else "density" if fog.number("IsDensity", 0) != 0 else "linear"
        fog_colour = colour(fog.numbers("Color", 3, (0.5, 0.5, 0.5)))
        start, end = fog.number("NearDistance", 12800.0), fog.number("FarDistance", 17920.0)
        sun = outer.group("DirectionalLight").numbers("Direction", 3, (0.5, 0.5, -0.5))
        sky = outer.group("SkyBox")
        gradient = []
        for row in sky.lists.get("gradient", []):
            values = [float(w) for w in row]
            if not all(math.isfinite(v) for v in values):
                raise ValueError("a gradient row with a value that is no finite number")
            if len(values) != 8:
                raise ValueError("a gradient row of %d values, 8 wanted" % len(values))
            gradient.append((colour(values[:4]), colour(values[4:])))
        clouds = [float(w) for row in sky.lists.get("cloudcolor", []) for w in row]
        if not all(math.isfinite(v) for v in clouds):
            raise ValueError("a cloud colour that is no finite number")
        cloud_colours = [colour(clouds[i:i + 4]) for i in range(0, len(clouds) - 3, 4)]
        picture = (sky.keys.get("cloudtexturefilename") or [None])[0]
    except ValueError as error:
        raise ValueError("%s: %s" % (path, error))
    if picture and picture.lower().startswith("d:/"):
        picture = picture[3:]
    return Environment(mode, fog_colour, start, end, sun, gradient, cloud_colours, picture)


def read(path):
    """The Environment of the file at path; a ValueError names why it cannot be read."""
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    except OSError as error:
        raise ValueError("the map's environment file cannot be read: %s" % error)
    return parse(text, path)


def stage_file(stage):
    """The map's environment file in the stage: <map>/<map>/<map>.tsenv, the map's own folder; a ValueError when
    there is none or more than one."""
    found = [path for path in glob.glob(os.path.join(glob.escape(stage), "*", "*", "*.tsenv"))
             if len({os.path.basename(os.path.dirname(os.path.dirname(path))), os.path.basename(os.path.dirname(path)),
                     os.path.splitext(os.path.basename(path))[0]}) == 1]
    if len(found) != 1:
        raise ValueError("the demo's stage %s holds %d map environment files (<map>/<map>/<map>.tsenv), one wanted" %
                         (stage, len(found)))
    return found[0]


_read = {}


def demo(stage=None):
    """The Environment of the demo's map in the stage (VESK_DEMO_STAGE where none is given), read once; a ValueError
    names why it cannot be read (no stage named, no such file, a broken line)."""
    stage = stage or os.environ.get(STAGE_VARIABLE)
    if not stage:
        raise ValueError("no demo stage named (%s): the map's environment file cannot be read" % STAGE_VARIABLE)
    if stage not in _read:
        try:
            _read[stage] = read(stage_file(stage))
        except ValueError as error:
            _read[stage] = error
    if isinstance(_read[stage], ValueError):
        raise _read[stage]
    return _read[stage]
