#!/usr/bin/env python3
"""colour_reference.py [--out <file>] <run folder> ...: the reference of the world's colour (colour_check.py) from clean
runs, each shot's measures and their spread over them, written to colour_reference.txt beside this file (or --out).
A run folder is a tour's work folder (tour.sh's, with client/screenshot/), a visit's client folder (screenshot/ with
its one shot), or a folder holding either as tour/ and visit/ (faults.py's). Every run must have passed its check:
a folder whose shots or records cannot be read stops it (exit 1). The tour's shots judged are its shots of the world
(tour_check.world_shots). Runs of one kind given rewrite that kind's lines only: the other kind's lines and run count
are kept from the file written over (the tour and the visit change apart)."""
import glob
import os
import sys

import colour_check
import tour_check


def runs_of(folder):
    """[(run kind, shots)] a folder holds: ("tour", the world's shots) and ("visit", its shot)."""
    found = []
    for tour in (os.path.join(folder, "client"), os.path.join(folder, "tour", "client")):
        if os.path.isdir(os.path.join(tour, "screenshot")):
            found.append(("tour", tour_check.world_shots(tour)))
    for visit in (folder, os.path.join(folder, "visit")):
        shots = glob.glob(os.path.join(visit, "screenshot", "*.jpg"))
        if shots and not os.path.isdir(os.path.join(visit, "client")) and not any(
                os.path.basename(shot) == "00_login.jpg" for shot in shots):
            found.append((colour_check.VISIT, shots))
    return found


def kind_of(key):
    """The run kind of a reference key: "tour" of "tour/<shot>", VISIT of the visit's."""
    return key.split("/")[0]


def kept_reference(path, given):
    """({kind: runs}, {key: [lines]}) of the reference at path for the run kinds not given; nothing without a file."""
    runs, blocks = {}, {}
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError:
        return runs, blocks
    for line in lines:
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "runs":
            runs.update((kind, int(count)) for kind, count in zip(words[1::2], words[2::2]) if kind not in given)
            continue
        key = words[1] if words[0] == "shot" else words[0]
        if kind_of(key) not in given:
            blocks.setdefault(key, []).append(line)
    return runs, blocks


def write_merged(out, taken, runs):
    """The reference of the runs taken written to out, the kinds no run was given of kept from the file there."""
    kept_runs, kept = kept_reference(out, set(runs))
    colour_check.write_reference(out, taken, dict(kept_runs, **runs))
    if not kept:
        return
    with open(out) as f:
        lines = f.read().splitlines()
    head = next((at for at, line in enumerate(lines) if line.startswith("shot ")), len(lines))
    blocks = dict(kept)
    for line in lines[head:]:
        words = line.split()
        key = words[1] if words[0] == "shot" else words[0]
        blocks.setdefault(key, []).append(line)
    with open(out, "w") as f:
        f.write("\n".join(lines[:head] + [line for key in sorted(blocks) for line in blocks[key]]) + "\n")


def main(argv):
    args = argv[1:]
    out = colour_check.REFERENCE
    if args[:1] == ["--out"] and len(args) > 1:
        out, args = args[1], args[2:]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    taken, runs = {}, {}
    for folder in args:
        held = runs_of(folder)
        if not held:
            print("colour_reference: %s holds no tour or visit" % folder, file=sys.stderr)
            return 1
        for run, shots in held:
            if run == colour_check.VISIT and len(shots) != 1:
                print("colour_reference: %s: %d shots of the visit, not one" % (folder, len(shots)), file=sys.stderr)
                return 1
            runs[run] = runs.get(run, 0) + 1
            for shot in shots:
                found = colour_check.shot_measures(shot)
                if isinstance(found, str):
                    print("colour_reference: %s: %s" % (shot, found), file=sys.stderr)
                    return 1
                taken.setdefault(colour_check.key_of(shot, run), []).append(found)
    # A shot some run lacks has too few measures to trust: every run must hold every shot.
    for key, values in sorted(taken.items()):
        if len(values) != runs[key.split("/")[0] if "/" in key else key]:
            print("colour_reference: %s is in %d of the runs only" % (key, len(values)), file=sys.stderr)
            return 1
    write_merged(out, taken, runs)
    print("colour_reference: %d shots from %s written to %s" %
          (len(taken), ", ".join("%d %s runs" % (n, run) for run, n in sorted(runs.items())), out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
