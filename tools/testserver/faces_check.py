"""Whether the figures show their outer faces, not their insides: a figure drawn with its faces culled the wrong way
shows, where its body should be, the inner side of the faces turned away from the eye, lit as those are. The scene
beside a shot records, for each character, the light the faces of its body's box turned to the game's eye take and
the light those turned from it take ("lit <toward> <away>", in thousandths of their pictures' colour; the client
computes both from the game's camera and the characters' light, app/demo/ScreenShotScene.h). The figure's own pixels
of its clothes' hue (its race's main picture colour, the demo's pictures.txt; the dog's fur) tell which light it shows:
their middle luma over that colour's luma lies nearer the light of the faces turned to the eye, or it shows its inside.
Judged only where the two lights differ enough to tell (the sun to the side lights both alike)."""
import math
import sys

import effects_check
import figures_check
import jpeg_blocks
import records
import scene_check
import tally

# The two lights are told apart where the brighter is this many times the darker at least (the demo's sun behind the
# eye: 0.9 and 0.38 of the colour; beside it, alike; a figure striking, its arms up out of its body's box, 0.6 to 0.75
# and 0.38, its bent torso in the shade: not judged). Between them the figure's light is judged at their middle on the
# scale of ratios: the demo's figures lie 0.18 to 0.40 of a log above it toward the faces turned to the eye (454 on six
# tours' and four visits' shots); drawn with those faces culled, 0.40 to 0.61 below it (85).
LIT_APART = 2.0
# Judged from this many of the figure's inner pixels of its clothes' hue at least (chroma FACE_CHROMA, within
# figures_check.HUE_NEAR of the hue).
FACE_JUDGED, FACE_CHROMA = 60, 24


def lights(thing):
    """(toward, away) of the record's lit key as shares of the colour, or None."""
    values = records.point(thing, "lit")
    if values is None or min(values) <= 0:
        return None
    return values[0] / 1000.0, values[1] / 1000.0


def shown_light(thing, picture, passes, scene, kind_pass, colour):
    """The middle luma of the figure's inner pixels of the colour's hue over the colour's luma, and how many; (None,
    count) when too few."""
    if picture is None:
        return None, 0
    expected = jpeg_blocks.hue(colour)[0]
    own = scene_check.inner(scene_check.own_pixels(thing, scene, passes, kind_pass))
    own = effects_check.unlit(own, picture, scene, FACE_JUDGED)
    values = []
    for x, y in own:
        seen = picture.colour(x, y)
        if seen is None:
            continue
        hue, chroma = jpeg_blocks.hue(seen)
        if chroma >= FACE_CHROMA and figures_check.hue_apart(hue, expected) <= figures_check.HUE_NEAR:
            values.append(jpeg_blocks.weighted_luma(seen))
    if len(values) < FACE_JUDGED:
        return None, len(values)
    values.sort()
    return values[len(values) // 2] / jpeg_blocks.weighted_luma(colour), len(values)


def face_problems(thing, picture, passes, scene, kind_pass, palettes):
    """A figure showing the light of its faces turned from the eye, not of those turned to it."""
    lit = lights(thing)
    race = records.point(thing, "race", 1)
    if lit is None or race is None or race[0] not in palettes:
        return []
    toward, away = lit
    tally.in_view("faces")
    if max(toward, away) < LIT_APART * min(toward, away):
        return []
    if scene_check.open_share(thing, scene) < figures_check.FIGURE_OPEN or \
            scene_check.middle_open(thing, scene, kind_pass) < figures_check.MIDDLE_OPEN:
        return []
    folder, colours = palettes[race[0]]
    shown, count = shown_light(thing, picture, passes, scene, kind_pass, colours[0])
    if shown is None or shown <= 0:
        return []
    tally.judged("faces")
    # Nearer on the scale of ratios: light twice as bright is as far from it as half as bright.
    if abs(math.log(shown / away)) < abs(math.log(shown / toward)):
        return ["%s shows its inside: its %d pixels of its pictures' (%s) hue lit %.2f of their colour, as the faces "
                "turned from the eye are (%.2f), not those turned to it (%.2f)" %
                (thing.label(), count, folder, shown, away, toward)]
    return []


def problems(picture, passes, scene, kind_pass, palettes=None):
    """The figures of one shot showing their insides."""
    if scene is None or passes is None or picture is None:
        return []
    if palettes is None:
        palettes = figures_check.race_palettes()
    found = []
    for thing in scene:
        if thing.kind == "character":
            found += face_problems(thing, picture, passes, scene, kind_pass, palettes)
    return found


def measure(shots):
    """For calibration: each judged figure's (shot, label, toward, away, shown, count)."""
    palettes = figures_check.race_palettes()
    for shot in shots:
        scene, passes = records.scene_beside(shot), records.passes_beside(shot)
        if not scene or passes is None:
            continue
        boxes = [t.box for t in scene if t.kind == "character"]
        if not boxes:
            continue
        picture = jpeg_blocks.read_round(shot, boxes, colour=True)
        for thing in scene:
            if thing.kind != "character" or lights(thing) is None:
                continue
            race = records.point(thing, "race", 1)
            if race is None or race[0] not in palettes:
                continue
            shown, count = shown_light(thing, picture, passes, scene, records.PASS.get, palettes[race[0]][1][0])
            print(shot, thing.label(), lights(thing), shown, count,
                  scene_check.open_share(thing, scene), scene_check.middle_open(thing, scene, records.PASS.get))


if __name__ == "__main__":
    measure(sys.argv[1:])
