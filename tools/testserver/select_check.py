"""The character select's screen: its shot taken, on it the slot's character standing, drawn and textured, nothing of
the game's world (no sky, ground or anything else a world's pass draws: a game left before the select takes its world
with it), and one of the account's characters named on the select's labels: the texts record beside the shot lists the characters as the
login gave them (slot lines), the layout the select's labels, and the text drawn at a label must hold a character's
name (that it reads as its string is judged with every text, text_check.py). Its windows are judged with every shot's
(windows_check.py), its records with every shot's (records_check.py). The character's race is the one the server gave
the slot (its record's "sent: slot" line), and its clothes must show the colours the demo's race tables give that race:
the scene's own word for the race is the client's and cannot tell a figure of another race (race_problems())."""
import glob
import os

import figures_check
import jpeg_blocks
import records
import scene_check

# A label holds one line of text: one this many pixels tall or more claims more of the screen than its line.
LABEL_TALL = 40

# The character on the select stands: its pixels at least STANDING times as tall as wide (its pass drew as much of its
# box as any figure's, scene_check.SHARE).
STANDING = 1.3


# The passes that draw the select: its windows and its character.
SELECT_PASSES = ("interface", "characters")


def world_problems(passes, scene):
    """Nothing of the game's world on the select: its scene lists the characters alone (no sky, no fog), and every pixel
    was drawn by the interface or the characters' pass."""
    listed = [thing.label() for thing in scene or [] if thing.kind != "character"]
    listed += ["the fog" for fog in [getattr(scene, "fog", None)] if fog is not None]
    found = ["the game's world shows on the character select: its scene lists %s" % ", ".join(listed)] if listed else []
    counts = {}
    for y in range(passes.height):
        for x in range(passes.width):
            counts[passes.at(x, y)] = counts.get(passes.at(x, y), 0) + 1
    others = sorted((name, count) for name, count in counts.items() if name not in SELECT_PASSES)
    if others:
        found.append("the game's world shows on the character select: %s" %
                     ", ".join("the %s pass drew %d pixels" % item for item in others))
    return found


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


def label_texts(texts, labels):
    """The texts drawn at the labels (x, y, width, height): their pen inside one."""
    return [thing for thing in texts if any(x <= thing.pen[0] < x + w and y <= thing.pen[1] < y + h
                                            for x, y, w, h in labels)]


def slot_name_problems(texts, slots, layout):
    """One of the account's characters (the login's, slots) named by a text drawn at one of the select's labels (the
    layout's). texts None, slots None or empty, no label or a label claiming more than a line: a record that cannot
    tell, a problem."""
    if texts is None or slots is None:
        return ["no texts record beside it: what the select names cannot be judged"]
    if not slots:
        return ["its texts record lists none of the account's characters (no slot line): what the select should name "
                "cannot be judged"]
    labels = [words[:4] for words in layout.get("label", [])
              if len(words) == 4 and all(isinstance(word, int) for word in words)]
    if not labels:
        return ["its layout lists no label: where the select names its character cannot be judged"]
    tall = [label for label in labels if label[3] >= LABEL_TALL]
    if tall:
        return ["its layout lists a label %d pixels tall (at %d %d), more than a line of text (%d at most): it claims "
                "texts that are not its own" % (tall[0][3], tall[0][0], tall[0][1], LABEL_TALL - 1)]
    said = [thing.says for thing in label_texts(texts, labels)]
    if any(slot.name in says for slot in slots for says in said):
        return []
    return ["the character select names none of the account's characters on its labels: the login gave %s, its "
            "labels say %s" % (", ".join('slot %d "%s"' % (slot.slot, slot.name) for slot in slots),
                               ", ".join('"%s"' % says for says in said) or "nothing")]


def shot_problems(shot):
    """The select's shot: one of the account's characters named on its labels."""
    try:
        record = records.read_text_record(os.path.splitext(shot)[0] + ".text")
    except ValueError as error:
        return ["its texts record cannot be read: %s" % error]
    layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
    return slot_name_problems(record and record[0], record and record[2], layout)


def select_shots(folder):
    return sorted(glob.glob(os.path.join(folder, "screenshot", "*" + records.SELECT_SHOT)))


def problems(folder):
    """The select's shot taken, and on each one of the account's characters named."""
    shots = select_shots(folder)
    if not shots:
        return ["no screenshot of the character select (*%s)" % records.SELECT_SHOT]
    return ["%s: %s" % (shot, problem) for shot in shots for problem in shot_problems(shot)]


def race_problems(folder, record, palettes=None):
    """The slot's character on each select shot in the colours of the race the server gave slot 0 (its record),
    judged on the picture by figures_check's colour judgement; a record naming no race, or a race the demo's tables
    give no pictures, cannot be judged: a problem."""
    race = records.sent_slot_race(record)
    if race is None:
        return ["the server's record names no race for slot 0 (no \"sent: slot 0\" line): the select's character "
                "cannot be judged"]
    palettes = figures_check.race_palettes() if palettes is None else palettes
    if race not in palettes:
        return ["the race %d the server gave slot 0 has no clothes' pictures in the demo's race tables: the select's "
                "character cannot be judged" % race]
    found = []
    for shot in select_shots(folder):
        try:
            scene, passes = records.scene_beside(shot), records.passes_beside(shot)
            figures = [thing for thing in scene or [] if thing.kind == "character"]
            if not figures or passes is None:
                continue  # told by records_check and figure_problems
            picture = jpeg_blocks.read_round(shot, [thing.box for thing in figures], colour=True)
        except (ValueError, KeyError, IndexError, OSError) as error:
            found.append("%s: the screenshot, its passes or its scene cannot be read: %s" % (shot, error))
            continue
        found += ["%s: %s" % (shot, problem)
                  for problem in figure_race_problems(picture, passes, scene, race, palettes)]
    return found


def figure_race_problems(picture, passes, scene, race, palettes):
    """The select's characters in the colours of the race the server gave (whatever race the scene says)."""
    return ["%s (the server gave slot 0 race %d)" % (problem.replace(thing.label(), "the character on the select"),
                                                     race)
            for thing in scene or [] if thing.kind == "character"
            for problem in figures_check.colour_problems(thing, picture, passes, scene, records.PASS.get, palettes,
                                                         race=race)]
