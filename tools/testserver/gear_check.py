"""What each character wears and holds, judged against what the server's record says it sent and the demo's data,
never against the drawing's own records: the server's "sent: character <vid> race R armor A weapon W hair H" lines
give each character's race and parts; the race list (the loading script's), races.txt and the race's model
description give the clothes' picture, and the client's item list (item_list.txt of the locale pack, as the data
tools write it into the stage) the held item's model, whose description gives its pieces along the hand bone's z axis
and their pictures (pictures.txt paints them). On every shot of the game where the character is in view:
  clothes  its own pixels show the hue of its clothes' picture (the demo's shape scripts list no shapes of their own:
           any armour is worn as the race's base model);
  weapon   what it holds is drawn along its hand bone (the scene's "hand" and "hand_z" points: where the bone is, and a
           point a metre along its z axis) where it reaches beyond the body, in the colour of its pictures.
problems() judges one shot; folder_problems() the tour's shots and shots_problems() the visit's, each with the part
of the server's record that held when the shot was taken."""
import glob
import os
import re
import shlex

import effects_check
import figures_check
import guard
import jpeg_blocks
import minimap_check
import records
import scene_check
import tally

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO_DATA = os.path.join(ROOT, "data", "demo")
# The client's item list below a pack's folder.
ITEM_LIST = os.path.join("locale", "locale", "quor", "item_list.txt")
RESOURCE = "quor work/"

# Clothes: of a figure's coloured pixels (chroma CLOTH_CHROMA at least, lit; judged from CLOTH_JUDGED of them), the
# share whose hue lies within CLOTH_NEAR degrees of its clothes' picture's is CLOTH_SHARE at least. The demo's figures
# show 0.28 and more where they are judged (the walker from behind; the others 0.37 and more); the rival made in the
# walker's race 0.02 at most (its skin's hue lies 27 degrees from the rival's red).
CLOTH_CHROMA, CLOTH_NEAR, CLOTH_JUDGED, CLOTH_SHARE = 30, 20, 300, 0.12
# A figure is judged where this share of its box and of its middle at least lies outside the other figures' boxes.
CLOTH_OPEN, CLOTH_MIDDLE_OPEN = 0.7, 0.5

# A held item: sampled every this many pixels along its pieces where they lie beyond its holder's body (judged from
# WEAPON_JUDGED samples at least); a sample is drawn where its pass drew a pixel within WEAPON_REACH of it, and this
# share of them must be (the demo's rod in the hand: all 29; at the feet or not drawn: none).
WEAPON_STEP, WEAPON_JUDGED, WEAPON_REACH, WEAPON_DRAWN = 1.5, 10, 3, 0.5
# Its colour, where a piece's picture is coloured (chroma WEAPON_CHROMA at least): of the pixels its pass drew round
# those samples (judged from WEAPON_PIXELS of them), the share lit and coloured (chroma CLOTH_CHROMA) in a hue within
# WEAPON_NEAR degrees of the picture's is WEAPON_HUE_SHARE at least (the demo's rod: 0.58 and more; its picture
# painted magenta, drawn black: none).
WEAPON_CHROMA, WEAPON_PIXELS, WEAPON_NEAR, WEAPON_HUE_SHARE = 60, 20, 40, 0.25
# The hand bone's second point lies this many model units along its z axis (the scene record's "hand_z").
HAND_AXIS = 100.0

# The tour's steps that save their shot before their last act, whose answer comes after the shot: the fishing step
# shoots while the line is out and reels in after (tour.py), when the server takes the rod back.
SHOT_BEFORE_LAST_ACT = ("fishing",)


def description_groups(path):
    """[(kind, [lines split in words])] of a model description's groups ("Group <kind> { ... }")."""
    groups, current = [], None
    with open(path) as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if words[:1] == ["Group"] and len(words) > 1:
                current = (words[1], [])
                groups.append(current)
            elif words in (["{"], ["}"]) or not words or current is None:
                continue
            else:
                current[1].append(words)
    return groups


def picture_colours(data=DEMO_DATA):
    """{picture name in lower case, as the data names it: its main colour (r, g, b)} of pictures.txt's flat pictures
    and cloth (a cloth's own colour, not its trim's)."""
    found = {}
    with open(os.path.join(data, "pictures.txt")) as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if len(words) >= 6 and words[0] == "picture":
                found[words[2].lower()] = tuple(bytes.fromhex(words[5][:6]))
            elif len(words) >= 5 and words[0] == "cloth":
                found[words[2].lower()] = tuple(bytes.fromhex(words[4][:6]))
    return found


