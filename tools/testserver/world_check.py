"""Whether a shot of the game's world shows the world as it must, judged by what the passes beside it say drew its
pixels and by what its frame held in view (records.py reads both): each listed thing drawn by its own pass
(scene_check.py) and looking as it should (things_problems(): figures, figures_check.py; trees and objects neither
black nor flat, their bark dark, the water lit, here; the minimap, minimap_check.py; names and bubbles, text_check.py;
damage digits, digits_check.py), nothing of the world pure white or without texture, the sky sky-coloured with its
clouds, sky above the horizon with a tree or a building against it (the demo visit's), and the main character's
shadow at its feet (where the layout beside the shot puts them) on lit ground the terrain drew, on the side away
from the sun. The sky's hue and the sun's way are those of the map's environment file (environment.py), never the
client's records. An effect's light is
left out only where its particles could have drawn it (effects_check.claim_effects). Judged on the tour's walk and
step shots and on the demo visit's shot."""
import colorsys

import digits_check
import effects_check
import environment
import faces_check
import figures_check
import jpeg_blocks
import minimap_check
import pose_check
import records
import scene_check
import tally
import text_check
import trees_check
import water_check

# Blocks (8 x 8 pixels) round the feet searched for the ground: this far each side, above and below them.
SHADOW_SIDE, SHADOW_ABOVE, SHADOW_BELOW = 15, 4, 10
# Where the shadow touches the feet: this far each side of the feet's block, from rows above (a shadow falling away
# from the camera) to the row below.
TOUCH_SIDE, TOUCH_ABOVE, TOUCH_BELOW = 3, 3, 1
# Round another character's feet its own shadow may lie: this many blocks each side, and rows above and below; of
# those, only the blocks nearer its feet than the main character's are its.
OTHER_SHADOW_SIDE, OTHER_SHADOW_ROWS = 10, 4
# The shadow's blocks (and a sliver's pixels) are darker than the ground round them by this factor (the ground's
# median), at the feet and beside them alike. On every shot of the world of a clean tour and visit the shadow reads so
# down to 0.65 (0.6 fails the fishing's and the minimap's shots, 0.55 the visit's beside its feet); with shadows off
# the walk's shots fail up to 0.8 (0.85 passes most of them, the visit's fails beyond).
SHADOW_DARKER = 0.75
# Ground darker than this (luma of its median block) is no lit ground: a black or unlit frame shows no shadow.
GROUND_LIT = 16
# Side-on with the sun behind it, the shadow is a sliver a few pixels wide behind the legs, too thin to darken a block:
# then this many pixels side by side, each darker by SHADOW_DARKER than the ground's pixels round it, make it.
SLIVER_PIXELS = 6


luma = jpeg_blocks.luma


def block_level(picture, bx, by):
    """A block's brightness for a shadow: with its pixels, the darker of its upper and lower halves (a shadow as thin
    as the low sun casts it may cover half a block, or the halves of two), else its mean."""
    if picture.brightness(bx * 8, by * 8) is None:
        return luma(picture.block_colour(bx * 8, by * 8))
    halves = [sum(picture.brightness(bx * 8 + x, by * 8 + y) for y in rows for x in range(8)) / 32
              for rows in (range(4), range(4, 8))]
    return min(halves)


