#!/usr/bin/env python3
"""make_demo_data.py <tool folder> <data folder> <output folder>

Builds the demo's client folder <output>/client from the descriptions under the data folder (data/demo) with the
project's tools (mapmaker, modelmaker, itemproto, mobproto, soundmaker, packmaker, moviemaker from the tool folder):

  client/          the client's plain files, copied
  packs/<pack>/    files of the pack <pack>; names below "quor work/" are packed under "d:/quor work/"
  models/<pack>/   model descriptions, each built into <path>.gr2 of the pack
  items/<pack>/, mobs/<pack>/   record lists, written as the item and monster tables of the same path
  races.txt        race folders: a model, motion files, motion scripts, the motion list and the shape scripts
  map.txt          the map: its files in the pack of its name, the property files in "property", the atlas line in
                   the locale pack, and the atlas picture (the terrains' minimap pictures side by side)
  sounds.txt       the music and sounds, tunes of soundmaker
  pictures.txt     flat pictures, cloth, digits, sub-images, see-through masks and effect rings (minimap marks,
                   item icons, the races' textures, the effects' pictures and meshes, the map's special pictures)
  movies.txt       movies of the client's folder: a name, then the moviemaker arguments after the file

Every pack but "root" (the root pack) is listed in pack/Index; the map's background enumerates "property" itself
but reads its files through the list. The output folder is made anew; <output>/stage holds the packs' files while they are built.
"""
import math
import random
import re
import shlex
import shutil
import struct
import subprocess
import sys
from pathlib import Path

RESOURCE_FOLDER = "quor work/"
NOT_IN_INDEX = ("root",)


class DemoError(Exception):
    pass


def run(*command):
    result = subprocess.run([str(c) for c in command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise DemoError(" ".join(str(c) for c in command) + ":\n" + result.stdout)


def description_lines(path):
    """The lines of a description without comments and blank lines, split like a shell does."""
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if line.strip() and not line.lstrip().startswith("#"):
            try:
                yield number, shlex.split(line)
            except ValueError as error:
                raise DemoError(f"{path}:{number}: {error}")


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())


def colour(text):
    """RRGGBBAA as the B, G, R, A bytes of a pixel."""
    if not re.fullmatch(r"[0-9a-fA-F]{8}", text):
        raise DemoError("a colour is RRGGBBAA, not " + text)
    r, g, b, a = bytes.fromhex(text)
    return bytes((b, g, r, a))


def tga(width, height, pixels):
    """32-bit uncompressed, rows top first; pixels are BGRA bytes."""
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28) + pixels