def picture_name(texture, beside):
    """The data's name of a texture a description names: "d:/quor work/..." as it is, a bare name beside the model."""
    texture = texture.replace("\\", "/")
    if texture.lower().startswith("d:/"):
        return texture[3:].lower()
    return (beside.rstrip("/") + "/" + texture).lower()


def pieces(path, beside, colours):
    """[(material's picture colour or None, (min x, y, z), (max x, y, z))] of the boxes of a description's meshes."""
    groups = description_groups(path)
    materials = {}
    for kind, lines in groups:
        if kind == "Material":
            fields = {words[0]: words[1:] for words in lines}
            texture = fields.get("Texture", [None, None])[-1]
            materials[(fields.get("Name") or [""])[0]] = colours.get(picture_name(texture, beside)) if texture else None
    found = []
    for kind, lines in groups:
        if kind != "Mesh":
            continue
        material = None
        for words in lines:
            if words[0] == "Material" and len(words) > 1:
                material = words[1]
            elif words[0] == "Box" and len(words) == 8:
                values = [float(v) for v in words[2:]]
                found.append((materials.get(material), tuple(values[:3]), tuple(values[3:])))
    return found


def item_list(data=DEMO_DATA):
    """{vnum: (kind, model path or None)} of the client's item list: the stage's (as the data tools wrote it) where the
    build names one, else the data's own."""
    stage = os.environ.get(minimap_check.STAGE_VARIABLE)
    paths = ([os.path.join(stage, ITEM_LIST)] if stage else []) + [os.path.join(data, "packs", ITEM_LIST)]
    path = next((p for p in paths if os.path.exists(p)), paths[-1])
    found = {}
    with open(path) as f:
        for line in f:
            words = line.split("\t")
            if len(words) >= 3 and words[0].strip().isdigit():
                model = words[3].strip() if len(words) > 3 and words[3].strip() else None
                found[int(words[0])] = (words[1].strip(), model)
    return found


def model_description(model, data=DEMO_DATA):
    """The description a model of the data was built from ("d:/quor work/x/y.gr2": models/<pack>/quor work/x/y.txt),
    None when there is none."""
    name = os.path.splitext(model.replace("\\", "/")[3:] if model.lower().startswith("d:/") else model)[0]
    found = glob.glob(os.path.join(glob.escape(os.path.join(data, "models")), "*", glob.escape(name) + ".txt"))
    return found[0] if found else None


def held_pieces(vnum, data=DEMO_DATA, items=None, colours=None):
    """[(colour or None, z from, z to)] of the pieces of the item's model along the hand bone's z axis, None when the
    item has no model of its own in the item list (nothing is hung in the hand)."""
    items = item_list(data) if items is None else items
    model = items.get(vnum, (None, None))[1]
    path = model_description(model, data) if model else None
    if path is None:
        return None
    colours = picture_colours(data) if colours is None else colours
    return [(colour, low[2], high[2]) for colour, low, high in pieces(path, RESOURCE + "item", colours)]


def race_clothes(data=DEMO_DATA, colours=None):
    """{race number: (folder, colour (r, g, b))}: the race's model's clothes, the picture of the material that covers
    the most of its body's boxes."""
    colours = picture_colours(data) if colours is None else colours
    with open(os.path.join(data, "packs", "root", "introloading.py")) as f:
        races = re.findall(r"\((\d+), \"#?(?:d:/quor work/)?([^\"]+?)/?\"\)", f.read())
    with open(os.path.join(data, "races.txt")) as f:
        folders = [shlex.split(line)[1:3] for line in f if line.strip() and not line.startswith("#")]
    found = {}
    for number, name in races:
        folder, description = next(((known, text) for known, text in folders
                                    if known == name or known.endswith("/" + name)), (None, None))
        if folder is None:
            continue
        volumes = {}
        for colour, low, high in pieces(os.path.join(data, "races", description), RESOURCE + folder, colours):
            if colour is not None:
                volumes[colour] = volumes.get(colour, 0.0) + (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2])
        if volumes:
            found[int(number)] = (folder, max(volumes, key=volumes.get))
    return found


