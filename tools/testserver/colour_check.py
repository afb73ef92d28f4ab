"""The world's colour on each shot of a fixed place (the tour's and the visit's: warps and a set camera). The fog is
judged against the fog the map's environment file sets (environment.py, read from the build's stage, never from the
client's records: a record of a fog drawn magenta says magenta), over the ground the scene record's fog line lists as
the frame's view sees it: the far ground must show its colour over the ground's own in the share it leaves, whatever
far plane a slow frame was drawn with (fog off leaves it its own green, fog of another colour tints it). The rest is judged against clean runs' shots of the same place: the fine
detail of the near ground (textures sampled without filtering show hard texel edges: more of the pixels' change
between neighbours than a filtered texture's), and the ground's light (the sun off or lighting it from below leaves
it in the ambient light alone). The ground is what the terrain's passes
drew whole, in 8 x 8 blocks, outside every box the scene record lists (figures, trees, buildings, names, effects: an
effect's light falls only inside its box). The reference, colour_reference.txt beside this file, holds each shot's
measures and their spread over clean runs; colour_reference.py writes it from clean runs' folders. A shot the reference
lacks, or a reference missing, fails."""
import math
import os
import re

import effects_check
import environment
import jpeg_blocks
import records
import tally

REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "colour_reference.txt")

# Kinds whose boxes the ground is taken outside of: all but the sky's (the whole frame above the horizon) and the
# water's (its pass is not the terrain's).
BOXED_OUT = ("sky", "water")

# The near ground: the lower NEAR_SHARE of the ground's blocks, judged where LEAST_BLOCKS are.
NEAR_SHARE, LEAST_BLOCKS = 0.5, 12

# How far past its clean runs' spread (lowest to highest, colour_reference.txt) a shot's measure may lie, one a
# judgement. Over 9 clean tours and visits (two or three run at once, on a loaded machine):
# - the near ground's light (LIGHT_MARGIN, luma levels): clean runs vary by 4 at most; lighting off takes 40 to 93
#   off every shot, the lights flipped 37 to 70.
# - the near ground's detail (SHARP_MARGIN): clean runs vary by 0.04 at most (the walk's shots), less than 0.002 at
#   a fixed place; textures sampled without filtering add 0.07 to 0.19 on every shot.
LIGHT_MARGIN, SHARP_MARGIN = 12.0, 0.03
# The far ground's colour is not judged against clean runs: the client draws a slow frame with a nearer far plane
# (its view distance follows its frame rate), and on a busy machine the ground by the horizon is then another and
# less fogged (the warp's place at a far plane of 5,000, short of the fog's start at 7,000, lay 9 levels off the
# clean runs' in green). It is judged against the fog the map's environment file sets (its colour and distances) over
# the ground the scene record's fog line lists (the ground the game's view sees through it, each sample a pixel and
# its distance from the eye, and the frame's far plane), judged on every shot of a fixed
# place at any load: where the fog covers at least FOG_COVER_JUDGED of the ground's own colour (where it would, with
# the fog off), the terrain's pixels there must show, on their mean, the fog's colour over the ground's own in the
# share the fog leaves it, within FOG_SET_MARGIN levels in every channel. The ground's own colour is that of the
# samples nearer by, where the fog covers FOG_OWN_COVER at most (the fog's part taken out): the ground between the
# near and the far, of the same textures and slopes as the far ground more than the ground at the eye's feet. Each
# side needs FOG_LEAST_SAMPLES samples, each judged only where the terrain drew its pixel and those round it, outside
# every box of boxes_out(). A slow frame's nearer far plane shows less such ground, or none (the demo's map ends some
# 12,000 from the visit's eye, where its fog covers a quarter; a frame with its far plane under 10,000 shows none).
# Over 62 clean shots of fixed places (20 tours and 15 visits beside busy loops, load 11-17) those with 50 samples or
# more lie within 17 levels (at a far plane near 11,000, whose band of fogged ground is thin), the visit's within 12;
# fewer samples, a band a few hundred units deep at the far plane, may all fall on a patch of other ground (a clean
# shot's 32 on the dirt: 22 levels off). With the fog off the tour's steps lie 34 to 35 levels off and the visit's 40,
# with magenta fog the visit's 67. The walk's stops and strides and its leg up the shore are no fixed
# place: the ground nearer by may be another than the far (a lake's shore), 33 levels off on clean runs.
FOG_COVER_JUDGED, FOG_OWN_COVER, FOG_LEAST_SAMPLES, FOG_SET_MARGIN = 0.2, 0.1, 50, 25.0
MOVING_SHOT = re.compile(r"\d+_(walk\d+|stride\d+|walk_lake)")


