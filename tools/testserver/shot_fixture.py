#!/usr/bin/env python3
"""A screenshot of a run kept for the checks' tests, small: what it held in view and its layout, every block's mean
colour, and of one area only, the part a check judges, the blocks' pixels (brightness and colour); with --passes the
passes beside it too, of the area (with --whole-passes, of the whole picture: for the checks that judge every block by
its colour). save() writes one from a shot, load() gives (picture, passes or None, scene, layout text) back.
  shot_fixture.py [--passes | --whole-passes] <shot.jpg> <fixture> [<left> <top> <right> <bottom>]
keeps the area given (the whole picture by default)."""
import base64
import json
import os
import sys
import zlib

import jpeg_blocks
import records


def _text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def _passes_record(shot, area):
    """The passes beside the shot as a record of the same size whose pixels outside the area no pass drew."""
    passes = records.passes_beside(shot)
    names = dict(passes._names)
    none = next((tag for tag, name in names.items() if name == "none"), max(names, default=-1) + 1)
    names[none] = "none"
    left, top, right, bottom = area
    tags = bytearray([none]) * (passes.width * passes.height)
    for y in range(max(0, top), min(passes.height, bottom)):
        at = y * passes.width
        tags[at + max(0, left):at + min(passes.width, right)] = passes.row(y, max(0, left), min(passes.width, right))
    head = "VESK passes 1\nsize %d %d\n" % (passes.width, passes.height) + "".join(
        "pass %d %s\n" % item for item in sorted(names.items())) + "pixels\n"
    return head.encode("ascii") + bytes(tags)


def save(shot, target, area=None, passes=False, whole_passes=False):
    with open(shot, "rb") as f:
        data = f.read()
    picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
    left, top, right, bottom = area or (0, 0, picture.width, picture.height)
    inside = lambda bx, by: left < bx * 8 + 8 and bx * 8 < right and top < by * 8 + 8 and by * 8 < bottom
    chroma = []
    for (h, v), blocks in picture._chroma:
        # A colour plane's block is kept where it covers a luma block of the area.
        chroma.append([h, v, {"%d %d" % block: [round(c) for c in values] for block, values in blocks.items()
                              if any(inside(bx, by) for bx in range(int(block[0] / h), int((block[0] + 1) / h))
                                     for by in range(int(block[1] / v), int((block[1] + 1) / v)))}])
    kept = {
        "size": [picture.width, picture.height],
        "colours": {"%d %d" % block: [round(c) for c in colour] for block, colour in picture._colours.items()
                    if inside(*block)},
        "luma": {"%d %d" % block: [round(c) for c in values] for block, values in picture._luma.items()
                 if inside(*block)},
        "chroma": chroma,
        # Every block's mean colour, a byte a channel, rows top first: what judges the whole frame by its blocks.
        "blocks": base64.b64encode(zlib.compress(bytes(
            min(255, max(0, round(c))) for by in range((picture.height + 7) // 8)
            for bx in range((picture.width + 7) // 8) for c in picture._colours[(bx, by)]), 9)).decode("ascii"),
        "passes": base64.b64encode(zlib.compress(_passes_record(
            shot, (0, 0, picture.width, picture.height) if whole_passes else (left, top, right, bottom)), 9))
        .decode("ascii") if passes or whole_passes else None,
        "scene": _text(os.path.splitext(shot)[0] + ".scene"),
        "layout": _text(os.path.splitext(shot)[0] + ".layout"),
    }
    with open(target, "wb") as f:
        f.write(zlib.compress(json.dumps(kept, separators=(",", ":")).encode(), 9))


def load(path):
    """(picture, passes, scene things, layout text) of a fixture."""
    with open(path, "rb") as f:
        kept = json.loads(zlib.decompress(f.read()))
    block = lambda key: tuple(int(w) for w in key.split())
    chroma = [((h, v), {block(key): values for key, values in blocks.items()}) for h, v, blocks in kept["chroma"]]
    colours = {}
    if kept.get("blocks"):
        values, columns = zlib.decompress(base64.b64decode(kept["blocks"])), (kept["size"][0] + 7) // 8
        colours = {(at // 3 % columns, at // 3 // columns): tuple(values[at:at + 3]) for at in range(0, len(values), 3)}
    colours.update({block(key): tuple(c) for key, c in kept["colours"].items()})
    picture = jpeg_blocks.Picture(kept["size"][0], kept["size"][1], colours,
                                  {block(key): values for key, values in kept["luma"].items()}, chroma)
    passes = records.parse_passes(zlib.decompress(base64.b64decode(kept["passes"])), path) if kept["passes"] else None
    scene = records.parse_scene(kept["scene"], path) if kept["scene"] is not None else None
    return picture, passes, scene, kept["layout"]


if __name__ == "__main__":
    words = [w for w in sys.argv[1:] if w not in ("--passes", "--whole-passes")]
    if len(words) not in (2, 6):
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    save(words[0], words[1], tuple(int(w) for w in words[2:6]) if len(words) == 6 else None, "--passes" in sys.argv,
         "--whole-passes" in sys.argv)