def record_at(record, shot):
    """The lines of the server's record that held when the shot was taken. A tour shot ("NN_<name>.jpg") is of the
    tour's step NN (the NN-th step begun, the select's 00): the record up to the next step's beginning, or, for a step
    that shoots before its last act, up to that act's answer. Any other shot (the visit's): the whole record."""
    match = re.match(r"(\d\d)_", os.path.basename(shot))
    begun = [at for at, line in enumerate(record) if re.match(r"tour step \S+: begins$", line)]
    if not match or not begun:
        return record
    number = int(match.group(1))
    if number >= len(begun):
        return record
    end = begun[number + 1] if number + 1 < len(begun) else len(record)
    step = record[begun[number]].split()[2].rstrip(":")
    if step in SHOT_BEFORE_LAST_ACT:
        acts = [at for at in range(begun[number], end) if record[at].startswith("tour %s: " % step)]
        end = acts[-1] if acts else end
    return record[:end]


def coloured(colour):
    """Whether a pixel's colour is lit and coloured enough to tell its hue."""
    return colour is not None and max(colour) >= 40 and jpeg_blocks.hue(colour)[1] >= CLOTH_CHROMA


def colour_share(picture, pixels, expected, near, of_all=False):
    """(the share of the coloured pixels (of_all: of all the pixels) whose hue lies within near degrees of the expected
    colour's, how many they are)."""
    want = jpeg_blocks.hue(expected)[0]
    colours = [colour for colour in (picture.colour(x, y) for x, y in pixels) if colour is not None]
    hues = [jpeg_blocks.hue(colour)[0] for colour in colours if coloured(colour)]
    count = len(colours) if of_all else len(hues)
    if not count:
        return 0.0, 0
    return sum(1 for h in hues if figures_check.hue_apart(h, want) <= near) / count, count


def clothes_problems(thing, body, picture, passes, scene, kind_pass, clothes):
    """The figure's own pixels show its clothes' hue, its race the server's."""
    race = body[0]
    if race not in clothes:
        return []
    tally.in_view("clothes")
    if scene_check.open_share(thing, scene) < CLOTH_OPEN or \
            scene_check.middle_open(thing, scene, kind_pass) < CLOTH_MIDDLE_OPEN:
        return []
    folder, colour = clothes[race]
    pixels = [p for p in scene_check.inner(scene_check.own_pixels(thing, scene, passes, kind_pass))
              if picture.colour(*p) is not None]
    # An effect's light over the figure turns its clothes white or the light's colour.
    pixels = effects_check.unlit(pixels, picture, scene, CLOTH_JUDGED)
    share, count = colour_share(picture, pixels, colour, CLOTH_NEAR)
    if count < CLOTH_JUDGED:
        return []
    tally.judged("clothes")
    if share < CLOTH_SHARE:
        return ["%s does not wear the clothes of race %d the server sent (%s): %d of its %d coloured pixels near "
                "their hue %d" % (thing.label(), race, folder, round(share * count), count,
                                  jpeg_blocks.hue(colour)[0])]
    return []


def samples(hand, hand_z, low, high, width, height):
    """The points on the screen along the hand bone's z axis from low to high (model units), every WEAPON_STEP pixels:
    placed by the bone's point and its second point (the axis's short reach keeps its projection close to straight)."""
    dx, dy = (hand_z[0] - hand[0]) / HAND_AXIS, (hand_z[1] - hand[1]) / HAND_AXIS
    length = max(abs(dx), abs(dy)) * (high - low)
    count = max(1, int(length / WEAPON_STEP))
    found = []
    for i in range(count):
        t = low + (high - low) * (i + 0.5) / count
        x, y = int(round(hand[0] + dx * t)), int(round(hand[1] + dy * t))
        if 0 <= x < width and 0 <= y < height:
            found.append((x, y))
    return found