def character_boxes(layout):
    """Each character's blocks on the screen, from its head to the row above its feet (the shadow starts in theirs),
    by vid; and the main character's vid."""
    boxes, main_vid = {}, None
    for vid, (main, feet, head, name, chat) in records.characters(layout).items():
        # A figure is about a third as wide as it is tall: half its width is a sixth of its height, in blocks.
        half = max(1, -(-(feet[1] - head[1]) // 48))
        boxes[vid] = (feet[0] // 8 - half, head[1] // 8, feet[0] // 8 + half, feet[1] // 8 - 1)
        if main:
            main_vid = vid
    return boxes, main_vid


def inside(box, bx, by):
    return box[0] <= bx <= box[2] and box[1] <= by <= box[3]


def shadow_problems(picture, layout, passes, scene=None, env=None):
    """The shadow's dark blocks touch the main character's feet: of the lit ground round the feet (the blocks the
    terrain drew, the characters' bodies and the other characters' own shadows left out), some block clearly darker
    than the ground lies next to the feet, or, where the shadow is too thin to darken a block, a sliver of its pixels
    does. No dark block or sliver at all, or ground that is not lit (a black frame, whoever stands on the feet), fails;
    only the shadow of feet hidden behind another character, or a third of the ground round them, is not judged."""
    figures = records.characters(layout)
    boxes, main_vid = character_boxes(layout)
    if main_vid is None:
        return ["no main character in the layout beside it"]
    tally.in_view("shadow")
    feet = figures[main_vid].feet
    fx, fy = feet[0] // 8, feet[1] // 8
    others = [(boxes[vid], figures[vid].feet[0] // 8, figures[vid].feet[1] // 8) for vid in boxes if vid != main_vid]

    def others_shadow(bx, by):
        # A neighbour's shadow lies round its own feet; a block as near the main character's feet is the main's.
        return any(abs(bx - ox) <= OTHER_SHADOW_SIDE and abs(by - oy) <= OTHER_SHADOW_ROWS and
                   (bx - ox) ** 2 + (by - oy) ** 2 < (bx - fx) ** 2 + (by - fy) ** 2 for _, ox, oy in others)

    # Where the shadow touches the feet, counted from the sides of the main character's own box: the blocks inside it
    # are left out of the ground (its legs are no shadow) but where the terrain drew the whole block.
    # A third of it behind other figures may hide the shadow from the camera.
    main_box = boxes[main_vid]
    touch = [(bx, by) for by in range(fy - TOUCH_ABOVE, fy + TOUCH_BELOW + 1)
             for bx in range(main_box[0] - TOUCH_SIDE, main_box[2] + TOUCH_SIDE + 1)]
    # So may a window of the interface (a step's board) or an effect's light.
    over = lambda bx, by: passes.block(bx, by) in scene_check.OVER
    hidden = 3 * sum(1 for block in touch if any(inside(box, *block) for box, _, _ in others) or over(*block)) >= \
        len(touch)
    ground, covered = {}, 0
    for by in range(fy - SHADOW_ABOVE, fy + SHADOW_BELOW + 1):
        for bx in range(fx - SHADOW_SIDE, fx + SHADOW_SIDE + 1):
            if not (0 <= bx < picture.width // 8 and 0 <= by < picture.height // 8):
                continue
            covered += over(bx, by)
            if passes.block(bx, by) not in records.GROUND:
                continue
            # The main character's box is wider than a figure seen side-on: there the passes tell its legs from the
            # ground beside them, where a low sun's shadow lies.
            if inside(main_box, bx, by) and not passes.whole(bx, by):
                continue
            if any(inside(box, bx, by) for vid, box in boxes.items() if vid != main_vid) or others_shadow(bx, by):
                continue
            ground[(bx, by)] = block_level(picture, bx, by)
    if len(ground) < 40:
        if over(fx, fy) or covered >= (2 * SHADOW_SIDE + 1) * (SHADOW_ABOVE + SHADOW_BELOW + 1) // 3:
            return []  # the feet under a board or an effect's light
        if 0 <= feet[0] < picture.width and 0 <= feet[1] < picture.height:
            return ["no ground round the main character's feet (%d %d): the terrain drew %d blocks of it" %
                    (feet + (len(ground),))]
        return ["the main character's feet (%d %d) are not on the screen" % feet]
    levels = sorted(ground.values())
    median = levels[len(levels) // 2]
    if median < GROUND_LIT:
        return ["no lit ground round the main character's feet (%d %d): its median block's luma is %d" %
                (feet[0], feet[1], median)]
    # Feet behind a neighbour standing on them show no shadow to judge; the ground round them still is lit.
    if any(inside(box, fx, fy) for box, _, _ in others):
        return []
    if not hidden:
        tally.judged("shadow")
    dark = {block: level for block, level in ground.items() if level <= SHADOW_DARKER * median}
    near = [block for block in dark if block in touch]
    if not hidden:
        tally.in_view("shadow side")
    # Too few dark blocks tell no side, nor a shadow too thin for any block's mean: its pixels do.
    thin_side = lambda: shadow_side_problems(
        feet, sliver_patch(picture, passes, feet, main_box, [box for box, _, _ in others], others_shadow), scene, env,
        SLIVER_LEAST, "pixels", SLIVER_CLEAR, SLIVER_REACH)
    if near and not hidden:
        patch = shadow_patch(feet, dark, near)
        return shadow_side_problems(feet, patch, scene, env) if len(patch) >= SIDE_POINTS else thin_side()
    if near or hidden:
        return []
    # Too thin for any block's mean: the ground's pixels round the feet, in blocks the figure shares with it too.
    if sliver(picture, passes, [block for block in touch if not others_shadow(*block)], [box for box, _, _ in others]):
        return thin_side()
    if not dark:
        return ["no shadow round the main character's feet (%d %d): no block darker than the ground (%d)" %
                (feet[0], feet[1], median)]
    (dx, dy), darkest = min(dark.items(), key=lambda item: item[1])
    return ["the main character's shadow lies off its feet (%d %d): its darkest block at %d %d (%d, the ground %d), "
            "none next to the feet" % (feet[0], feet[1], dx * 8 + 4, dy * 8 + 4, darkest, median)]


# The shadow's side is judged where the sun's way along the ground shows on the screen SIDE_LEAST pixels a metre at
# least (a sun shining along the eye's line casts the shadow behind the figure, its side unseen), on the dark blocks
# joined to those at the feet, within SIDE_REACH blocks of them: their mean lies on the side away from the sun, its
# way from the feet at least SIDE_AWAY of the patch's reach that way or the other. On a clean tour's shots its mean
# lies 0.29 to 0.71 of its reach away from the sun; cast toward the sun, 0.23 to 0.81 of it toward the sun. Fewer than
# SIDE_POINTS dark blocks tell no side (one such block by the feet on a slow run's walk shot read as "toward the sun"),
# nor does a shadow too thin for the blocks: then the side is judged on its pixels (sliver_patch()).
SIDE_LEAST, SIDE_REACH, SIDE_AWAY, SIDE_POINTS = 8.0, 12, 0.0, 3


def sun_on_screen(scene, env):
    """The way the sun's light runs along the ground at the main character's feet on the screen ((x, y) pixels per
    metre), from the environment file's sun and the scene record's axes at the feet; None where the record lists no
    main character or its axes."""
    main = next((thing for thing in scene or () if thing.kind == "character" and thing.name.endswith(" main")), None)
    if main is None:
        return None
    feet, along_x, along_y = (records.point(main, key) for key in ("feet", "axis_x", "axis_y"))
    sun = env.sun_on_ground()
    if None in (feet, along_x, along_y, sun):
        return None
    return tuple(sun[0] * (along_x[i] - feet[i]) + sun[1] * (along_y[i] - feet[i]) for i in range(2))


def shadow_patch(feet, dark, near):
    """The middle points of the dark blocks joined to those next to the feet (near), within SIDE_REACH blocks of
    them: the main character's shadow."""
    fx, fy = feet[0] // 8, feet[1] // 8
    patch, todo = set(near), list(near)
    while todo:
        bx, by = todo.pop()
        for block in ((bx + dx, by + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            if block in dark and block not in patch and max(abs(block[0] - fx), abs(block[1] - fy)) <= SIDE_REACH:
                patch.add(block)
                todo.append(block)
    return [(bx * 8 + 4, by * 8 + 4) for bx, by in patch]


def shadow_side_problems(feet, shadow, scene, env=None, least=SIDE_POINTS, what="points", clear=0.0, reach_least=0):
    """The main character's shadow (its points on the screen: shadow_patch()'s blocks, or sliver_patch()'s pixels,
    least of them at least, reaching reach_least pixels along the sun's way at least, their mean that way clear of
    the feet by that share of their reach) on the side away from the sun the map's environment file sets (env in
    place of the demo's file), by the way its light runs on the screen (sun_on_screen()). Judged as "shadow side"
    (tally.py)."""
    main = next((thing for thing in scene or () if thing.kind == "character" and thing.name.endswith(" main")), None)
    if main is None or records.point(main, "axis_x") is None or records.point(main, "axis_y") is None:
        return []  # no way to put the sun on the screen: in view, not judged
    try:
        env = env or environment.demo()
    except ValueError as error:
        return ["the shadow's side cannot be judged: %s" % error]
    way = sun_on_screen(scene, env)
    length = (way[0] ** 2 + way[1] ** 2) ** 0.5 if way else 0.0
    if length < SIDE_LEAST:
        return []
    if len(shadow) < least:
        return []
    ux, uy = way[0] / length, way[1] / length
    along = [(x - feet[0]) * ux + (y - feet[1]) * uy for x, y in shadow]
    reach = max(abs(a) for a in along)
    if reach < reach_least or abs(sum(along) / len(along)) < clear * reach:
        return []
    tally.judged("shadow side")
    if not reach or sum(along) / len(along) >= SIDE_AWAY * reach:
        return []
    return ["the main character's shadow falls toward the sun: its %d dark %s lie %d pixels on the sun's side of "
            "its feet (%d %d) on the mean, the sun of the map's environment file shining %d %d on the screen" %
            (len(shadow), what, round(-sum(along) / len(along)), feet[0], feet[1], round(ux * 100), round(uy * 100))]


def dark_pixels(picture, passes, blocks, others):
    """The ground's pixels in the blocks each clearly darker than the ground's round it (the median of its block's and
    the next blocks'). The blocks of the others' boxes are left out, and those whose pixels the picture lacks."""
    cache = {}

    def ground_pixels(bx, by):
        if (bx, by) not in cache:
            cache[(bx, by)] = [] if any(inside(box, bx, by) for box in others) or \
                not (0 <= bx < picture.width // 8 and 0 <= by < picture.height // 8) or \
                picture.brightness(bx * 8, by * 8) is None else \
                [(x, y) for y in range(by * 8, min(by * 8 + 8, picture.height))
                 for x in range(bx * 8, min(bx * 8 + 8, picture.width)) if passes.at(x, y) in records.GROUND]
        return cache[(bx, by)]

    dark = set()
    for bx, by in blocks:
        own = ground_pixels(bx, by)
        if not own:
            continue
        round_it = sorted(picture.brightness(x, y) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                          for x, y in ground_pixels(bx + dx, by + dy))
        level = SHADOW_DARKER * round_it[len(round_it) // 2]
        dark.update((x, y) for x, y in own if picture.brightness(x, y) <= level)
    return dark


def sliver(picture, passes, blocks, others):
    """Whether the ground's pixels in the blocks hold a shadow too thin for the blocks' means: a run of SLIVER_PIXELS
    touching pixels each clearly darker than the ground's round it (dark_pixels())."""
    return len(scene_check.largest_patch(dark_pixels(picture, passes, blocks, others))) >= SLIVER_PIXELS


# A shadow too thin for the blocks (a low sun's, or one seen side-on: a line a pixel or two high running off the feet)
# tells its side by its pixels: the ground's pixels darker than the ground round them (dark_pixels()) joined to the
# main character's lowest pixels (its feet's rows, FEET_ROWS above the feet to SLIVER_GAP below) across gaps of
# SLIVER_GAP pixels at most (a shallow line steps from row to row by 5 or 6 pixels), within SIDE_REACH blocks of the
# feet. SLIVER_LEAST of them tell a side: the clean tour's warp, fishing and minimap shots show 40 and more in a line
# off the feet; a few dark pixels where the legs meet the ground are no shadow's side. Another ground's darker edge
# (the warp's sand) lies apart from the feet, not joined to them. Nor does a patch that reaches less than SLIVER_REACH
# pixels along the sun's way, or whose mean lies nearer the feet than SLIVER_CLEAR of that reach: seen along the sun,
# the clean walk's shadow crosses the feet both ways (its mean 0.13 and 0.33 of its reach on the sun's side, where the
# warp's, fishing's and minimap's lie 0.57 of it away, cast toward the sun 0.46 to 0.55 of it toward the sun).
SLIVER_GAP, SLIVER_LEAST, FEET_ROWS, SLIVER_REACH, SLIVER_CLEAR = 6, 16, 8, 16, 0.25


def sliver_patch(picture, passes, feet, main_box, others, others_shadow):
    """The points of the thin shadow joined to the main character's feet (feet: their pixel; main_box: the
    character's blocks, others: the other characters' boxes, others_shadow(bx, by): whether a block is a neighbour's
    shadow's)."""
    fx, fy = feet[0] // 8, feet[1] // 8
    blocks = [(bx, by) for by in range(fy - SIDE_REACH, fy + SIDE_REACH + 1)
              for bx in range(fx - SIDE_REACH, fx + SIDE_REACH + 1) if not others_shadow(bx, by)]
    dark = dark_pixels(picture, passes, blocks, others)
    figure = records.PASS["character"]
    legs = [(x, y) for y in range(max(0, feet[1] - FEET_ROWS), min(passes.height, feet[1] + SLIVER_GAP))
            for x in range(max(0, main_box[0] * 8), min(passes.width, main_box[2] * 8 + 8))
            if passes.at(x, y) == figure]
    near = lambda x, y: ((x + dx, y + dy) for dx in range(-SLIVER_GAP, SLIVER_GAP + 1)
                         for dy in range(-SLIVER_GAP, SLIVER_GAP + 1))
    patch = {pixel for x, y in legs for pixel in near(x, y) if pixel in dark}
    todo = list(patch)
    while todo:
        for pixel in near(*todo.pop()):
            if pixel in dark and pixel not in patch:
                patch.add(pixel)
                todo.append(pixel)
    return sorted(patch)


def frame_problems(picture, layout, passes, scene):
    """One screenshot of the world, judged for the world (problems()) and its figures' faces (faces_check.py) with the
    passes of its size beside it."""
    if passes is None:
        return ["no record of the passes that drew it beside it (the client writes one with VESK_SCREENSHOT_PASSES=1)"]
    if (passes.width, passes.height) != (picture.width, picture.height):
        return ["the passes beside it are %dx%d, the picture %dx%d" %
                (passes.width, passes.height, picture.width, picture.height)]
    return problems(picture, layout, passes, scene) + faces_check.problems(picture, passes, scene, records.PASS.get)


def problems(picture, layout, passes, scene):
    """One shot of the world: each thing it holds in view drawn as it should be (scene_check.py, figures_check.py),
    nothing of the world pure white or flat, the sky sky-coloured, the shadow at the feet. The passes are the picture's
    size; an effect's light claims its pixels in them (effects_check.claim_effects)."""
    # Each thing judged on what the passes say drew it, an effect's light over it left out there; the checks below
    # leave out the pixels an effect's light claims.
    found = (things_problems(picture, passes, scene) + effects_check.trail_problems(picture, passes, scene) +
             effects_check.overwrite_problems(picture, passes, scene))
    effects_check.claim_effects(passes, scene, picture)
    # The damage digits add their light over the world, white over lit ground: judged as digits, not as the world.
    if scene:
        passes.claim([thing.box for thing in scene if thing.kind == "digit"], "digits")
    return (found + white_problems(picture, passes) +
            white_pixel_problems(picture, passes) + flat_problems(picture, passes) +
            sky_problems(picture, passes) +
            shadow_problems(picture, layout, passes, scene) +
            figures_check.problems(picture, passes, scene, records.PASS.get) +
            pose_check.problems(picture, passes, scene) +
            minimap_check.problems(picture, passes, scene) +
            water_check.problems(picture, passes, scene) + trees_check.problems(picture, passes, scene))


# A block pure white: every channel at least this. Blocks this light at least may be the sky's clouds.
WHITE, WHITISH = 250, 200


# A pass shows no texture where this share of its whole blocks at least (of this many) have a luma spread this small
# (a textured pass of the demo shows a few in a hundred; a picture painted flat, lit, three in four or more).
FLAT_SHARE, FLAT_JUDGED, FLAT_SPREAD = 0.5, 30, 4


# Flat blocks side by side of the ground, the trees or the figures: this many make a patch without texture (the demo's
# show three at most; a trunk painted flat, twenty and more).
PATCH_PASSES, FLAT_PATCH = ("terrain", "terrain_shadows", "trees", "characters"), 12


# The ground right before the camera, its texture magnified, may show a patch of low contrast (the warp's map, 14
# blocks); a ground painted one colour shows hundreds.
FLAT_GROUND_PATCH = 40


# A pixel pure white: its luma at least this; the world's passes may draw fewer than so many of them (a glint).
WHITE_LUMA, WHITE_PIXELS = 248, 48


# The sky is judged where its pass drew this many blocks at least; a block of it darker than this (luma) is no sky's.
SKY_JUDGED, SKY_LIT = 20, 60


# The sky's blocks darker than SKY_LIT: this many at most, and this share of them. The demo's day skies: none (their
# darkest block 155 on a clean tour and visit); the clouds drawn without blending: 197 to 736 a shot, a fourth of the
# sky and more, on every shot that shows it.
SKY_DARK_BLOCKS, SKY_DARK_SHARE = 8, 0.02


# A sky of this many blocks at least shows clouds: this share of its blocks whitish (the demo's show a fifth or more).
CLOUDS_JUDGED, CLOUDS_SHARE = 300, 0.03


# The sky's hue, against the colours of its gradient the map's environment file sets (those of them with a hue: their
# chroma, the highest channel less the lowest, SKY_CHROMA at least). Judged on the sky's blocks that show a hue; the
# clouds are blended over the gradient as light added (white or grey over it), which pales its colour and keeps its
# hue. The median hue of those blocks lies within SKY_HUE_MARGIN degrees of some colour of the gradient: the demo's
# at 212 on every shot of a clean tour (its gradient 212 to 218; the blocks at its edges where a tree or a roof shares
# them bring its fifth part down to 127); and SKY_GREY_SHARE of the sky's blocks at most show no hue (the demo's 15%
# at most).
SKY_CHROMA, SKY_HUE_MARGIN, SKY_GREY_SHARE = 20, 30.0, 0.6


def chroma(colour):
    return max(colour) - min(colour)


def hue(colour):
    """The colour's hue in degrees (0 red, 120 green, 240 blue)."""
    return 360.0 * colorsys.rgb_to_hsv(*(c / 255.0 for c in colour))[0]


def hue_apart(a, b):
    """How many degrees two hues lie apart, round the circle."""
    return min(abs(a - b), 360.0 - abs(a - b))


def sky_hue_problems(sky, env=None):
    """The sky's blocks (their colours) in the hues of the gradient the map's environment file sets (env in place of
    the demo's file): not grey where the gradient has a hue, their median hue near one of its colours'. Counted
    (tally.py) as "sky hue"."""
    tally.in_view("sky hue")
    try:
        env = env or environment.demo()
    except ValueError as error:
        return ["the sky's colour cannot be judged: %s" % error]
    expected = [colour for colour in env.sky_colours() if chroma(colour) >= SKY_CHROMA]
    if not expected:
        return []  # a grey gradient: any cloud's tint is the sky's
    tally.judged("sky hue")
    coloured = sorted(hue(colour) for colour in sky if chroma(colour) >= SKY_CHROMA)
    if len(coloured) < (1.0 - SKY_GREY_SHARE) * len(sky):
        return ["the sky is grey: %d of its %d blocks show a hue, where its gradient in the map's environment file "
                "is coloured (%s)" % (len(coloured), len(sky), ", ".join("%02x%02x%02x" % c for c in expected))]
    middle = coloured[len(coloured) // 2]
    nearest = min(expected, key=lambda colour: hue_apart(middle, hue(colour)))
    if hue_apart(middle, hue(nearest)) > SKY_HUE_MARGIN:
        return ["the sky is of a wrong hue: the median hue of its %d coloured blocks is %d degrees, its gradient in "
                "the map's environment file %s (the nearest, %02x%02x%02x, at %d degrees)" %
                ((len(coloured), round(middle), ", ".join("%02x%02x%02x" % c for c in expected)) + nearest +
                 (round(hue(nearest)),))]
    return []


def white_pixel_problems(picture, passes):
    """No more than a few pixels the world's passes drew pure white, among the picture's detailed blocks: a thin
    trunk or a far figure drawn without its texture shares its blocks with what lies round it."""
    counts = {}
    for bx, by in picture.detailed():
        for y in range(by * 8, min(by * 8 + 8, picture.height)):
            for x in range(bx * 8, min(bx * 8 + 8, picture.width)):
                if picture.brightness(x, y) >= WHITE_LUMA:
                    name = passes.at(x, y)
                    if name in records.WORLD:
                        counts[name] = counts.get(name, 0) + 1
    white = {name: count for name, count in counts.items() if count >= WHITE_PIXELS}
    if not white:
        return []
    return ["%s pixels of the world pure white" % ", ".join("%d of the %s" % (count, name.replace("_", " "))
                                                              for name, count in sorted(white.items()))]


def flat_problems(picture, passes):
    """Each of the world's passes shows texture, judged on the detailed blocks it drew whole: not most of them flat
    (their pixels' luma within a few steps, as a picture painted one colour gives however it is lit), and, for the
    ground, the trees and the figures, no patch of flat blocks side by side (a trunk drawn without its bark). A wall
    may be flat near by: the objects have no patch judged."""
    flat, judged = {}, {}
    for bx, by in picture.detailed():
        name = passes.block(bx, by)
        if name not in records.WORLD or not passes.whole(bx, by):
            continue
        values = [picture.brightness(x, y) for y in range(by * 8, by * 8 + 8) for x in range(bx * 8, bx * 8 + 8)]
        judged[name] = judged.get(name, 0) + 1
        if max(values) - min(values) <= FLAT_SPREAD:
            flat[(bx, by)] = name
    found = []
    for name, count in sorted(judged.items()):
        flats = sum(1 for kind in flat.values() if kind == name)
        if count >= FLAT_JUDGED and flats >= FLAT_SHARE * count:
            found.append("the %s drew no texture: %d of its %d whole blocks flat" % (name.replace("_", " "), flats,
                                                                                   count))
    # Patches: flat blocks of one pass touching side or corner.
    seen = set()
    for block, name in sorted(flat.items(), key=lambda item: (item[0][1], item[0][0])):
        if block in seen or name not in PATCH_PASSES:
            continue
        patch, todo = [], [block]
        seen.add(block)
        while todo:
            bx, by = todo.pop()
            patch.append((bx, by))
            for near in ((bx + dx, by + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if flat.get(near) == name and near not in seen:
                    seen.add(near)
                    todo.append(near)
        if len(patch) >= (FLAT_GROUND_PATCH if name in records.GROUND else FLAT_PATCH):
            bx, by = min(patch, key=lambda b: (b[1], b[0]))
            found.append("the %s drew a patch of %d blocks without texture at %d %d" %
                         (name.replace("_", " "), len(patch), bx * 8, by * 8))
    return found


def white_problems(picture, passes):
    """No block the world's passes drew pure white: leaves or anything else drawn without its texture. The sky's
    clouds, the effects and the interface may be white."""
    columns, rows = picture.width // 8, picture.height // 8
    white = [(bx, by) for by in range(rows) for bx in range(columns)
             if passes.world(bx, by) and min(picture.block_colour(bx * 8, by * 8)) >= WHITE]
    if not white:
        return []
    kinds = sorted({passes.block(bx, by) for bx, by in white})
    return ["%d blocks of the world pure white (%s), the first at %d %d" %
            (len(white), ", ".join(kinds), white[0][0] * 8, white[0][1] * 8)]


def sky_like(colour):
    """A block the sky may show: blue (the sky's own, or its haze), or whitish (a cloud)."""
    return min(colour) >= WHITISH or colour[2] > max(colour[0], colour[1])


def sky_problems(picture, passes, env=None):
    """What the sky's pass drew looks like a sky: most of its blocks blue or whitish, and not dark; a wide one with
    some clouds; in the hues of its gradient (sky_hue_problems(), env in place of the map's environment file)."""
    columns, rows = picture.width // 8, picture.height // 8
    sky = [picture.block_colour(bx * 8, by * 8) for by in range(rows) for bx in range(columns)
           if passes.block(bx, by) == "sky"]
    if len(sky) < SKY_JUDGED:
        return []
    return sky_hue_problems(sky, env) + sky_look_problems(sky)


def sky_look_problems(sky):
    """The sky's blocks (their colours) blue or whitish, not dark, and a wide sky with some clouds."""
    like = sum(1 for colour in sky if sky_like(colour) and luma(colour) >= SKY_LIT)
    clouds = sum(1 for colour in sky if min(colour) >= WHITISH)
    if 2 * like < len(sky):
        middle = sorted(sky, key=luma)[len(sky) // 2]
        return ["the sky is not sky-coloured: %d of its %d blocks blue or white and lit, its median block %d %d %d" %
                ((like, len(sky)) + tuple(int(c) for c in middle))]
    # The clouds are blended over the sky: drawn over it, their picture's dark parts blacken the upper sky.
    dark = sum(1 for colour in sky if luma(colour) < SKY_LIT)
    if dark >= max(SKY_DARK_BLOCKS, SKY_DARK_SHARE * len(sky)):
        return ["the sky is dark in %d of its %d blocks (luma under %d): its clouds drawn over it, not blended" %
                (dark, len(sky), SKY_LIT)]
    # A wide sky shows some of its clouds (a sky without its pictures is the bare gradient).
    if len(sky) >= CLOUDS_JUDGED and clouds < CLOUDS_SHARE * len(sky):
        return ["the sky shows no clouds: %d of its %d blocks whitish" % (clouds, len(sky))]
    return []


# A tree or an object: its pixels darker than DARK (luma), this many at most. The demo's show 5 at most, a bark
# painted black 134 and more where its trunk shows, a crate painted black 110 and more. (White is the world's white
# checks': the demo visit's sparks light a few pixels of the house near white.)
DARK, SHADE_PIXELS = 8, 40


# A tree or an object judged from this many pixels is flat where this share of them at least is even (luma within
# EVEN of its neighbours). The demo's trees show 0.065 at most (400 of them; a far one at the screen's edge), a crown
# painted one colour 0.18 and more, a bark 0.14 where it is wide enough to judge; its house and crates 0.082 at most,
# painted one colour 0.3 and more.
EVEN, EVEN_JUDGED, EVEN_SHARE = 2, 200, {"tree": 0.1, "object": 0.2}


# A tree's trunk (its pixels in the lowest TRUNK_ROWS of its box, so many at least) no paler than this (middle luma):
# the demo's bark shows 32 to 48 there, painted white 125 and more (lit, in its shade), where a thin trunk is too
# narrow for a flat patch.
TRUNK_ROWS, TRUNK_JUDGED, TRUNK_PALE = 0.3, 30, 90


# The water lit, and no paler than the sky it mirrors: the middle luma of its pixels between these (the demo's 98 to
# 102; painted black 31 to 34, white 225 to 235).
WATER_LIT, WATER_PALE = 60, 170


def dark(picture, pixels):
    """How many of the pixels are near black, and how many are read."""
    values = [picture.brightness(x, y) for x, y in pixels]
    values = [v for v in values if v is not None]
    return sum(1 for v in values if v < DARK), len(values)


def smooth(picture, pixels):
    """How many of the pixels are even with their neighbours REACH each way, across and down (their luma within
    EVEN): a picture painted one colour is even all over its faces, leaves and bark and the grain of a wall nowhere
    much."""
    count = 0
    for x, y in pixels:
        values = [picture.brightness(x + d, y) for d in range(-scene_check.REACH, scene_check.REACH + 1)] + [
            picture.brightness(x, y + d) for d in range(-scene_check.REACH, scene_check.REACH + 1)]
        count += None not in values and max(values) - min(values) <= EVEN
    return count


def shade_problems(thing, picture, passes, scene, kind_pass):
    """A tree or an object neither black nor flat, in whole or in part: a bark or leaves, a wall or a roof drawn
    black shows a patch of near-black pixels, where the demo's lit ones show none (a few at most); drawn one
    colour, lit, a share of even pixels."""
    pixels = scene_check.own_pixels(thing, scene, passes, kind_pass)
    black, count = dark(picture, pixels)
    found = []
    if black >= SHADE_PIXELS:
        found.append("%s is drawn black in part: %d of its %d pixels near black" % (thing.label(), black, count))
    if thing.kind == "tree":
        found += trunk_problems(thing, picture, effects_check.unlit(sorted(pixels), picture, scene, TRUNK_JUDGED))
    judged = [p for p in scene_check.inner(pixels) if picture.brightness(*p) is not None]
    even = smooth(picture, judged)
    if len(judged) >= EVEN_JUDGED and even >= EVEN_SHARE[thing.kind] * len(judged):
        found.append("%s is drawn flat in part: %d of its %d pixels even with their neighbours" %
                     (thing.label(), even, len(judged)))
    return found


def trunk_problems(thing, picture, pixels):
    """A tree's bark dark as the demo's is, not pale: a bark drawn white or grey lights its trunk."""
    left, top, right, bottom = thing.box
    low = bottom - (bottom - top) * TRUNK_ROWS
    values = sorted(v for v in (picture.brightness(x, y) for x, y in pixels if y >= low) if v is not None)
    if len(values) >= TRUNK_JUDGED and values[len(values) // 2] > TRUNK_PALE:
        return ["%s shows a pale bark: its trunk's middle luma %d" % (thing.label(), values[len(values) // 2])]
    return []


def water_problems(waters, picture, passes, kind_pass):
    """The water of the patches in view lit, not pale: the middle luma of what its pass drew in their boxes (the demo's
    is about 100 wherever it is seen; its pictures painted black show the ground through at about 33, white about
    230)."""
    drawn = kind_pass("water")
    pixels = {(x, y) for thing in waters for y in range(max(0, thing.box[1]), min(passes.height, thing.box[3]))
              for x in range(max(0, thing.box[0]), min(passes.width, thing.box[2])) if passes.at(x, y) == drawn}
    values = sorted(v for v in (picture.brightness(x, y) for x, y in pixels) if v is not None)
    if len(values) < EVEN_JUDGED:
        return []
    middle = values[len(values) // 2]
    if middle < WATER_LIT or middle > WATER_PALE:
        return ["the water is drawn %s: the middle of its %d pixels' luma %d" %
                ("dark" if middle < WATER_LIT else "pale", len(values), middle)]
    return []


def things_problems(picture, passes, scene):
    """Each thing of the scene big enough to judge drawn by its own pass over a fair share of what nothing covers of
    its box, and drawn as it should be."""
    if scene is None:
        return ["no record of what it holds in view beside it (the client writes one with VESK_SCREENSHOT_SCENE=1)"]
    found = []
    waters = [thing for thing in scene if thing.kind == "water"]
    for thing in scene:
        if thing.kind in ("water", "effect") + records.KINDS_ELSEWHERE:
            continue
        found += thing_problems(thing, picture, passes, scene)
    if waters:
        found += scene_check.water_drawn_problems(waters, picture, passes, scene)
        found += water_problems(waters, picture, passes, records.PASS.get)
    return found + scene_check.standing_problems(passes, scene)


def thing_problems(thing, picture, passes, scene):
    if thing.kind == "digit":
        return digits_check.digit_problems(thing, picture, passes, scene)
    whole = scene_check.open_pixels(thing, thing.box, picture, passes, scene)
    if whole is None:
        return []
    found = scene_check.drawn_pixels(thing, picture, passes, scene, whole)
    seen, own = found or ([], [])
    if found and len(own) < scene_check.SHARE[thing.kind] * len(seen):
        return ["%s is not drawn: its pass drew %d of the %d pixels looked at in its box %d %d %d %d" %
                ((thing.label(), len(own), len(seen)) + tuple(thing.box))]
    if thing.kind == "character":
        return figures_check.figure_problems(thing, picture, passes, scene, records.PASS.get)
    if thing.kind == "tree":
        found = scene_check.cut_problems(thing, passes, scene_check.nearer_things(thing, scene))
        return found + shade_problems(thing, picture, passes, scene, records.PASS.get)
    if thing.kind == "object":
        return shade_problems(thing, picture, passes, scene, records.PASS.get)
    if thing.kind == "sky":
        return scene_check.sky_sheet_problems(thing, picture, own)
    if thing.kind in ("name", "bubble"):
        return text_check.shows_text_problems(thing, picture, own)
    return []




def shadow_beside_feet_problems(picture, feet, width, height, passes=None):
    """Beside the main character's feet some block clearly darker than the ground further down (its median). Both are
    measured alike, by block_level: a ground whose texture is dark inside each block (joints, bands) is as dark far
    away as beside the feet. With the passes, only what the terrain drew is ground; where the effects' boxes claimed
    (effects_check.claim_effects) every block beside the feet, the shadow is not judged."""
    def ground(x, y):
        return 0 <= x < width and 0 <= y < height and (
            passes is None or passes.block(x // 8, y // 8) in records.GROUND)
    beside = [(x, y) for y in range(feet[1] - 8, feet[1] + 16, 8) for x in range(feet[0] + 16, feet[0] + 90, 8)]
    near = [block_level(picture, x // 8, y // 8) for x, y in beside if ground(x, y)]
    if not near and passes is not None and any(
            passes.block(x // 8, y // 8) == "effects" for x, y in beside if 0 <= x < width and 0 <= y < height):
        return []
    far = sorted(block_level(picture, x // 8, y // 8) for y in range(feet[1] + 40, feet[1] + 100, 8)
                 for x in range(feet[0] - 150, feet[0] + 150, 8) if ground(x, y))
    if not near or not far or min(near) > SHADOW_DARKER * far[len(far) // 2]:
        return ["no darker shadow beside the main character's feet"]
    return []


def overlaps(area, bx, by):
    left, top, right, bottom = area
    return left < bx * 8 + 8 and bx * 8 < right and top < by * 8 + 8 and by * 8 < bottom


def box_within(outer, box):
    """Whether the box lies within the outer one."""
    return outer[0] <= box[0] and outer[1] <= box[1] and box[2] <= outer[2] and box[3] <= outer[3]


def chat_area(width, height):
    """Where the chat's lines show, at the bottom left."""
    return (0, height - 80, width // 2, height - 30)


# The horizon is judged on the blocks the effects' light leaves open: this share of the picture's at least. A tree or a
# building shows against the sky in OBJECTS_LEAST of its blocks, fewer in proportion where the effects hide some.
HORIZON_OPEN, OBJECTS_LEAST = 0.25, 20


def horizon_problems(picture, width, height, passes, scene):
    """Sky above the horizon (the sky's pass, sky-coloured) and ground below, and a tree or a building against the sky
    (their passes, in their colours), away from the minimap and the chat line. The blocks an effect's light claimed
    (effects_check.claim_effects) are left out, and what is left of the picture is judged where enough of it is."""
    minimap = (width - 140, 12, width - 12, 140)
    chat = chat_area(width, height)
    effects = effects_check.effect_boxes(scene or [])
    top = bottom = sky_top = sky_bottom = objects = judged = hidden = 0
    sky_above = set()  # columns with sky higher up: what stands there stands against the sky
    for by in range(height // 8):
        for bx in range(width // 8):
            if overlaps(minimap, bx, by) or overlaps(chat, bx, by):
                continue
            if passes.block(bx, by) == "effects":
                hidden += 1
                continue
            judged += 1
            r, g, b = picture.block_colour(bx * 8, by * 8)
            drawn = passes.block(bx, by)
            sky = drawn == "sky" and sky_like((r, g, b))
            if by * 8 < height // 6:
                top, sky_top = top + 1, sky_top + sky
            elif by * 8 >= height // 2:
                bottom, sky_bottom = bottom + 1, sky_bottom + sky
            if sky:
                sky_above.add(bx)
            elif bx in sky_above and (drawn == "trees" and g > r and g > b and luma((r, g, b)) < 70 or
                                      drawn == "objects" and r > g + 40 and r > b + 40):
                objects += 1  # foliage or a roof
    if judged < HORIZON_OPEN * (judged + hidden):
        return []
    found = []
    if sky_top < top * 7 // 10 or sky_bottom > bottom // 20:
        found.append("no sky above the horizon (%d of %d blocks at the top, %d of %d at the bottom)"
                     % (sky_top, top, sky_bottom, bottom))
    # Trees and buildings the scene lists, each inside an effect's box, leave none to see against the sky.
    things = [thing.box for thing in scene or [] if thing.kind in ("tree", "object")]
    covered = things and all(any(box_within(box, thing) for box in effects) for thing in things)
    least = OBJECTS_LEAST * judged // (judged + hidden)
    if objects < least and not covered:
        found.append("no tree or building in view (%d blocks of foliage or roof against the sky, %d asked for)" %
                     (objects, least))
    return found
