#!/usr/bin/env python3
"""faults.py <build dir> [--tour] [fault ...]: whether the picture checks catch the faults the client can really show. Runs the
tour (tour.sh, judged by tour_check.py) and the demo's scripted visit (`./build.sh demo-visit`, judged by
demo_check.py) once on the demo data as the build made it, which must pass, and once per fault, each in a copy of the
client folder under build/faults/, which a picture check must fail naming a problem on a screenshot (a log line or
another check's failure alone is told, and is no catch). A client that never got into the game catches nothing. With --tour the tour alone runs (CI's cheap proof).

Without faults the table below runs. A fault given is one or more words, each
  paint <picture name> <RRGGBBAA>   the picture of the data painted one flat colour (its name as the data names it,
                                    e.g. "tree/leaves.dds" or "quor work/pc/walker/cloth.tga"; it may hold spaces)
  set <setting> <value>             a line of the client's settings (tesra2.cfg)
  edit <file name> <old> => <new>   a text file of the data (its name in its pack, wildcards allowed) with its one
                                    text old made new (the map's environment: the checks read the build's own)
and the words of one fault are made together. Prints a line a fault and the verdict; exits 0 when every fault was
caught and the clean run passed, 1 when not, 2 on a fault that names no picture of the data or cannot be read.
With --program the build's program is the fault (a few lines of a copy of the tree changed and built): the run on
the demo data as built must be caught; exits 0 when it is. --work <folder> puts that run there (build/faults/program
by default), so that runs of several builds go side by side; a fault given with it is made for that run (settings
under which the broken code runs: 'set SOFTWARE_TILING 1'), and is no fault of its own. program_faults.py holds a
table of such breakages of the game's drawing (depth, faces, projection, fog, sky, lights, texture sampling,
animation, names, chat, damage digits, the interface's bars and buttons, the select, the software tiling, what
the characters hold and their race) and runs each
this way on a copy of the tree it builds."""
import fnmatch
import os
import re
import shutil
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import jpeg_blocks
import minimap_check

ROOT = Path(__file__).resolve().parents[2]
# What the data holds as pictures: the formats painted here (the demo's tools write no other).
PICTURES = (".tga", ".dds")

