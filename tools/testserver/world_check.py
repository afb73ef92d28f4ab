"""Whether a shot of the game's world shows the world as the walk's shots must, judged by what the passes beside it
(screen_passes.py) say drew its pixels and by what its frame held in view (scene_check.py): each thing drawn by its
own pass as it should be, every figure's head and colours and the minimap's map (scene_kinds.py), nothing of the
world pure white or without texture, the sky sky-coloured with its clouds, and the main character's shadow at its feet
(where the layout beside the shot puts them) on lit ground the terrain drew. An effect's light is left out only where
its particles could have drawn it (scene_check.claim_effects). Judged on the tour's walk and step shots and on the demo
visit's shot."""
import scene_check
import scene_kinds
import screen_passes

# Blocks (8 x 8 pixels) round the feet searched for the ground: this far each side, above and below them.
SHADOW_SIDE, SHADOW_ABOVE, SHADOW_BELOW = 15, 4, 10
# Where the shadow touches the feet: this far each side of the feet's block, from rows above (a shadow falling away
# from the camera) to the row below.
TOUCH_SIDE, TOUCH_ABOVE, TOUCH_BELOW = 3, 3, 1
# Round another character's feet its own shadow may lie: this many blocks each side, and rows above and below; of
# those, only the blocks nearer its feet than the main character's are its.
OTHER_SHADOW_SIDE, OTHER_SHADOW_ROWS = 10, 4
# The shadow's blocks: darker than the ground round them by this factor (the ground's median).
SHADOW_DARKER = 0.75
# Ground darker than this (luma of its median block) is no lit ground: a black or unlit frame shows no shadow.
GROUND_LIT = 16
# Side-on with the sun behind it, the shadow is a sliver a few pixels wide behind the legs, too thin to darken a block:
# then this many pixels side by side, each darker by SHADOW_DARKER than the ground's pixels round it, make it.
SLIVER_PIXELS = 6


luma = screen_passes.luma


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
    for vid, (main, feet, head, name, chat) in layout.items():
        # A figure is about a third as wide as it is tall: half its width is a sixth of its height, in blocks.
        half = max(1, -(-(feet[1] - head[1]) // 48))
        boxes[vid] = (feet[0] // 8 - half, head[1] // 8, feet[0] // 8 + half, feet[1] // 8 - 1)
        if main:
            main_vid = vid
    return boxes, main_vid


def inside(box, bx, by):
    return box[0] <= bx <= box[2] and box[1] <= by <= box[3]


def shadow_problems(picture, layout, passes):
    """The shadow's dark blocks touch the main character's feet: of the lit ground round the feet (the blocks the
    terrain drew, the characters' bodies and the other characters' own shadows left out), some block clearly darker
    than the ground lies next to the feet, or, where the shadow is too thin to darken a block, a sliver of its pixels
    does. No dark block or sliver at all, or ground that is not lit (a black frame, whoever stands on the feet), fails;
    only the shadow of feet hidden behind another character, or a third of the ground round them, is not judged."""
    boxes, main_vid = character_boxes(layout)
    if main_vid is None:
        return ["no main character in the layout beside it"]
    feet = layout[main_vid][1]
    fx, fy = feet[0] // 8, feet[1] // 8
    others = [(boxes[vid], layout[vid][1][0] // 8, layout[vid][1][1] // 8) for vid in boxes if vid != main_vid]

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
    over = lambda bx, by: passes.block(bx, by) in ("interface", "effects")
    hidden = 3 * sum(1 for block in touch if any(inside(box, *block) for box, _, _ in others) or over(*block)) >= \
        len(touch)
    ground, covered = {}, 0
    for by in range(fy - SHADOW_ABOVE, fy + SHADOW_BELOW + 1):
        for bx in range(fx - SHADOW_SIDE, fx + SHADOW_SIDE + 1):
            if not (0 <= bx < picture.width // 8 and 0 <= by < picture.height // 8):
                continue
            covered += over(bx, by)
            if passes.block(bx, by) not in screen_passes.GROUND:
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
    dark = {block: level for block, level in ground.items() if level <= SHADOW_DARKER * median}
    near = [block for block in dark if block in touch]
    if near or hidden:
        return []
    # Too thin for any block's mean: the ground's pixels round the feet, in blocks the figure shares with it too.
    if sliver(picture, passes, [block for block in touch if not others_shadow(*block)], [box for box, _, _ in others]):
        return []
    if not dark:
        return ["no shadow round the main character's feet (%d %d): no block darker than the ground (%d)" %
                (feet[0], feet[1], median)]
    (dx, dy), darkest = min(dark.items(), key=lambda item: item[1])
    return ["the main character's shadow lies off its feet (%d %d): its darkest block at %d %d (%d, the ground %d), "
            "none next to the feet" % (feet[0], feet[1], dx * 8 + 4, dy * 8 + 4, darkest, median)]


def sliver(picture, passes, blocks, others):
    """Whether the ground's pixels in the blocks hold a shadow too thin for the blocks' means: a run of SLIVER_PIXELS
    touching pixels each clearly darker than the ground's round it (the median of its block's and the next blocks').
    The blocks of the others' boxes are left out, and those whose pixels the picture lacks."""
    cache = {}

    def ground_pixels(bx, by):
        if (bx, by) not in cache:
            cache[(bx, by)] = [] if any(inside(box, bx, by) for box in others) or \
                picture.brightness(bx * 8, by * 8) is None else \
                [(x, y) for y in range(by * 8, min(by * 8 + 8, picture.height))
                 for x in range(bx * 8, min(bx * 8 + 8, picture.width)) if passes.at(x, y) in screen_passes.GROUND]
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
    return len(scene_check.largest_patch(dark)) >= SLIVER_PIXELS


def problems(picture, layout, passes, scene):
    """One shot of the world: each thing it holds in view drawn as it should be (scene_check.py, scene_kinds.py),
    nothing of the world pure white or flat, the sky sky-coloured, the shadow at the feet. The passes are the picture's
    size; an effect's light claims its pixels in them (scene_check.claim_effects)."""
    # Each thing judged on what the passes say drew it, an effect's light over it left out there; the checks below
    # leave out the pixels an effect's light claims.
    found = scene_check.problems(picture, passes, scene)
    scene_check.claim_effects(passes, scene, picture)
    # The damage digits add their light over the world, white over lit ground: judged as digits, not as the world.
    if scene:
        passes.claim([thing.box for thing in scene if thing.kind == "digit"], "digits")
    return (found + screen_passes.white_problems(picture, passes) +
            screen_passes.white_pixel_problems(picture, passes) + screen_passes.flat_problems(picture, passes) +
            screen_passes.sky_problems(picture, passes) +
            shadow_problems(picture, layout, passes) +
            scene_kinds.problems(picture, passes, scene, scene_check.PASS.get))
