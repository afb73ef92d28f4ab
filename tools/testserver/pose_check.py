"""A figure's shape against its pose, and its skin and clothes against their pictures. What a figure should look like
is read from the demo's data: its race's model file (its skeleton, its meshes and their bone weights, the materials'
pictures) and the motion files, in the stage the packs were made from (model_file.py reads them). The client's scene
record says only where the body stands on the screen ("place", the matrix from its model space to the screen) and
which motions the game plays on it ("motion <animation> <time> <weight>"): the check poses the model's bones with
those motions, bends the model's vertices by its own weights and draws its triangles, so a figure whose vertices
follow the wrong bones or whose limbs are drawn elsewhere shows where the characters' pass drew other pixels. Where
each of its pictures should show, the figure's pixels are in its picture's hue (the demo's pictures.txt paints them):
a skin painted another colour is not."""
import os
import re
import shlex

import effects_check
import jpeg_blocks
import model_file
import records
import tally

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO_DATA = os.path.join(ROOT, "data", "demo")

# A figure's shape is judged where it would cover this many pixels at least, all its triangles in front of the eye.
SHAPE_LEAST = 300
# Of the pixels its posed model covers (less a pixel round its edge), those the characters' pass did not draw where
# nothing else lies over them, and of the pixels round it the characters' pass drew beyond every figure's posed model
# (a pixel's slack each way, what the figures hold set aside), this share of the first at most (clean tours and
# visits, beside busy loops too, show 0.018 at most; the vertices bound to their neighbouring bone, the dog standing
# 0.049 and more, a walker 0.1 and more).
SHAPE_WRONG = 0.04
# Pixels round the figure judged for what it should not cover: its posed model's box grown by this share of its height.
SHAPE_ROUND = 0.25
# The slack of the edges, pixels: the rasteriser and the check's own drawing may part by a pixel there.
EDGE = 2
# A picture's hue is judged from this many of the figure's pixels showing it at least (inside its part by EDGE, lit
# and coloured: chroma PART_CHROMA), of which this share at least lies within PART_NEAR degrees of the hue of the
# picture's colours (a clean tour's figures show 0.69 and more, most 0.9 and more; a walk that ended elsewhere on a slow
# run showed cloth at 0.35 by the lake's light; a picture painted another colour shows 0.07 at most).
PART_JUDGED, PART_CHROMA, PART_NEAR, PART_SHARE = 40, 24, 25, 0.2

_models = {}


def stage_folder():
    return records.stage_folder()


