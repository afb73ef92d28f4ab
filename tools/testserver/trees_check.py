"""The trees' level of detail on a shot of the world: the game draws every tree at its nearest level (it works out the
level from the camera and then sets full detail), so a tree up close shows its branches, a trunk of bark from the
ground up, and not the farthest level's two crossed cards of its leaves' picture. Judged are the trees within
NEAR_SIZES of the trees' size the demo's stage gives (their properties' "TreeSize", the trunk's height), the tree's
distance taken from its depth in the scene beside the shot and the far plane its fog line names; the bark's hue from
the stage's bark picture. problems() judges one shot."""
import glob
import os
import re

import figures_check
import jpeg_blocks
import minimap_check
import records
import tally

# The demo's trees: their properties (the size) and the bark's picture, in the stage.
PROPERTIES = os.path.join("property", "**", "tree", "*.prt")
BARK = "tree/bark.dds"
# The game's near clip plane (its world's perspective), with the far plane of the scene's fog line: a depth's distance.
NEAR_CLIP = 100.0
# A tree is judged within this many of the trees' size from the eye: the runtime's own levels fall from full detail at
# twice the height of its box to the farthest at nine times, and the game sets full detail over them at any distance.
# The demo's walk passes trees 2200 to 4900 away, the visit shows one 6800 away.
NEAR_SIZES = 9.0

# A tree's trunk: the middle third of its box across, its lowest TRUNK_ROWS, where its box is whole across the screen
# (the screen's edge cuts a box, not the tree: its trunk may lie beyond); judged where its pass drew TRUNK_JUDGED
# pixels there at least. Of its coloured pixels (chroma BARK_CHROMA at least), this share at least lies within
# BARK_NEAR degrees of the bark's hue: the demo's trees show 0.6 and more up close, 0.4 and more 6800 away (their
# leaves hang lower there); the farthest level's cards of leaves, none.
TRUNK_ROWS, TRUNK_JUDGED, BARK_CHROMA, BARK_NEAR, BARK_SHARE = 0.3, 100, 12, 25, 0.2

_stages = {}


def stage_trees(stage=None):
    """(the largest tree size, the bark's hue) from the stage; None for what it lacks."""
    stage = minimap_check.stage_folder() if stage is None else stage
    if stage is None:
        return None, None
    if stage not in _stages:
        sizes = []
        for path in glob.glob(os.path.join(stage, "*", PROPERTIES), recursive=True):
            try:
                with open(path, encoding="latin-1") as f:
                    sizes += [float(size) for size in re.findall(r"^\s*TreeSize\s+([0-9.]+)", f.read(), re.M)]
            except (OSError, ValueError):
                continue
        bark = minimap_check.stage_picture(stage, BARK)
        hue = None
        if bark is not None and bark.pixels:
            mean = [sum(p[i] for p in bark.pixels) / len(bark.pixels) for i in range(3)]
            hue = jpeg_blocks.hue(tuple(mean))[0]
        _stages[stage] = (max(sizes) if sizes else None, hue)
    return _stages[stage]


def distance(thing, scene):
    """The distance from the eye of the nearest corner of the thing's box, from its depth; None without a far plane."""
    far = scene.fog.far if getattr(scene, "fog", None) else None
    if not far or far <= NEAR_CLIP:
        return None
    left = 1.0 - thing.depth * (far - NEAR_CLIP) / far
    return NEAR_CLIP / left if left > 0 else far


def trunk_pixels(thing, passes, nearer=()):
    """The pixels the trees' pass drew at the tree's trunk: the middle third of its box across, its lowest rows; none
    within the boxes nearer (the trees before it: their leaves are the trees' pass's too)."""
    left, top, right, bottom = thing.box
    width = right - left
    low = int(bottom - (bottom - top) * TRUNK_ROWS)
    return [(x, y) for y in range(max(0, low), min(passes.height, bottom))
            for x in range(max(0, left + width // 3), min(passes.width, right - width // 3))
            if passes.at(x, y) == records.PASS["tree"] and
            not any(l <= x < r and t <= y < b for l, t, r, b in nearer)]


def detail_problems(thing, picture, passes, bark_hue, nearer=()):
    """A tree shows the bark of its trunk."""
    if thing.box[0] <= 0 or thing.box[2] >= passes.width:
        return []
    pixels = trunk_pixels(thing, passes, nearer)
    if len(pixels) < TRUNK_JUDGED:
        return []
    hues = [jpeg_blocks.hue(colour) for colour in (picture.colour(x, y) for x, y in pixels) if colour is not None]
    hues = [hue for hue, chroma in hues if chroma >= BARK_CHROMA]
    if len(hues) < TRUNK_JUDGED // 2:
        return []
    tally.judged("tree detail")
    bark = sum(1 for hue in hues if figures_check.hue_apart(hue, bark_hue) <= BARK_NEAR)
    if bark < BARK_SHARE * len(hues):
        return ["%s is drawn at its farthest level of detail: no trunk of bark, %d of the %d coloured pixels at its "
                "trunk near the bark's hue %d" % (thing.label(), bark, len(hues), bark_hue)]
    return []


def problems(picture, passes, scene, stage=None):
    """Each tree near enough on one shot of the world drawn at its nearest level of detail."""
    trees = [thing for thing in scene or () if thing.kind == "tree"]
    if not trees:
        return []
    size, bark_hue = stage_trees(stage)
    found = []
    for thing in trees:
        away = distance(thing, scene)
        if size is None or away is None or away > NEAR_SIZES * size:
            continue
        tally.in_view("tree detail")
        if bark_hue is not None:
            nearer = [other.box for other in trees if other is not thing and other.depth < thing.depth]
            found += detail_problems(thing, picture, passes, bark_hue, nearer)
    return found