def dds(width, height, pixels):
    """One level of uncompressed A8R8G8B8; pixels are BGRA bytes."""
    header = struct.pack("<4s7I44x", b"DDS ", 124, 0x100F, height, width, width * 4, 0, 0)
    header += struct.pack("<8I", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    return header + pixels


def read_dds(path):
    """(side, BGRA bytes) of a square one-level A8R8G8B8 DDS as dds() writes it."""
    data = path.read_bytes()
    height, width = struct.unpack_from("<2I", data, 12)
    if data[:4] != b"DDS " or width != height or len(data) < 128 + width * height * 4:
        raise DemoError(f"{path}: not a square uncompressed DDS")
    return width, data[128:128 + width * height * 4]


def picture(name, width, height, pixels):
    return dds(width, height, pixels) if name.lower().endswith(".dds") else tga(width, height, pixels)


def cloth(name, size, main, trim):
    """Woven cloth of the main colour with hems and a belt of the trim colour; the same name gives the same pixels."""
    rng = random.Random(name)
    weave = [0.86 + 0.14 * rng.random() for _ in range(size * size)]
    hem, belt = max(2, size // 12), (size * 7 // 16, size * 9 // 16)
    rows = bytearray()
    for y in range(size):
        for x in range(size):
            banded = y < hem or y >= size - hem or belt[0] <= y < belt[1]
            shade = weave[y * size + x] * (0.9 if (x + y) % 4 < 2 else 1.0)
            b, g, r, a = trim if banded else main
            rows += bytes((min(255, int(b * shade)), min(255, int(g * shade)), min(255, int(r * shade)), a))
    return bytes(rows)


SEGMENTS = ("abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg")


def seven_segment(digit, size, ink):
    """A digit of seven bars on a clear square, as a display draws it."""
    t, m = max(2, size // 8), size // 2
    left, right, top, bottom = size // 5, size - size // 5, size // 8, size - size // 8
    bars = {"a": (left, top, right, top + t), "b": (right - t, top, right, m), "c": (right - t, m, right, bottom),
            "d": (left, bottom - t, right, bottom), "e": (left, m, left + t, bottom), "f": (left, top, left + t, m),
            "g": (left, m - t // 2, right, m + t - t // 2)}
    lit = [bars[s] for s in SEGMENTS[digit]]
    return b"".join(ink if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in lit) else bytes(4)
                    for y in range(size) for x in range(size))


def ring_mesh(radius, frames, texture, segments=24):
    """An effect mesh (".tde", first layout) of a flat ring that widens from a third of the radius and fades."""
    def floats(*values):
        return struct.pack("<%df" % len(values), *values)
    data = b"EffectData\0" + struct.pack("<II", 1, frames)
    data += b"ring".ljust(32, b"\0") + texture.encode().ljust(128, b"\0")
    data += struct.pack("<III", 2 * segments, 6 * segments, 2)
    for frame in range(frames):
        grown = radius * (0.35 + 0.65 * frame / max(1, frames - 1))
        data += floats(1.0 - frame / frames)
        for i in range(segments):
            angle = 2 * math.pi * i / segments
            for r in (grown * 0.75, grown):
                data += floats(r * math.cos(angle), r * math.sin(angle), 8.0)
        indices = []
        for i in range(segments):
            a, b, c, d = 2 * i, 2 * i + 1, (2 * i + 2) % (2 * segments), (2 * i + 3) % (2 * segments)
            indices += [a, b, d, a, d, c]
        data += struct.pack("<%dI" % len(indices), *indices)
        data += floats(0.0, 0.5, 1.0, 0.5)
        data += struct.pack("<%dI" % len(indices), *[i % 2 for i in indices])
    return data


def see_through(size, inside, outside):
    """A square mask of white whose alpha rises from the inside value at the middle to the outside value at the
    edges (smoothly, so that what it fades shows no ring)."""
    rows = bytearray()
    for y in range(size):
        for x in range(size):
            d = min(1.0, math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2))
            t = d * d * (3 - 2 * d)
            rows += bytes((255, 255, 255, int(inside + (outside - inside) * t + 0.5)))
    return bytes(rows)


def sub_image(parent, left, top, right, bottom):
    # Version 2.0: the parent lies beside the sub-image.
    return f"title subimage\nversion 2.0\nimage {parent}\nleft {left}\ntop {top}\nright {right}\nbottom {bottom}\n"


class DemoBuilder:
    def __init__(self, tools, data, output):
        self.tools = tools
        self.data = data
        self.client = output / "client"
        self.stage = output / "stage"
        shutil.rmtree(output, ignore_errors=True)
        locale_line = (data / "client" / "locale.cfg").read_text().split()
        self.locale_path = "locale/" + (locale_line[2] if len(locale_line) >= 3 else "quor")

    def tool(self, name):
        return self.tools / name

    def build(self):
        shutil.copytree(self.data / "client", self.client)
        shutil.copytree(self.data / "packs", self.stage)
        self.build_models()
        self.build_tables("items", "itemproto")
        self.build_tables("mobs", "mobproto")
        self.build_races()
        self.build_map()
        self.build_pictures()
        self.build_movies()
        self.build_sounds()
        shutil.rmtree(self.stage / ".races", ignore_errors=True)
        self.pack()

    def build_models(self):
        models = self.data / "models"
        for description in sorted(models.rglob("*.txt")) if models.is_dir() else []:
            model = self.stage / description.relative_to(models).with_suffix(".gr2")
            model.parent.mkdir(parents=True, exist_ok=True)
            run(self.tool("modelmaker"), description, model)

    def build_tables(self, tree, tool):
        lists = self.data / tree
        for records in sorted(lists.rglob("*.txt")) if lists.is_dir() else []:
            table = self.stage / records.relative_to(lists).with_suffix("")
            table.parent.mkdir(parents=True, exist_ok=True)
            run(self.tool(tool), records, table)

    @staticmethod
    def animation_durations(description):
        """Each animation's name and duration, as the description's Animation groups give them."""
        durations, name = {}, None
        for _, words in description_lines(description):
            key = words[0].lower()
            if key == "group":
                name = None
            elif key == "name" and len(words) > 1:
                name = words[1]
            elif key == "duration" and name and len(words) > 1:
                durations[name] = words[1]
        return durations

    def race_description(self, description, resource):
        """The description with its plain texture names put in the race folder: the client takes the textures of a
        model under a drive name as written, so each race folder gets its own."""
        text = re.sub(r'(?im)^(\s*Texture\s+\d+\s+)"([^":/\\]+)"', lambda m: f'{m.group(1)}"{resource}{m.group(2)}"',
                      description.read_text())
        made = self.stage / ".races" / resource.replace(":", "").replace("/", "_") / description.name
        write(made, text)
        return made

    def build_races(self):
        races = self.data / "races.txt"
        if not races.exists():
            return
        for number, words in description_lines(races):
            if len(words) < 4:
                raise DemoError(f"{races}:{number}: pack, folder, description and motions are needed")
            pack, folder, description = words[0], words[1].strip("/"), self.data / "races" / words[2]
            durations = self.animation_durations(description)
            name = folder.rsplit("/", 1)[-1]
            target = self.stage / pack / RESOURCE_FOLDER / folder
            resource = "d:/" + RESOURCE_FOLDER + folder + "/"
            target.mkdir(parents=True, exist_ok=True)
            description = self.race_description(description, resource)
            run(self.tool("modelmaker"), description, target / (name + ".gr2"))
            motion_list = []
            for motion in words[3:]:
                list_name, _, animation = motion.partition("=")
                if animation not in durations:
                    raise DemoError(f"{races}:{number}: {description.name} has no animation '{animation}'")
                if not (target / (animation + ".gr2")).exists():
                    run(self.tool("modelmaker"), description, target / (animation + ".gr2"), animation)
                script = list_name.lower() + ".tsa"
                write(target / script, f'ScriptType MotionData\r\nMotionFileName "{resource}{animation}.gr2"\r\n'
                      f"MotionDuration {durations[animation]}\r\n")
                motion_list.append(f"GENERAL\t{list_name}\t{script}\t100\r\n")
            write(target / "motlist.txt", "".join(motion_list))
            shape = (f'ScriptType RaceDataScript\r\nBaseModelFileName "{resource}{name}.gr2"\r\n'
                     'MotionListFileName "motlist.txt"\r\n')
            write(target / (name + ".tsm"), shape)
            write(target / "shape.tsm", shape)

    def build_map(self):
        description = self.data / "map.txt"
        if not description.exists():
            return
        options = {words[0].lower(): words[1:] for _, words in description_lines(description)}
        try:
            name = options["name"][0]
            width, height = (int(v) for v in options["size"])
            arguments = [name, width, height, options["seed"][0], options["textures"][0], options["water"][0]]
            atlas_size = int(options.get("atlas", ["64"])[0])
        except (KeyError, IndexError, ValueError) as error:
            raise DemoError(f"{description}: name, size, seed, textures and water are needed ({error})")
        made = self.stage / ".map"
        scenic = ["--scenic"] if options.get("scenic", ["0"])[0] == "1" else []
        run(self.tool("mapmaker"), *scenic, *arguments, made)
        for path in sorted(p for p in made.rglob("*") if p.is_file()):
            relative = path.relative_to(made).as_posix()
            if relative.startswith("property/"):
                target = self.stage / "property" / relative
            elif relative == "AtlasInfo.txt":
                target = self.stage / "locale" / self.locale_path / relative
            elif relative.startswith("environment/"):
                # The map finds its environment in its own folder first.
                target = self.stage / name / name / path.name
            else:
                target = self.stage / name / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            path.replace(target)
        shutil.rmtree(made)
        map_folder = self.stage / name / name
        write(map_folder / "atlas.tga", self.atlas_pixels(map_folder, width, height, atlas_size))
        write(map_folder / "atlas.sub", sub_image("atlas.tga", 0, 0, width * atlas_size, height * atlas_size))

    @staticmethod
    def atlas_pixels(map_folder, width, height, size):
        """The map seen from above: each terrain's own minimap picture (its ground and water as the map maker painted
        them), scaled to size pixels each way and laid side by side."""
        tiles = {}
        for tx in range(width):
            for ty in range(height):
                path = map_folder / f"{tx * 1000 + ty:06d}" / "minimap.dds"
                tiles[tx, ty] = read_dds(path)
        rows = []
        for py in range(height * size):
            row = bytearray()
            for px in range(width * size):
                side, pixels = tiles[px // size, py // size]
                x, y = (px % size) * side // size, (py % size) * side // size
                b, g, r, _ = pixels[(y * side + x) * 4:(y * side + x) * 4 + 4]
                row += bytes((b, g, r, 255))
            rows.append(bytes(row))
        return tga(width * size, height * size, b"".join(rows))

    def build_pictures(self):
        pictures = self.data / "pictures.txt"
        if not pictures.exists():
            return
        for number, words in description_lines(pictures):
            try:
                kind, pack, name = words[0], words[1], words[2]
                if kind == "picture":
                    width, height = int(words[3]), int(words[4])
                    colours = [colour(c) for c in words[5:]]
                    if not colours or width <= 0 or height <= 0:
                        raise DemoError("a picture needs a size and a colour")
                    row = b"".join(colours[x * len(colours) // width] for x in range(width))
                    write(self.stage / pack / name, picture(name, width, height, row * height))
                elif kind == "disc":
                    # Clamped to its edge, the picture must stay clear all round: the disc keeps off the border.
                    size, inside = int(words[3]), colour(words[4])
                    if size < 3:
                        raise DemoError("a disc needs a size of at least 3")
                    radius, outside = size / 2 - 1, bytes(4)
                    rows = (b"".join(inside if (x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2 <= radius**2
                                     else outside for x in range(size)) for y in range(size))
                    write(self.stage / pack / name, picture(name, size, size, b"".join(rows)))
                elif kind == "arrow":
                    size, inside = int(words[3]), colour(words[4])
                    # Pointing up, the tip at the top edge's middle; clear elsewhere and along every edge.
                    rows = (b"".join(inside if 0 < y < size - 1 and abs(x + 0.5 - size / 2) <= (y - 0.5) * 0.45
                                     else bytes(4) for x in range(size)) for y in range(size))
                    write(self.stage / pack / name, picture(name, size, size, b"".join(rows)))
                elif kind == "cloth":
                    size, main, trim = int(words[3]), colour(words[4]), colour(words[5])
                    if size < 16:
                        raise DemoError("cloth needs a size of at least 16")
                    write(self.stage / pack / name, picture(name, size, size, cloth(name, size, main, trim)))
                elif kind == "digits":
                    size, ink = int(words[3]), colour(words[4])
                    for digit in range(10):
                        write(self.stage / pack / (name % digit), picture(name, size, size, seven_segment(digit, size, ink)))
                elif kind == "seethrough":
                    size, inside, outside = int(words[3]), int(words[4], 16), int(words[5], 16)
                    if size < 2 or not 0 <= inside <= 255 or not 0 <= outside <= 255:
                        raise DemoError("a see-through mask needs a size of at least 2 and two alphas 00 to ff")
                    write(self.stage / pack / name, picture(name, size, size, see_through(size, inside, outside)))
                elif kind == "ring":
                    radius, frames, texture = float(words[3]), int(words[4]), words[5]
                    write(self.stage / pack / name, ring_mesh(radius, frames, texture))
                elif kind == "sub":
                    count, parent = int(words[3]), words[4]
                    rect = [int(v) for v in words[5:9]]
                    if len(rect) != 4:
                        raise DemoError("a sub-image needs left, top, right and bottom")
                    for i in range(1, count + 1):
                        write(self.stage / pack / (name % i if count > 1 else name), sub_image(parent, *rect))
                else:
                    raise DemoError("unknown kind " + kind)
            except (IndexError, ValueError, TypeError, DemoError) as error:
                raise DemoError(f"{pictures}:{number}: {error}")

    def build_movies(self):
        movies = self.data / "movies.txt"
        if not movies.exists():
            return
        for number, words in description_lines(movies):
            if len(words) < 2:
                raise DemoError(f"{movies}:{number}: a name and the movie's kind at least")
            run(self.tool("moviemaker"), self.client / words[0], *words[1:])

    def build_sounds(self):
        sounds = self.data / "sounds.txt"
        for number, words in description_lines(sounds) if sounds.exists() else []:
            if len(words) < 7 or words[0] != "tune":
                raise DemoError(f"{sounds}:{number}: tune, pack, name, format, rate, beats a minute and notes")
            target = self.stage / words[1] / words[2]
            target.parent.mkdir(parents=True, exist_ok=True)
            run(self.tool("soundmaker"), "tune", target, *words[3:])

    def pack(self):
        pack_folder = self.client / "pack"
        pack_folder.mkdir(parents=True, exist_ok=True)
        index = ["PACK"]
        for source in sorted(p for p in self.stage.iterdir() if p.is_dir() and not p.name.startswith(".")):
            lines = []
            for path in sorted(p for p in source.rglob("*") if p.is_file()):
                relative = path.relative_to(source).as_posix()
                name = "d:/" + relative if relative.startswith(RESOURCE_FOLDER) else relative
                lines.append(f"1 {relative} -> {name}\n")
            pack_list = self.stage / (source.name + ".list")
            pack_list.write_text("".join(lines))
            run(self.tool("packmaker"), pack_list, source, pack_folder / source.name)
            if source.name not in NOT_IN_INDEX:
                index += [source.name, source.name]
        write(pack_folder / "Index", "\r\n".join(index) + "\r\n")


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        DemoBuilder(Path(argv[1]), Path(argv[2]), Path(argv[3])).build()
    except (DemoError, OSError) as error:
        print("make_demo_data:", error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