def races(data=DEMO_DATA):
    """{race number: (pack, folder below "quor work/", model name, {animation name})} from the demo's data: the race
    list of the loading script and races.txt."""
    try:
        with open(os.path.join(data, "packs", "root", "introloading.py")) as f:
            numbers = re.findall(r"\((\d+), \"#?(?:d:/quor work/)?([^\"]+?)/?\"\)", f.read())
        with open(os.path.join(data, "races.txt")) as f:
            lines = [line.split() for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return {}
    found = {}
    for number, name in numbers:
        for words in lines:
            if len(words) >= 3 and (words[1] == name or words[1].endswith("/" + name)):
                animations = {motion.partition("=")[2] for motion in words[3:]}
                found[int(number)] = (words[0], words[1], os.path.basename(words[1]), animations)
    return found


def pictures(data=DEMO_DATA):
    """{picture name as the data names it: [(r, g, b)]} of the pictures pictures.txt paints in colours."""
    found = {}
    try:
        with open(os.path.join(data, "pictures.txt")) as f:
            lines = [shlex.split(line) for line in f if line.strip() and not line.startswith("#")]
    except (OSError, ValueError):
        return found
    for words in lines:
        if words[0] in ("cloth", "picture", "disc") and len(words) > 3:
            colours = [tuple(bytes.fromhex(w[:6])) for w in words[3:] if re.fullmatch(r"[0-9A-Fa-f]{8}", w)]
            if colours:
                found[words[2]] = colours
    return found


def race_model(race, stage=None, known=None):
    """(model_file.Model of the race's body, {animation name: Animation}, folder) from the stage, None when the race
    or the stage is unknown; a ValueError names a file that is broken."""
    stage = stage or stage_folder()
    known = races() if known is None else known
    if stage is None or race not in known:
        return None
    pack, folder, name, animations = known[race]
    key = (stage, race)
    if key not in _models:
        base = os.path.join(stage, pack, "quor work", folder)
        try:
            body = model_file.read(os.path.join(base, name + ".gr2"))
            motions = {}
            for animation in sorted(animations):
                for found in model_file.read(os.path.join(base, animation + ".gr2")).animations:
                    motions[found.name] = found
        except OSError as error:
            raise ValueError("the race %d's model files cannot be read: %s" % (race, error))
        _models[key] = (body, motions, folder)
    return _models[key]


def place_of(thing):
    """The 4 x 4 matrix of the thing's "place" words, None without them."""
    words = list(getattr(thing, "more", ()))
    if "place" not in words:
        return None
    at = words.index("place")
    try:
        values = [float(w) for w in words[at + 1:at + 17]]
    except ValueError:
        raise ValueError("%s: a broken place" % thing.label())
    if len(values) != 16:
        raise ValueError("%s: a broken place" % thing.label())
    return [values[0:4], values[4:8], values[8:12], values[12:16]]


# The keys of a character's line in the scene record: a motion's name is none of them.
RECORD_KEYS = ("race", "walking", "feet", "head", "body", "place", "motion", "lit")


def motions_of(thing):
    """[(animation name, seconds, weight)] of the thing's "motion" words; None without them."""
    words = list(getattr(thing, "more", ()))
    if "motion" not in words:
        return None
    found, at = [], words.index("motion") + 1
    number = re.compile(r"-?\d+")
    while at + 2 < len(words) and words[at] not in RECORD_KEYS and not number.fullmatch(words[at]) and number.fullmatch(words[at + 1]) and \
            number.fullmatch(words[at + 2]):
        found.append((words[at], int(words[at + 1]) / 1000.0, int(words[at + 2]) / 1000.0))
        at += 3
    if not found:
        raise ValueError("%s: a broken motion" % thing.label())
    return found


def posed(body, motions, controls):
    """[(screen-less model points of each mesh's vertices)] of the model's first model posed by the controls
    [(name, time, weight)]: its meshes' vertices bent by their bone weights; None when a motion is unknown."""
    name, skeleton, meshes = body.models[0]
    bones = body.skeletons[skeleton]
    played = []
    for animation, time, weight in controls:
        if animation not in motions:
            return None
        played.append((motions[animation], time, weight))
    rest = model_file.rest_pose(bones)
    world = model_file.world_pose(bones, played)
    composite = [model_file.multiply(model_file.inverse_rigid(r), w) for r, w in zip(rest, world)]
    index = {bone.name.lower(): i for i, bone in enumerate(bones)}
    shapes = []
    for m in meshes:
        mesh = body.meshes[m]
        to_bone = [index.get(b.lower()) for b in mesh.bindings]
        if None in to_bone:
            return None
        points = []
        for position, weights in zip(mesh.positions, mesh.weights):
            total = [0.0, 0.0, 0.0]
            for binding, weight in weights:
                p = model_file.apply(position, composite[to_bone[binding]])
                total = [t + v * weight for t, v in zip(total, p)]
            points.append(tuple(total))
        shapes.append((mesh, points))
    return shapes


def draw(shapes, place, materials, width, height):
    """{(x, y): (depth, material name)} of the pixels the posed meshes cover on the screen (the nearest), None when a
    vertex lies behind the eye."""
    covered = {}
    for mesh, points in shapes:
        screen = []
        for point in points:
            x, y, z, w = model_file.apply(point, place)
            if w <= 1e-3:
                return None
            screen.append((x / w, y / w, z / w))
        for a, b, c, material in mesh.triangles:
            name = materials[material][0] if material is not None and material < len(materials) else None
            fill(screen[a], screen[b], screen[c], name, covered, width, height)
    return covered


def fill(a, b, c, name, covered, width, height):
    """The pixels whose middles lie in the triangle, nearest kept."""
    top = max(0, int(min(a[1], b[1], c[1]) - 0.5))
    bottom = min(height - 1, int(max(a[1], b[1], c[1]) + 0.5))
    area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])
    if abs(area) < 1e-9:
        return
    edges = ((a, b), (b, c), (c, a))
    for y in range(top, bottom + 1):
        py = y + 0.5
        xs = []
        for p, q in edges:
            if (p[1] <= py < q[1]) or (q[1] <= py < p[1]):
                xs.append(p[0] + (py - p[1]) * (q[0] - p[0]) / (q[1] - p[1]))
        if len(xs) < 2:
            continue
        left, right = max(0, int(min(xs) + 0.5)), min(width - 1, int(max(xs) - 0.5))
        for x in range(left, right + 1):
            px = x + 0.5
            # Depth by the triangle's plane at the pixel's middle.
            s = ((px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1])) / area
            t = ((b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1])) / area
            depth = a[2] + s * (b[2] - a[2]) + t * (c[2] - a[2])
            if (x, y) not in covered or depth < covered[(x, y)][0]:
                covered[(x, y)] = (depth, name)