# The table: faults the client can show, each (description, the fault's words). A name with a wildcard paints every
# picture it matches (at least one).
TABLE = [
    ("the tree leaves' picture opaque white", "paint tree/leaves.dds ffffffff"),
    ("the bark white", "paint tree/bark.dds ffffffff"),
    ("every terrain texture white", "paint textureset/*/ground*.tga ffffffff"),
    ("the main character's pictures white", "paint quor work/pc/walker/*.tga ffffffff"),
    ("shadows off in the settings", "set SHADOW_LEVEL 0"),
    ("the sky's pictures black", "paint quor work/environment/*.tga 000000ff"),
    ("the house and the crates white", "paint building/*.tga ffffffff"),
    ("the water's pictures white", "paint quor work/special/water/*.dds ffffffff"),
    # Things missing: drawn nowhere, or nothing drawn where they stand.
    ("the tree leaves transparent", "paint tree/leaves.dds 00000000"),
    ("the minimap's disc masked out", "paint quor work/ui/minimap_image_filter.dds 00000000"),
    ("the sky's pictures flat white", "paint quor work/environment/*.tga ffffffff"),
    ("the main character's pictures transparent", "paint quor work/pc/walker/*.tga 00000000"),
    ("the house and the crates transparent", "paint building/*.tga 00000000"),
    # Things painted one colour, lit: caught on each shot where the thing is big enough to judge on its own.
    ("the main character's pictures red", "paint quor work/pc/walker/*.tga ff0000ff"),
    ("the wild dog's picture grey", "paint quor work/monster/wild_dog/*.tga 808080ff"),
    ("the bark black", "paint tree/bark.dds 000000ff"),
    # Things in colours not their own: caught where the thing's own pixels show another hue than its pictures'.
    ("the main character's clothes in the rival's red", "paint quor work/pc/walker/cloth.tga a02828ff"),
    ("the main character's skin green", "paint quor work/pc/walker/skin.tga 40a040ff"),
    ("the minimap's map pictures one flat green", "paint demo_field/*/minimap.dds 40a040ff"),
    ("the water's pictures dark red", "paint quor work/special/water/*.dds 600000dc"),
    ("the minimap's marks painted magenta", "paint quor work/ui/minimap/marks.tga ff00ffff"),
    # The toolkit's windows: the login's and the select's background, the login's fields and buttons.
    ("the login's background picture black", "paint ui/background.tga 000000ff"),
    ("the toolkit's window pictures transparent", "paint ui/button_*.tga 00000000 paint ui/field.tga 00000000"),
    # The damage digits: each a flat white box over the target, no digit in it.
    ("the damage digits' pictures white", "paint quor work/effect/affect/damagevalue/*.dds ffffffff"),
    # The map's environment file changed in the client's data: the checks expect the build's own stage's.
    ("the map's fog pink in the client's data", "edit demo_field/*.tsenv Color 0.74 0.83 0.93 => Color 0.93 0.45 0.74"),
    ("the sky's gradient orange in the client's data",
     "edit demo_field/*.tsenv 0.16 0.36 0.72 1.0 0.30 0.52 0.84 1.0 => 0.72 0.36 0.16 1.0 0.84 0.52 0.30 1.0 "
     "edit demo_field/*.tsenv 0.30 0.52 0.84 1.0 0.74 0.83 0.93 1.0 => 0.84 0.52 0.30 1.0 0.93 0.83 0.74 1.0 "
     "edit demo_field/*.tsenv 0.74 0.83 0.93 1.0 0.60 0.66 0.60 1.0 => 0.93 0.83 0.74 1.0 0.60 0.66 0.60 1.0"),
    ("the sky's pictures orange", "paint quor work/environment/*.tga ff8000ff"),
    # What a character holds in colours not its own: the fishing rod of the tour's fishing step.
    ("the fishing rod magenta", "paint quor work/item/weapon/rod_shaft.dds ff00ffff"),
]


class FaultError(Exception):
    pass


def parse(text):
    """The fault's words: [("paint", name, (r, g, b, a))] and [("set", key, value)], in order."""
    words = []
    rest = text.strip()
    while rest:
        paint = re.match(r"paint\s+(.+?)\s+([0-9A-Fa-f]{8})(?=\s+(?:paint|set|edit)\s|\s*$)", rest)
        setting = re.match(r"set\s+(\S+)\s+(\S+)(?=\s|$)", rest)
        edit = re.match(r"edit\s+(\S+)\s+(.+?)\s*=>\s*(.+?)(?=\s+(?:paint|set|edit)\s|\s*$)", rest)
        if edit:
            words.append(("edit", edit.group(1), (edit.group(2), edit.group(3))))
            rest = rest[edit.end():].strip()
        elif paint:
            words.append(("paint", paint.group(1), tuple(bytes.fromhex(paint.group(2)))))
            rest = rest[paint.end():].strip()
        elif setting:
            words.append(("set", setting.group(1), setting.group(2)))
            rest = rest[setting.end():].strip()
        else:
            raise FaultError("a fault is 'paint <picture name> <RRGGBBAA>', 'set <setting> <value>' or "
                             "'edit <file name> <text> => <text>', one or more: not '%s'" % rest)
    if not words:
        raise FaultError("an empty fault")
    return words


def pictures(stage):
    """{name as the data names it: [(pack, path in the stage)]} of every picture of the packs."""
    found = {}
    for pack in sorted(p for p in stage.iterdir() if p.is_dir() and not p.name.startswith(".")):
        for path in sorted(p for p in pack.rglob("*") if p.is_file() and p.suffix.lower() in PICTURES):
            found.setdefault(path.relative_to(pack).as_posix(), []).append((pack.name, path))
    return found