def fixed_place(shot, run):
    """Whether the shot is of a fixed place: the visit's, or a step's of the tour that is no walk's."""
    return run == VISIT or not MOVING_SHOT.fullmatch(os.path.splitext(os.path.basename(shot))[0])


# A place that varies from run to run (the walk's, whose end point and camera differ) may vary past what the clean runs
# showed: each margin grows by this share of the shot's clean spread (highest less lowest).
SPREAD_SHARE = 0.5


def outside(value, spread, margin):
    """Whether the value lies past the clean runs' spread (lowest, highest) by more than the margin, grown by
    SPREAD_SHARE of the spread."""
    low, high = spread
    margin += SPREAD_SHARE * (high - low)
    return value < low - margin or value > high + margin

# The measures the reference holds, in its order.
MEASURES = ("near_luma", "near_sharp")


def boxes_out(scene, lights=True):
    """The boxes the ground is taken outside of: every listed thing's but the sky's and the water's, an effect's where
    its light may fall (effects_check.claim_effects: its sparks' quads grown by their size, its meshes, its lights
    unless lights is False, a trail's strips)."""
    scene = scene or []
    boxes = [thing.box for thing in scene if thing.kind not in BOXED_OUT + ("effect",)]
    boxes += [effects_check.grown(box, 1) for box in effects_check.effect_boxes(scene, ("quads",))]
    parts = effects_check.BOXED_PARTS if lights else tuple(p for p in effects_check.BOXED_PARTS if p != "lights")
    return boxes + effects_check.effect_boxes(scene, parts)


# The effects' scripts give their lights' reach ("MaxRange <units>"): the data's, not the record's, sets how far from
# its place (the scene record's "reach" words) a light may lie on the ground.
LIGHT_RANGE = re.compile(r"^\s*MaxRange\s+([0-9.]+)", re.IGNORECASE | re.MULTILINE)
_ranges = {}


def data_light_range(stage=None):
    """The longest reach a light of the demo's effects is given (its scripts on the stage, VESK_DEMO_STAGE), None
    where the stage names none."""
    stage = stage or os.environ.get("VESK_DEMO_STAGE")
    if not stage:
        return None
    if stage not in _ranges:
        found = []
        for folder, _, files in os.walk(stage):
            for name in files:
                if name.lower().endswith(".tse"):
                    try:
                        with open(os.path.join(folder, name), encoding="latin-1") as f:
                            found += [float(match) for match in LIGHT_RANGE.findall(f.read())]
                    except (OSError, ValueError):
                        pass
        _ranges[stage] = max(found) if found else None
    return _ranges[stage]


# A light the record boxes without its place (no "reach" words) is placed where the record still tells: at the ground
# under the feet of the figure whose body holds its box's middle (the light it carries), else at the ground seen at
# its box's middle (its box is its reach's ball seen from the eye). That ground lies off the light's own place by up
# to PLACE_SLACK of its reach (clean tours' lights of reach 150 lie 23 to 78 units from the ground seen at their
# boxes' middles): the ground within its reach and that more is set aside, the rest judged.
PLACE_SLACK = 1.0