def near(pixels, reach):
    return {(x + dx, y + dy) for x, y in pixels for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)}


def inside(pixels, reach):
    """The pixels with all within reach across and down among them."""
    return {(x, y) for x, y in pixels if all((x + d, y) in pixels and (x - d, y) in pixels and (x, y + d) in pixels
                                             and (x, y - d) in pixels for d in range(1, reach + 1))}


def expected(scene, width, height, stage=None, known=None):
    """{thing: {(x, y): (depth, material)}} of each figure of the scene whose race, place and motions the data and
    the record give, drawn as its pose puts it."""
    found = {}
    known = races() if known is None else known
    for thing in scene:
        if thing.kind != "character":
            continue
        race, place, controls = records.point(thing, "race", 1), place_of(thing), motions_of(thing)
        if race is None or place is None or controls is None:
            continue
        model = race_model(race[0], stage, known)
        if model is None:
            continue
        body, motions, folder = model
        shapes = posed(body, motions, controls)
        if shapes is None:
            continue
        covered = draw(shapes, place, body.materials, width, height)
        if covered:
            found[thing] = covered
    return found


def nearer_cover(thing, scene, x, y, drawn):
    """What drew the pixel lies over the figure: the interface or an effect, or a nearer thing of another pass with
    the pixel in its box."""
    if drawn in ("interface", "effects"):
        return True
    return any(other is not thing and other.depth < thing.depth and records.PASS.get(other.kind) == drawn and
               other.box[0] <= x < other.box[2] and other.box[1] <= y < other.box[3] for other in scene)


def shape_problems(thing, covered, passes, scene, all_covered, unknown_boxes):
    """The figure drawn where its pose puts it: its posed model's pixels drawn by the characters' pass, and nothing of
    that pass round it beyond every figure's posed model."""
    pixels = set(covered)
    tally.in_view("shape")
    core = inside(pixels, 1)
    if len(core) < SHAPE_LEAST:
        return []
    missing = judged = 0
    for x, y in core:
        drawn = passes.at(x, y)
        if drawn != "characters" and nearer_cover(thing, scene, x, y, drawn):
            continue
        judged += 1
        missing += drawn != "characters"
    if judged < SHAPE_LEAST:
        return []
    xs, ys = [x for x, _ in pixels], [y for _, y in pixels]
    grow = int(SHAPE_ROUND * (max(ys) - min(ys) + 1))
    held = [other.box for other in scene if other.kind == "weapon"] + unknown_boxes
    slack = all_covered
    extra = 0
    for y in range(max(0, min(ys) - grow), min(passes.height, max(ys) + grow + 1)):
        for x in range(max(0, min(xs) - grow), min(passes.width, max(xs) + grow + 1)):
            if passes.at(x, y) == "characters" and (x, y) not in slack and not any(
                    b[0] <= x < b[2] and b[1] <= y < b[3] for b in held):
                extra += 1
    tally.judged("shape")
    if missing + extra > SHAPE_WRONG * judged:
        return ["%s is not in the shape its pose gives (its model posed by %s): of the %d pixels it should cover the "
                "characters' pass left %d undrawn, and drew %d round it where no figure should be" %
                (thing.label(), motion_words(thing), judged, missing, extra)]
    return []