def find_pictures(catalogue, name):
    """The stage's pictures the name gives: the name itself (as the data names it, or as the client does, under
    "d:/", in any case), or those a wildcard in it matches."""
    key = name[3:] if name.lower().startswith("d:/") else name
    if any(c in key for c in "*?["):
        matches = [n for n in catalogue if fnmatch.fnmatchcase(n.lower(), key.lower())]
    else:
        matches = [n for n in catalogue if n.lower() == key.lower()]
    if not matches:
        raise FaultError("no picture of the data is named '%s'" % name)
    return [place for n in matches for place in catalogue[n]]


def find_files(stage, name):
    """[(pack, path in the stage)] of the files of the packs the name (a path in its pack, wildcards allowed) gives."""
    found = [(pack.name, path) for pack in sorted(p for p in stage.iterdir() if p.is_dir() and not p.name.startswith("."))
             for path in sorted(pack.glob(name)) if path.is_file()]
    if not found:
        raise FaultError("no file of the data is named '%s'" % name)
    return found


def edited(path, old, new):
    """The file's bytes with its one text old made new (a text file of the data: an environment, a script)."""
    text = path.read_bytes().decode("latin-1")
    if text.count(old) != 1:
        raise FaultError("'%s' is found %d times in %s, not once" % (old, text.count(old), path))
    return text.replace(old, new).encode("latin-1")


def picture_size(path):
    data = path.read_bytes()
    if path.suffix.lower() == ".dds":
        if data[:4] != b"DDS " or len(data) < 128:
            raise FaultError("%s is no DDS picture" % path)
        height, width = struct.unpack_from("<2I", data, 12)
    else:
        if len(data) < 18 or data[2] not in (1, 2, 3, 9, 10, 11):
            raise FaultError("%s is no TGA picture" % path)
        width, height = struct.unpack_from("<2H", data, 12)
    if not width or not height:
        raise FaultError("%s has no pixels" % path)
    return width, height


def flat_picture(path, colour):
    """The picture's bytes painted one colour, same size and kind: a 32-bit TGA or a one-level A8R8G8B8 DDS."""
    width, height = picture_size(path)
    r, g, b, a = colour
    pixels = bytes((b, g, r, a)) * (width * height)
    if path.suffix.lower() == ".dds":
        header = struct.pack("<4s7I44x", b"DDS ", 124, 0x100F, height, width, width * 4, 0, 0)
        header += struct.pack("<8I", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
        header += struct.pack("<5I", 0x1000, 0, 0, 0, 0)
        return header + pixels
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28) + pixels