def light_place(scene, box):
    """The place (x, y, z) of the map a light boxed without its place is taken at, None where the record tells none."""
    places = getattr(scene, "places", None) or {}
    middle = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    block = lambda x, y: (x // 8 * 8 + 4, y // 8 * 8 + 4)
    for thing in scene:
        body = records.point(thing, "body", 4) if thing.kind == "character" else None
        feet = records.point(thing, "feet") if body else None
        if feet and body[0] <= middle[0] < body[2] and body[1] <= middle[1] < body[3] and \
                places.get(block(*feet)) is not None:
            return places[block(*feet)]
    return places.get(block(*middle))


def placed_lights(scene, stage=None):
    """[(box, (x, y, z, range) or None)] of each light the scene's effects box: its place and range as the record
    gives them ("reach" words), its range the longest the data gives a light (the record's where the stage gives
    none); of a light the record does not place, where light_place() puts it, its range the data's grown by
    PLACE_SLACK; None where nothing tells its place or the data no range."""
    longest = data_light_range(stage)
    found = []
    for thing in scene or []:
        if thing.kind != "effect":
            continue
        boxes = effects_check.effect_quads(thing, "lights") or []
        reaches = effects_check.effect_quads(thing, "reach") or []
        if "reach" in thing.more:
            found += [(box, reach[:3] + (longest if longest is not None else reach[3],))
                      for box, reach in zip(boxes + [None] * len(reaches), reaches)]
            continue
        for box in boxes:
            place = light_place(scene, box)
            found.append((box, None if place is None or longest is None else
                          tuple(place) + (longest * (1.0 + PLACE_SLACK),)))
    return found


def light_reaches(scene, stage=None):
    """[(x, y, z, range)] of each light placed (placed_lights())."""
    return [reach for _, reach in placed_lights(scene, stage) if reach is not None]


def unreached_boxes(scene, stage=None):
    """The lights' boxes nothing places (placed_lights()): all of each such box is set aside."""
    return [box for box, reach in placed_lights(scene, stage) if reach is None and box is not None]


def unplaced_why(count):
    """Why the ground under count lights' boxes is set aside whole (unreached_boxes())."""
    return "the scene record places none of %d lights (no \"reach\") and %s: their boxes are set aside whole" % (
        count, "the stage's effects give no light's reach" if data_light_range() is None else
        "no figure or ground seen under their boxes' middles tells where they are")


def block_reach(places, x, y):
    """How far the ground of the block round pixel (x, y) lies from its middle's place: half the way to the places
    of the blocks beside it and under it (the block's own size where none is listed), None where its middle has no
    place."""
    here = places.get((x, y))
    if here is None:
        return None
    around = [places.get((x + dx, y + dy)) for dx, dy in ((8, 0), (-8, 0), (0, 8), (0, -8))]
    return max((math.dist(here, place) for place in around if place is not None), default=0.0)


def lit_blocks(scene, stage=None):
    """Whether a block (its middle pixel x, y) may show a light's light: its ground lies within a light's reach of its
    place, the block's own size added. A block of no place under a placed light's box may."""
    lights = [(box, reach) for box, reach in placed_lights(scene, stage) if reach is not None]
    if not lights:
        return lambda x, y: False
    places = getattr(scene, "places", None) or {}
    reaches = [reach for _, reach in lights]
    boxes = [box for box, _ in lights if box is not None]

    def lit(x, y):
        here, size = places.get((x, y)), block_reach(places, x, y)
        if here is None:
            return any(left - 8 < x < right + 8 and top - 8 < y < bottom + 8 for left, top, right, bottom in boxes)
        return any(math.dist(here, light[:3]) <= light[3] + size for light in reaches)
    return lit


def ground_blocks(picture, passes, scene):
    """The blocks the terrain's passes drew every pixel of, their pixels read, outside every box of boxes_out() but the
    lights' and outside the reach of every light (lit_blocks()), as (block x, block y)."""
    ground = {tag for tag in (passes.tag(name) for name in records.GROUND) if tag is not None}
    boxes = boxes_out(scene, lights=False) + unreached_boxes(scene)
    lit = lit_blocks(scene)
    found = []
    for by in range(min(picture.height, passes.height) // 8):
        rows = [passes.row(by * 8 + y, 0, passes.width) for y in range(8)]
        for bx in range(min(picture.width, passes.width) // 8):
            if not all(set(row[bx * 8:bx * 8 + 8]) <= ground for row in rows):
                continue
            if picture.brightness(bx * 8, by * 8) is None:
                continue
            x0, y0 = bx * 8, by * 8
            if any(left < x0 + 8 and x0 < right and top < y0 + 8 and y0 < bottom
                   for left, top, right, bottom in boxes) or lit(x0 + 4, y0 + 4):
                continue
            found.append((bx, by))
    return found


def sharpness(picture, blocks):
    """How much of the blocks' pixel variation lies between neighbours: the squared steps between pixels side by
    side and one above the other, over twice the squared spread of the pixels round their block's mean. A filtered
    texture magnified changes smoothly across pixels (a low figure); one sampled without filtering steps at each
    texel's edge, and minified it flickers from pixel to pixel (a high one). Lighting and fog scale both alike."""
    steps = spread = 0.0
    for bx, by in blocks:
        values = [picture.brightness(bx * 8 + x, by * 8 + y) for y in range(8) for x in range(8)]
        mean = sum(values) / 64
        spread += sum((v - mean) ** 2 for v in values)
        for y in range(8):
            row = values[y * 8:y * 8 + 8]
            steps += sum((row[x + 1] - row[x]) ** 2 for x in range(7))
        for y in range(7):
            steps += sum((values[(y + 1) * 8 + x] - values[y * 8 + x]) ** 2 for x in range(8))
    return steps / (2 * spread) if spread else None


def fog_cover(fog, distance):
    """The share of the ground's own colour the fog covers at the distance (where none is set, the share it would
    cover: without fog that ground keeps its own colour)."""
    return 1.0 - fog.own_share(distance, "linear" if fog.mode == "off" else None)


def fogged_ground_in_view(fog):
    """Whether the view holds ground the fog covers enough to be judged: some of the ground seen lies where it covers
    FOG_COVER_JUDGED at least, or the frame's far plane lies nearer than that (a slow frame's view shortened, the
    fogged ground beyond it). Where the ground ends nearer at a far plane beyond (a hill's crest before the eye),
    there is none to judge."""
    return fog_cover(fog, fog.far) < FOG_COVER_JUDGED or any(
        fog_cover(fog, distance) >= FOG_COVER_JUDGED for _, _, distance in fog.ground)


def fog_seen(picture, passes, scene):
    """(samples judged, the mean colour they show, the mean colour the scene's fog gives them) of the ground seen
    through the fog where it covers at least FOG_COVER_JUDGED of the ground's own colour; None where the scene lists
    no fog or too few samples show on either side."""
    fog = getattr(scene, "fog", None)
    if fog is None:
        return None
    ground = {passes.tag(name) for name in records.GROUND} - {None}
    boxes = boxes_out(scene)
    width, height = min(picture.width, passes.width), min(picture.height, passes.height)
    tags = passes.frame()
    own, judged = [], []
    for x, y, distance in fog.ground:
        if not (0 < x < width - 1 and 0 < y < height - 1) or any(
                tags[(y + dy) * passes.width + x + dx] not in ground for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
            continue
        if any(left <= x < right and top <= y < bottom for left, top, right, bottom in boxes):
            continue
        colour = picture.colour(x, y)
        if colour is None:
            continue
        cover = fog_cover(fog, distance)
        if cover <= FOG_OWN_COVER:
            own.append((fog.own_share(distance), colour))
        elif cover >= FOG_COVER_JUDGED:
            judged.append((fog.own_share(distance), colour))
    if len(own) < FOG_LEAST_SAMPLES or len(judged) < FOG_LEAST_SAMPLES:
        return None
    # The ground's own colour: what the nearer samples show with the fog's part taken out.
    weight = sum(share for share, _ in own)
    own_colour = [sum(colour[c] - (1.0 - share) * fog.colour[c] for share, colour in own) / weight for c in range(3)]
    seen = [sum(colour[c] for _, colour in judged) / len(judged) for c in range(3)]
    given = [sum(share * own_colour[c] + (1.0 - share) * fog.colour[c] for share, _ in judged) / len(judged)
             for c in range(3)]
    return len(judged), seen, given


def expected_fog(recorded, env):
    """The fog the environment sets (env: an environment.Environment) over the ground the record lists (recorded: the
    scene's Fog), with the far plane the frame was drawn with: the record says where the ground lies, the file what
    fog must lie over it."""
    return records.Fog(env.fog_mode, env.fog_colour, env.fog_start, env.fog_end, environment.FOG_DENSITY, recorded.far,
                       recorded.ground)


def fog_problems(picture, passes, scene, env=None):
    """What the ground seen through the fog shows off the fog the map's environment file sets (fog_seen() with
    expected_fog(); env in place of the demo's file); counted (tally.py) where the fogged ground is in view, and as
    judged where enough of it shows."""
    recorded = getattr(scene, "fog", None)
    if recorded is None:
        return []  # a frame of the world without its fog line is named by records_check.py
    try:
        env = env or environment.demo()
    except ValueError as error:
        tally.in_view("fog")
        return ["the world's colour: the fog cannot be judged: %s" % error]
    fog = expected_fog(recorded, env)
    scene = records.Scene(scene, fog)
    if fogged_ground_in_view(fog):
        tally.in_view("fog")
    found = fog_seen(picture, passes, scene)
    if found is not None:
        tally.judged("fog")
    if found is None or all(abs(s - g) <= FOG_SET_MARGIN for s, g in zip(found[1], found[2])):
        return []
    count, seen, given = found
    said = "" if recorded.colour == fog.colour else ", its scene record says %02x%02x%02x" % recorded.colour
    return ["the world's colour: the ground seen through the fog (%d points where it covers %d%% of the ground's own "
            "colour or more) is %d %d %d, where the fog the map's environment file sets (%s, colour %02x%02x%02x, %d "
            "to %d from the eye%s) over the ground's own colour nearer by gives %d %d %d: the fog over it is off or "
            "of another colour" %
            ((count, round(100 * FOG_COVER_JUDGED)) + tuple(round(c) for c in seen) +
             (fog.mode,) + fog.colour + (fog.start, fog.end, said) + tuple(round(c) for c in given))]


# The place a shot shows, to hold it against its clean runs': the trees, the buildings and the lake's patches the scene
# record lists in view (where the client drew them, never what they look like). The tour puts its figure and camera
# back after the walk, so its later shots show one place on any run; a shot that still shows another place than its
# clean runs' (a step that could not put them back) is judged only where they showed its place ("view" in the
# reference); elsewhere it stands down, counted (tally.py) as in view and not judged.
VIEW_KINDS = ("tree", "object", "water")


def view_of(scene):
    """The names of the fixed things the scene lists in view, sorted and joined: one word."""
    names = {thing.name.replace(" ", "%20") for thing in scene or [] if thing.kind in VIEW_KINDS}
    return ";".join(sorted(names)) or "-"


def measures(picture, passes, scene):
    """{measure: value} of one shot; a measure whose part of the ground is too small is left out."""
    blocks = sorted(ground_blocks(picture, passes, scene), key=lambda block: (block[1], block[0]))
    near = blocks[len(blocks) - int(len(blocks) * NEAR_SHARE):]
    found = {"ground_blocks": len(blocks), "view": view_of(scene)}
    unplaced = unreached_boxes(scene)
    if unplaced:
        found["unplaced"] = len(unplaced)
    if len(near) >= LEAST_BLOCKS:
        found["near_luma"] = sum(jpeg_blocks.luma(picture.block_colour(bx * 8, by * 8)) for bx, by in near) / len(near)
        found["near_sharp"] = sharpness(picture, near)
    return found


def shot_measures(shot):
    """The measures of a shot read from its file and the records beside it, or a text naming what cannot be read."""
    try:
        with open(shot, "rb") as f:
            picture = jpeg_blocks.read(f.read(), lambda bx, by: True, colour=True)
        passes = records.passes_beside(shot)
        scene = records.scene_beside(shot)
    except (OSError, ValueError, KeyError, IndexError) as error:
        return "the screenshot, its passes or its scene cannot be read: %s" % error
    if passes is None or scene is None:
        return "no record of its passes or of its scene beside it"
    return measures(picture, passes, scene)


# The reference's key of a shot: "visit" for the visit's one shot (named by the time it was taken), else
# "tour/<name>".
VISIT = "visit"


def key_of(shot, run):
    return VISIT if run == VISIT else "tour/" + os.path.splitext(os.path.basename(shot))[0]


def read_reference(path=REFERENCE):
    """{shot's key: {measure: (lowest, highest) or None where a clean run could not take it}}, or None without a
    reference; a ValueError names a broken line."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return None
    found = {}
    for words in lines:
        if not words or words[0].startswith("#") or words[0] == "runs":
            continue
        if words[0] == "shot" and len(words) == 2:
            found.setdefault(words[1], {})
            continue
        if len(words) >= 3 and words[1] == "view" and words[0] in found:
            found[words[0]]["view"] = set(words[2:])
            continue
        if len(words) != 4 or words[1] not in MEASURES or words[0] not in found:
            raise ValueError("%s: a broken line %s" % (path, " ".join(words)))
        found[words[0]][words[1]] = None if words[2] == "-" else (float(words[2]), float(words[3]))
    return found


def write_reference(path, taken, runs):
    """The reference of the clean runs' measures ({key: [measures of each run]}), their spread per shot."""
    lines = ["# The world's colour on each shot of the tour and the visit over clean runs, written by",
             "# colour_reference.py: a shot's line, then a line a measure with its lowest and highest value over the",
             "# runs (\"- -\" where some run could not take it), and of a fixed place the things in view on them "
             "(\"view\").",
             "# colour_check.py judges against it.",
             "runs %s" % " ".join("%s %d" % item for item in sorted(runs.items()))]
    for key in sorted(taken):
        lines.append("shot %s" % key)
        for name in MEASURES:
            values = [found.get(name) for found in taken[key]]
            if None in values:
                lines.append("%s %s - -" % (key, name))
            else:
                lines.append("%s %s %.3f %.3f" % (key, name, min(values), max(values)))
        # The walk's shots show another place from run to run: held to their clean runs' wider spread instead.
        views = sorted({found["view"] for found in taken[key] if found.get("view")}) if \
            fixed_place(key, key if key == VISIT else "tour") else []
        if views:
            lines.append("%s view %s" % (key, " ".join(views)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def judge(key, found, reference):
    """What the shot's measures (found) show off its clean runs' spread (reference: read_reference()'s)."""
    if reference is None:
        return ["no reference of the world's colour (%s is missing: colour_reference.py writes it)" %
                os.path.basename(REFERENCE)]
    spread = reference.get(key)
    if spread is None:
        return ["no reference of the world's colour for this shot (%s lacks %s: colour_reference.py writes it)" %
                (os.path.basename(REFERENCE), key)]
    problems = []
    for judgement, measure in (("ground light", "near_luma"), ("ground detail", "near_sharp")):
        if spread.get(measure) is not None:
            tally.in_view(judgement)
    views = spread.get("view")
    if views is not None and found.get("view") not in views:
        return []
    light = spread.get("near_luma")
    for judgement, measure in (("ground light", "near_luma"), ("ground detail", "near_sharp")):
        if spread.get(measure) is not None and measure in found:
            tally.judged(judgement)
        elif spread.get(measure) is not None and found.get("unplaced"):
            tally.stood_down(judgement, unplaced_why(found["unplaced"]))
    if light is not None and "near_luma" in found and outside(found["near_luma"], light, LIGHT_MARGIN):
        problems.append("the world's colour: the near ground's light is %.1f (luma), clean runs show %.1f..%.1f: the "
                        "sun %s" % (found["near_luma"], light[0], light[1],
                                    "lights it less or not at all" if found["near_luma"] < light[0] else
                                    "lights it more than it should"))
    sharp = spread.get("near_sharp")
    # A ground left unlit is too dark for its detail to survive the JPEG's quantising: its light is named alone.
    unlit = light is not None and "near_luma" in found and outside(found["near_luma"], light, LIGHT_MARGIN) and \
        found["near_luma"] < light[0]
    if not unlit and sharp is not None and "near_sharp" in found and found["near_sharp"] is None:
        # Not a pixel differs from its block's mean: no texture at all.
        problems.append("the world's colour: the near ground is one flat colour, clean runs' texture changes "
                        "%.3f..%.3f between neighbouring pixels: its textures are not drawn" % sharp)
    elif not unlit and sharp is not None and "near_sharp" in found and \
            outside(found["near_sharp"], sharp, SHARP_MARGIN):
        problems.append("the world's colour: the near ground's texture changes %.3f between neighbouring pixels, "
                        "clean runs %.3f..%.3f: %s" %
                        (found["near_sharp"], sharp[0], sharp[1],
                         "hard texel edges, its textures sampled without filtering" if found["near_sharp"] > sharp[1]
                         else "blurred"))
    return problems


def shot_problems(shot, run, picture, passes, scene, reference):
    """The world's colour on one shot of a run ("tour" or VISIT), its picture read whole with its colour and its
    records as the client wrote them (before a check claims pixels in the passes)."""
    if passes is None or scene is None:
        return []  # named by the checks of the records (records_check.py)
    # A scene without its fog line is named by records_check.py.
    fog = fog_problems(picture, passes, scene) if fixed_place(shot, run) else []
    return fog + judge(key_of(shot, run), measures(picture, passes, scene), reference)


def reference_or_problem(path=REFERENCE):
    """(the reference, None) or (None, a problem naming why it cannot be read)."""
    try:
        return read_reference(path), None
    except ValueError as error:
        return None, "the reference of the world's colour cannot be read: %s" % error


def run_problems(shot, run, data, passes, scene, reference=None):
    """shot_problems() of a shot's JPEG bytes, the reference read here when not given."""
    if reference is None:
        reference, broken = reference_or_problem()
        if broken:
            return [broken]
    try:
        picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
    except (ValueError, KeyError, IndexError) as error:
        return ["the screenshot cannot be read: %s" % error]
    return shot_problems(shot, run, picture, passes, scene, reference)