def motion_words(thing):
    return ", ".join("%s at %.2f s" % (name, time) + (" weighing %.2f" % weight if weight < 1 else "")
                     for name, time, weight in motions_of(thing) or [])


def part_problems(thing, covered, picture, passes, scene, folder, colours, hidden=frozenset(), hidden_boxes=()):
    """Where each of its pictures should show, the figure's pixels are in that picture's hue; not where a nearer
    figure lies over it (hidden: the pixels of the nearer figures' posed models; hidden_boxes: the boxes of those with
    no model known), as their pass is the same."""
    found = []
    by_part = {}
    for pixel, (depth, material) in covered.items():
        by_part.setdefault(material, set()).add(pixel)
    for material, pixels in sorted(by_part.items(), key=lambda item: str(item[0])):
        texture, expected_colours = colours.get(material, (None, None))
        if not expected_colours:
            continue
        tally.in_view("parts")
        own = [(x, y) for x, y in inside(pixels, EDGE) if passes.at(x, y) == "characters" and (x, y) not in hidden and
               not any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in hidden_boxes)]
        own = effects_check.unlit(own, picture, scene, PART_JUDGED)
        hues = []
        for x, y in own:
            colour = picture.colour(x, y)
            if colour is None or max(colour) < 40:
                continue
            hue, chroma = jpeg_blocks.hue(colour)
            if chroma >= PART_CHROMA:
                hues.append(hue)
        if len(hues) < PART_JUDGED:
            continue
        tally.judged("parts")
        targets = [jpeg_blocks.hue(c)[0] for c in expected_colours if jpeg_blocks.hue(c)[1] >= PART_CHROMA]
        if not targets:
            continue
        near_count = sum(1 for h in hues if min(abs((h - t + 180.0) % 360.0 - 180.0) for t in targets) <= PART_NEAR)
        if near_count < PART_SHARE * len(hues):
            found.append("%s's %s is not in the colour of its picture (%s, hue %d): %d of its %d coloured pixels there "
                         "near that hue" % (thing.label(), material, texture,
                                            round(targets[0]), near_count, len(hues)))
    return found


def problems(picture, passes, scene, stage=None, known=None, painted=None):
    """What the shot shows wrong of its figures' shapes and parts' colours; picture may be None (the colours are then
    not judged). The races (races()) and the pictures' colours (pictures()) are the demo's unless given."""
    if scene is None or passes is None:
        return []
    known = races() if known is None else known
    shown = expected(scene, passes.width, passes.height, stage, known)
    if not shown:
        return []
    painted = pictures() if painted is None else painted
    all_covered = near({p for covered in shown.values() for p in covered}, EDGE)
    unknown = [t.box for t in scene if t.kind == "character" and t not in shown]
    found = []
    for thing, covered in shown.items():
        found += shape_problems(thing, covered, passes, scene, all_covered, unknown)
        if picture is not None:
            race = records.point(thing, "race", 1)
            body, motions, folder = race_model(race[0], stage, known)
            colours = {}
            for name, texture in body.materials:
                if texture:
                    picture_name = texture[3:] if texture.lower().startswith("d:/") else "quor work/%s/%s" % (
                        folder, texture)
                    colours[name] = (picture_name, painted.get(picture_name))
            # A nearer figure drawn over it (the store's keeper walking before the main character) is no part of it.
            hidden = near({p for other, pixels in shown.items() if other is not thing and other.depth < thing.depth
                           for p in pixels}, EDGE)
            hidden_boxes = [t.box for t in scene if t.kind == "character" and t not in shown and t.depth < thing.depth]
            found += part_problems(thing, covered, picture, passes, scene, folder, colours, hidden, hidden_boxes)
    return found


def shot_problems(shot, stage=None):
    """One shot judged by problems(), its picture read round its figures."""
    scene, passes = records.scene_beside(shot), records.passes_beside(shot)
    boxes = [thing.box for thing in scene or [] if thing.kind == "character"]
    if not boxes or passes is None:
        return []
    return problems(jpeg_blocks.read_round(shot, boxes, colour=True), passes, scene, stage)