def make_client(build, words, folder):
    """folder/client: a copy of the build's demo client with the fault made; the packs it touches are built again
    from a copy of their files."""
    stage = build / "demo" / "stage"
    client = folder / "client"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copytree(build / "demo" / "client", client)
    catalogue = pictures(stage)
    packs = {}
    settings = []
    for kind, name, value in words:
        if kind == "set":
            settings.append("%s\t%s\r\n" % (name, value))
            continue
        for pack, path in (find_pictures(catalogue, name) if kind == "paint" else find_files(stage, name)):
            copy = folder / "stage" / pack
            if pack not in packs:
                shutil.copytree(stage / pack, copy)
                packs[pack] = copy
            target = copy / path.relative_to(stage / pack)
            target.write_bytes(flat_picture(path, value) if kind == "paint" else edited(target, *value))
    for pack, copy in packs.items():
        result = subprocess.run([str(build / "tools" / "packmaker"), str(stage / (pack + ".list")), str(copy),
                                 str(client / "pack" / pack)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        if result.returncode != 0:
            raise FaultError("the pack %s cannot be built again: %s" % (pack, result.stdout.strip()))
    if settings:
        (client / "tesra2.cfg").write_text("".join(settings))
    return client


def started(log_path):
    """Whether the client of a run got into the game: a tour step began, or the visit saved its screenshot."""
    try:
        return any("tour: step " in line for line in Path(log_path).read_text(errors="replace").splitlines())
    except OSError:
        return False


# A problem the checks name on a screenshot's picture: "<shot>.jpg: <what it shows>"; not one on its files (the JPEG
# cut short or unreadable, no record of its passes or of what it holds in view beside it, a record of another size,
# a record missing, cut short or listing nothing: records_check.py; no clean runs' reference of the world's colour
# for the shot, as for a shot no clean run takes, a failed step's: colour_check.py; a check that raised on it and
# judged nothing: guard.py).
PICTURE_PROBLEM = re.compile(r"\.jpg: (?!no record of |no reference of |the passes beside it are |its \w+ record |"
                             r"the picture is |the check \S+ raised )"
                             r"(?!.*(instead of a \d+x\d+ JPEG|cannot be read))")


def told(out_path, prefix):
    """The problems a check run by a script printed (a line each, after its prefix): the script's check is the
    verdict, not judged a second time here. A check that broke off names itself."""
    with open(out_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = [line[len(prefix):] for line in text.splitlines() if line.startswith(prefix)]
    if "Traceback (most recent call last)" in text:
        found.append("%sended without its verdict (see %s)" % (prefix, out_path))
    return found


def run_tour(build, client, work):
    with open(work.parent / "tour.out", "w") as out:
        subprocess.run([str(ROOT / "tools/testserver/tour.sh"), str(build), str(client), str(work)], stdout=out,
                       stderr=subprocess.STDOUT)
    if not started(work / "client.log"):
        return None
    found = told(work.parent / "tour.out", "tour check: ")
    walk = [p for p in found if re.search(r"_walk[^/]*\.jpg: ", p)]
    return [("the walk check", p) for p in walk] + [("the tour check", p) for p in found if p not in walk]


def run_visit(build, client, work):
    shutil.copytree(client, work)
    with open(work.parent / "visit.out", "w") as out:
        subprocess.run([str(ROOT / "build.sh"), "demo-visit", str(work), str(build)], stdout=out,
                       stderr=subprocess.STDOUT, cwd=ROOT)
    if not list((work / "screenshot").glob("*.jpg")):
        return None
    found = [p for p in told(work.parent / "visit.out", "demo check: ") if not p.startswith("passed (")]
    return [("the demo check", p) for p in found]


def run(build, words, folder, visit=True):
    """[(check, problem)] of the tour and the visit (unless not asked for) on the data with the fault made, the
    problems named on a screenshot's picture first; None when the client got into the game in neither."""
    client = make_client(build, words, folder)
    with ThreadPoolExecutor(2) as pool:
        tour = pool.submit(run_tour, build, client, folder / "tour")
        visit = pool.submit(run_visit, build, client, folder / "visit") if visit else None
        tour, visit = tour.result(), visit.result() if visit else None
    if tour is None and visit is None:
        return None
    found = (tour or []) + (visit or [])
    return sorted(found, key=lambda item: not PICTURE_PROBLEM.search(item[1]))


def shot_of(problem):
    """The screenshot's name a picture problem is named on, and the problem without it."""
    path, _, what = problem.partition(".jpg: ")
    return os.path.basename(path), what


def catch_line(found):
    """How a fault was caught: by which check, on which screenshots, the first problem named; None when no picture
    check named a problem on a screenshot."""
    pictures = [(check, problem) for check, problem in found if PICTURE_PROBLEM.search(problem)]
    if not pictures:
        return None
    check, first = pictures[0]
    shots = {}
    for c, problem in pictures:
        shots.setdefault(c, set()).add(shot_of(problem)[0])
    # Every check's shots: the tour check's step shots (the effect's, the skill's) beside the walk check's.
    line = "caught by %s on %s" % (check, ", ".join(sorted(shots.pop(check))))
    line += "".join("; by %s on %s" % (c, ", ".join(sorted(named))) for c, named in sorted(shots.items()))
    return "%s: %s" % (line, first)


def use_build(build):
    """The checks run here and in the runs judge the minimap against the build's own stage (the faults change only
    the clients' copies) and decode the shots with the build's program."""
    os.environ[minimap_check.STAGE_VARIABLE] = str(build / "demo" / "stage")
    os.environ[jpeg_blocks.PROGRAM_VARIABLE] = str(build / "tools" / "jpegblocks")


def program_main(build, visit, out, words=()):
    """The build's program broken on purpose (a few lines changed in a copy of the tree): its run on the demo data as
    built (with the words of a fault made, the settings the broken code needs) must be caught, a picture check naming
    the problem on a screenshot."""
    use_build(build)
    shutil.rmtree(out, ignore_errors=True)
    found = run(build, list(words), out, visit)
    line = catch_line(found) if found else None
    print("program %s: %s" % (build, line or "MISSED"), flush=True)
    if found is None:
        print("  the client did not get into the game", flush=True)
    for check, problem in ([] if line else found or []):
        print("  not on a picture, %s: %s" % (check, problem), flush=True)
    return 0 if line else 1


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = Path(argv[1]).resolve()
    words = argv[2:]
    visit = "--tour" not in words
    if "--program" in words:
        work = words[words.index("--work") + 1] if "--work" in words[:-1] else ROOT / "build/faults/program"
        given = [w for i, w in enumerate(words)
                 if w not in ("--program", "--tour", "--work") and not (i and words[i - 1] == "--work")]
        try:
            made = parse(" ".join(given)) if given else []
        except FaultError as error:
            print("faults: %s" % error, file=sys.stderr)
            return 2
        return program_main(build, visit, Path(work).resolve(), made)
    words = [w for w in words if w != "--tour"]
    faults = [(text, text) for text in words] if words else TABLE
    out = ROOT / "build" / "faults"
    try:
        parsed = [(description, parse(text)) for description, text in faults]
        # Every name must be a picture of the data before anything runs.
        catalogue = pictures(build / "demo" / "stage")
        for _, words in parsed:
            for kind, name, _ in words:
                if kind == "paint":
                    find_pictures(catalogue, name)
    except (FaultError, OSError) as error:
        print("faults: %s" % error, file=sys.stderr)
        return 2

    use_build(build)
    shutil.rmtree(out, ignore_errors=True)
    clean = run(build, [], out / "clean", visit)
    if clean is None:
        verdict = "the clean run FAILED: the client did not get into the game (see %s)" % (out / "clean")
    elif clean:
        verdict = "the clean run FAILED: %s: %s" % clean[0]
    else:
        verdict = "the clean run passed"
        steps = sum(1 for line in (out / "clean/tour/client.log").read_text(errors="replace").splitlines()
                    if re.match(r"demo: tour: step .* passed$", line))
        print("clean run: the tour passed (%d steps)%s" % (steps, ", the demo visit passed" if visit else ""),
              flush=True)
    caught = 0
    for number, (description, words) in enumerate(parsed, 1):
        try:
            found = run(build, words, out / ("%02d" % number), visit)
        except (FaultError, OSError) as error:
            print("faults: %s" % error, file=sys.stderr)
            return 2
        line = catch_line(found) if found else None
        if line:
            caught += 1
            print("fault %s: %s" % (description, line), flush=True)
        else:
            print("fault %s: MISSED" % description, flush=True)
            if found is None:
                print("  the client did not get into the game: a fault must let it play to be caught", flush=True)
            # What else failed is told, and is no catch: a picture check must name the fault on a screenshot.
            for check, problem in found or []:
                print("  not on a picture, %s: %s" % (check, problem), flush=True)
    print("faults: %d of %d caught; %s" % (caught, len(parsed), verdict))
    return 0 if caught == len(parsed) and clean == [] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
