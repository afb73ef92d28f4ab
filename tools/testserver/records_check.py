"""The records beside each screenshot of a run, whole and saying what the shot's screen must show. The checks judge what
a record lists, so one missing, empty, cut short or listing nothing would pass its shot unjudged: here each fails the
run instead, named with its shot and its record (records.py reads each kind). Beside every shot the client writes its
passes ("<shot>.passes", its pixels' count whole), its scene ("<shot>.scene") and its texts ("<shot>.text"), each of
those two ending on an "end" line; the run writes its layout ("<shot>.layout", ending on "end" too). The shot itself is
a whole JPEG of the run's size that reads to its last block.
What each screen must list:
  login   the layout its background, its two fields and a button, the texts some text (the scene may list nothing)
  select  the layout its background and a label, the scene a character, the texts some text
  game    the layout the main character, the scene the main character (and the digits of the damage the layout
          names) and the fog the game set, the texts the main character's name
problems() names what is wrong with one shot, folder_problems() with every shot of a folder."""
import glob
import os

import guard
import jpeg_blocks
import records


def picture_problems(shot, width, height):
    """The shot a whole JPEG of the size whose every block reads."""
    try:
        with open(shot, "rb") as f:
            data = f.read()
    except OSError as error:
        return ["the picture cannot be opened: %s" % error]
    try:
        picture = jpeg_blocks.read(data)
    except (ValueError, KeyError, IndexError) as error:
        return ["the picture is no readable JPEG: %s" % error]
    if data[-2:] != b"\xff\xd9":
        return ["the picture is cut short: no end of image after its blocks"]
    if (picture.width, picture.height) != (width, height):
        return ["the picture is %dx%d, not %dx%d" % (picture.width, picture.height, width, height)]
    return []


def header_problems(lines, header):
    if lines[:1] != [header.split()]:
        return ["does not begin \"%s\"" % header]
    if not any(words[:1] == ["size"] for words in lines):
        return ["names no size"]
    return []


def scene_lists(lines, screen, damaged=()):
    """What the scene record must list and does not; damaged, the vids whose damage's digits the layout names."""
    characters = [words[1:words.index("box")] for words in lines if words[:1] == ["character"] and "box" in words]
    if screen == "select" and not characters:
        return ["lists no character where the select shows the slot's"]
    if screen == "game" and not any(name[-1:] == ["main"] for name in characters):
        return ["lists no main character"]
    for key, parse, says in (("fog", records.parse_fog, "fog (its \"fog\" line: the fog the game set for the world's "
                                                         "frame)"),
                             ("places", records.parse_places, "places of the ground (its \"places\" line: where on "
                                                               "the map the ground shows)")):
        found = [words for words in lines if words[:1] == [key]]
        if screen == "game" and not found:
            return ["lists no " + says]
        for words in found:
            try:
                parse(words, "")
            except ValueError:
                return ["has a broken %s line: %s" % (key, " ".join(words)[:80])]
    return ["lists no damage digit over character %s, whose damage the layout names" % vid for vid in damaged
            if not any(words[:2] == ["digit", vid] for words in lines)]


def main_vid(lines):
    """The main character's vid the scene record names, or None."""
    for words in lines:
        if words[:1] == ["character"] and "box" in words and words[1:words.index("box")][-1:] == ["main"]:
            return words[1]
    return None


def text_lists(lines, screen, main):
    texts = [words for words in lines if words[:1] == ["text"]]
    if screen == "game":
        if main is not None and not any(words[1:3] == ["name", main] for words in texts):
            return ["lists no name of the main character (%s)" % main]
        return []
    if not texts:
        return ["lists no text where the %s shows its own" % screen]
    return []


def layout_lists(lines, screen):
    windows = [" ".join(words[5:]) for words in lines if words[:1] == ["window"] and len(words) >= 6]
    labels = [words for words in lines if words[:1] == ["label"]]
    found = []
    if screen in ("login", "select") and "picture ui/background.tga" not in windows:
        found.append("lists no background window")
    if screen == "login":
        fields = windows.count("picture ui/field.tga")
        if fields < 2:
            found.append("lists %d fields, not the account's and the password's" % fields)
        if not any(look.startswith("picture ui/button") for look in windows):
            found.append("lists no button")
    if screen == "select" and not labels:
        found.append("lists no label")
    if screen == "game" and not any(len(words) == 13 and words[1] == "main" for words in lines):
        found.append("lists no main character")
    return found


def problems(shot, width, height, screen=None, layout=True):
    """What is wrong with the shot's picture and the records beside it, each named with the record; layout says
    whether the run writes one beside it."""
    screen = screen or records.screen_of(shot)
    found = picture_problems(shot, width, height)
    name = os.path.basename(os.path.splitext(shot)[0] + ".passes")
    try:
        passes = records.passes_beside(shot)
        if passes is None:
            found.append("its passes record (%s) is missing" % name)
        elif (passes.width, passes.height) != (width, height):
            found.append("its passes record (%s) is %dx%d, not %dx%d" % (name, passes.width, passes.height, width,
                                                                         height))
    except ValueError as error:
        empty = os.path.getsize(os.path.splitext(shot)[0] + ".passes") == 0
        found.append("its passes record (%s) %s" % (name, "is empty" if empty else "is cut short or broken: %s" %
                                                    str(error).replace(os.path.dirname(shot) + os.sep, "")))
    main = None
    shown = records.record_lines(shot, "layout")[1] if layout else []
    damaged = [words[1] for words in shown if words[:1] == ["damage"] and len(words) == 3] if isinstance(
        shown, list) else []
    for kind, header in (("scene", "VESK scene 1"), ("text", "VESK text 1"), ("layout", None)):
        if kind == "layout" and not layout:
            continue
        name, lines = records.record_lines(shot, kind)
        if isinstance(lines, str):
            found.append("its %s record (%s) %s" % (kind, name, lines))
            continue
        wrong = header_problems(lines, header) if header else []
        if not wrong and kind == "scene":
            wrong = scene_lists(lines, screen, damaged)
            main = main_vid(lines)
        elif not wrong and kind == "text":
            wrong = text_lists(lines, screen, main)
        elif not wrong:
            wrong = layout_lists(lines, screen)
        found += ["its %s record (%s) %s" % (kind, name, problem) for problem in wrong]
    return found


def folder_problems(shots, width, height, layout=lambda shot: True):
    """problems() of each shot, named "<shot>: <what>" (guard.py: the check raising on a shot is its failure)."""
    return [problem for shot in shots for problem in guard.named(shot, problems, shot, width, height,
                                                                 layout=layout(shot))]


def tour_shots(folder):
    return sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
