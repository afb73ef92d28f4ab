"""The character select's screen: its shot taken, and on it the slot's character standing, drawn and textured. Its
windows are judged with every shot's (windows_check.py), its records with every shot's (records_check.py)."""
import glob
import os

import figures_check
import records
import scene_check

# The character on the select stands: its pixels at least STANDING times as tall as wide (its pass drew as much of its
# box as any figure's, scene_check.SHARE).
STANDING = 1.3


def figure_problems(picture, passes, scene):
    """The slot's character on the select: listed, drawn by the characters' pass over a fair share of its box,
    standing (taller than wide) and textured."""
    figures = [thing for thing in scene or [] if thing.kind == "character"]
    if not figures:
        return ["no character stands on the character select: the scene beside it lists none"]
    found = []
    for thing in figures:
        left, top, right, bottom = (max(0, thing.box[0]), max(0, thing.box[1]), min(picture.width, thing.box[2]),
                                    min(picture.height, thing.box[3]))
        tag = passes.tag("characters")
        xs, ys, area = [], [], 0
        for y in range(top, bottom):
            row = passes.row(y, left, right)
            area += len(row)
            if tag is None:
                continue
            columns = [x for x, t in enumerate(row) if t == tag]
            if columns:
                xs += [columns[0], columns[-1]]
                ys.append(y)
        drawn = 0 if tag is None else sum(passes.row(y, left, right).count(tag) for y in range(top, bottom))
        label = "the character on the select"
        if not area or drawn < scene_check.SHARE["character"] * area:
            found.append("%s is not drawn: its pass drew %d of the %d pixels of its box %d %d %d %d" %
                         ((label, drawn, area) + tuple(thing.box)))
            continue
        wide, tall = max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1
        if tall < STANDING * wide:
            found.append("%s does not stand: its pixels %d wide and %d tall" % (label, wide, tall))
        found += [problem.replace(thing.label(), label)
                  for problem in figures_check.figure_problems(thing, picture, passes, scene, records.PASS.get)]
    return found


def select_shots(folder):
    return sorted(glob.glob(os.path.join(folder, "screenshot", "*" + records.SELECT_SHOT)))


def problems(folder):
    """The select's shot taken."""
    if not select_shots(folder):
        return ["no screenshot of the character select (*%s)" % records.SELECT_SHOT]
    return []