def weapon_problems(thing, body, picture, passes, scene, kind_pass, held):
    """What the figure holds drawn along its hand bone beyond its body, in the colours of its pictures."""
    weapon = body[2]
    parts = held(weapon)
    if not parts:
        return []
    hand, hand_z = records.point(thing, "hand"), records.point(thing, "hand_z")
    own = records.point(thing, "body", 4)
    tally.in_view("weapon")
    if hand is None or hand_z is None or own is None:
        return ["%s holds item %d the server sent, and the scene names no hand bone or body of it" %
                (thing.label(), weapon)]
    drawn_as = kind_pass(thing.kind)
    others = [other.box for other in scene if other is not thing and other.kind == "character"]
    reach = WEAPON_REACH

    def beside(x, y):
        return [(x + dx, y + dy) for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1)
                if 0 <= x + dx < passes.width and 0 <= y + dy < passes.height]
    judged = drawn = 0
    painted = {}
    for colour, low, high in parts:
        for x, y in samples(hand, hand_z, low, high, passes.width, passes.height):
            if own[0] - reach <= x < own[2] + reach and own[1] - reach <= y < own[3] + reach or \
                    any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in others):
                continue
            near = beside(x, y)
            # A name, a board or an effect over it hides what lies there.
            if any(passes.at(px, py) in ("interface", "effects") for px, py in near):
                continue
            judged += 1
            mine = [(px, py) for px, py in near if passes.at(px, py) == drawn_as]
            drawn += bool(mine)
            if mine and colour is not None and jpeg_blocks.hue(colour)[1] >= WEAPON_CHROMA:
                painted.setdefault(colour, set()).update(mine)
    if judged < WEAPON_JUDGED:
        return []
    tally.judged("weapon")
    found = []
    if drawn < WEAPON_DRAWN * judged:
        found.append("%s does not hold item %d the server sent in its hand: its pass drew %d of the %d points along "
                     "its hand bone from %d %d beyond its body" % ((thing.label(), weapon, drawn, judged) + hand))
    for colour, pixels in sorted(painted.items()):
        # Of all its drawn pixels: a piece drawn black or grey shows no hue at all.
        share, count = colour_share(picture, sorted(pixels), colour, WEAPON_NEAR, of_all=True)
        if count >= WEAPON_PIXELS and share < WEAPON_HUE_SHARE:
            found.append("%s holds item %d not in its picture's colour: %d of the %d pixels drawn along its hand "
                         "bone lit in its hue %d" % (thing.label(), weapon, round(share * count), count,
                                                     jpeg_blocks.hue(colour)[0]))
    return found


class Data:
    """The demo data's clothes and held items, read once."""
    def __init__(self, data=DEMO_DATA):
        colours = picture_colours(data)
        self.clothes = race_clothes(data, colours)
        items = item_list(data)
        self._held = {}
        self._read = lambda vnum: held_pieces(vnum, data, items, colours)

    def held(self, vnum):
        if vnum not in self._held:
            self._held[vnum] = self._read(vnum) if vnum else None
        return self._held[vnum]


def problems(picture, passes, scene, kind_pass, bodies, data):
    """What the shot shows wrong of what its characters wear and hold; bodies {vid: (race, armour, weapon, hair)} as
    the server's record has them when the shot was taken."""
    if scene is None or passes is None or picture is None:
        return []
    found = []
    for thing in scene:
        if thing.kind != "character":
            continue
        vid = int(thing.name.split()[0]) if thing.name.split()[:1] and thing.name.split()[0].isdigit() else None
        body = bodies.get(vid)
        if body is None:
            found.append("%s is in view, and the server's record sent no such character" % thing.label())
            continue
        found += clothes_problems(thing, body, picture, passes, scene, kind_pass, data.clothes)
        found += weapon_problems(thing, body, picture, passes, scene, kind_pass, data.held)
    return found


UNREADABLE = (ValueError, KeyError, IndexError)


def shot_problems(shot, record, data):
    """One shot of the game judged by problems(), its picture read round its characters."""
    if records.screen_of(shot) != "game":
        return []
    scene, passes = records.scene_beside(shot), records.passes_beside(shot)
    boxes = [thing.box for thing in scene or [] if thing.kind == "character"]
    if not boxes or passes is None:
        return []
    picture = jpeg_blocks.read_round(shot, boxes, colour=True)
    return problems(picture, passes, scene, records.PASS.get, records.sent_bodies(record_at(record, shot)), data)


def shots_problems(shots, record, data=None):
    """Each of the shots judged by shot_problems(), with the server's record (lines), each problem named with its
    shot."""
    data = data or Data()
    found = []
    for shot in shots:
        found += guard.named(shot, guard.reading(shot_problems, "the screenshot, its passes or its scene cannot be "
                                                 "read", UNREADABLE), shot, record or [], data)
    return found


def folder_problems(folder, record):
    """The tour's shots of the game (its folder's screenshot/*.jpg)."""
    return shots_problems(sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg"))), record)
