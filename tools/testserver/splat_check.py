"""The ground's layers: where the map's files put each layer of the ground (its tile maps, tile.raw of each terrain,
and its texture set), the ground drawn shows that layer's texture. What each shot should show is read from the demo's
stage (the loose files its packs were made from, VESK_DEMO_STAGE), never from the drawing; the scene record says only
where on the map the ground shows at the middle of each 8 x 8 block (its "places" line). A block is judged where the
terrain's passes drew it whole outside every box the world's colour sets aside (colour_check.ground_blocks), the
ground under it is near enough for its texture to show (the block covers at most FOOTPRINT units of ground), and every
tile within BORDER of its ground is of one layer, away from the water (the layers blend a tile or so across their
borders; the water fades over the shallows). A layer the map puts under LEAST_BLOCKS such blocks is in view; judged
where the terrain drew that many of them: most of its blocks' colours, their brightness set aside (the light and the
shadows change it, not the colour's shares), lie nearer its own texture's mean colour than any other's of the set. A
terrain drawing one layer for all shows that layer's colour where the map puts another."""
import math
import os
import struct

import colour_check
import jpeg_blocks
import minimap_check
import tally

STAGE_VARIABLE = "VESK_DEMO_STAGE"

# A block is judged where its ground lies near enough to show its texture: the places of the blocks beside it and
# under it lie FOOTPRINT units away at most.
FOOTPRINT = 120.0
# The ground within BORDER units of a judged block's place (and its footprint) is of one layer: the client blends a
# layer's alpha over the tiles round it and filters it, a tile and a half at most.
BORDER = 160.0
# A layer with fewer judged blocks than this is not in view.
LEAST_BLOCKS = 12
# The share of a layer's blocks whose colour must lie nearer its own texture's than any other's of the set: over clean
# tours and visits 99% and more do (the earth's pebbles are grey), with one layer drawn for all none.
AGREE = 0.5


class MapData:
    """The map's files on the stage: its base position, its terrains' size, the tile size, the texture set's mean
    colours ({entry: (r, g, b)}) and each terrain's tile map, read on demand."""

    def __init__(self, folder, pack, setting):
        self.folder, self.pack = folder, pack
        self.cell = float(setting.get("cellscale", ["200"])[0])
        self.base = tuple(float(v) for v in setting.get("baseposition", ["0", "0"])[:2])
        self.size = tuple(int(v) for v in setting.get("mapsize", ["1", "1"])[:2])
        self._tiles = {}
        self.colours = {}
        self.cells = None
        names = setting.get("textureset")
        if names:
            self.colours = texture_colours(pack, names[0])

    def terrain_file(self, tx, ty, name, parse):
        """parse(bytes) of a file of the terrain's folder, None where there is none or parse gives none."""
        key = (name, tx, ty)
        if key not in self._tiles:
            data = read_bytes(os.path.join(self.folder, "%06d" % (tx * 1000 + ty), name))
            self._tiles[key] = parse(data) if data is not None else None
        return self._tiles[key]

    def tile_map(self, tx, ty):
        """(side, bytes) of the terrain's tile map (a border of one round it), None where there is none."""
        def parse(data):
            side = math.isqrt(len(data))
            return (side, data) if side * side == len(data) and side > 2 else None
        return self.terrain_file(tx, ty, "tile.raw", parse)

    def terrain_size(self):
        """World units a terrain each way: its height cells (height.raw, a border of one before and two after) by
        the cell's size."""
        if self.cells is None:
            self.cells = 128
            for entry in sorted(os.listdir(self.folder)):
                path = os.path.join(self.folder, entry, "height.raw")
                if os.path.isfile(path):
                    side = math.isqrt(os.path.getsize(path) // 2)
                    self.cells = side - 3
                    break
        return self.cells * self.cell

    def layer_at(self, x, y):
        """The layer the tile map puts at map position (x, y) (pixels: y grows to the south), None off the map."""
        size = self.terrain_size()
        px, py = x - self.base[0], y - self.base[1]
        if px < 0 or py < 0:
            return None
        tx, ty = int(px // size), int(py // size)
        if tx >= self.size[0] or ty >= self.size[1]:
            return None
        tiles = self.tile_map(tx, ty)
        if tiles is None:
            return None
        side, data = tiles
        tile = size / (side - 2)
        ix, iy = int((px - tx * size) // tile), int((py - ty * size) // tile)
        return data[(iy + 1) * side + ix + 1]

    def water_map(self, tx, ty):
        """(side, bytes) of the terrain's water cells (255 where none, else the water's number), None where it has
        no water."""
        def parse(data):
            if len(data) < 7:
                return None
            width, height = struct.unpack("<HH", data[2:6])
            return (width, data[7:7 + width * height]) if data[6] and width == height and \
                len(data) >= 7 + width * height else None
        return self.terrain_file(tx, ty, "water.wtr", parse)

    def wet_round(self, x, y, reach):
        """Whether a cell of water lies within reach of (x, y): the water, a pass of its own, fades out over the
        shallows, where the ground under it shows through."""
        size = self.terrain_size()
        count = int(math.ceil(reach / self.cell)) + 1
        for j in range(-count, count + 1):
            for i in range(-count, count + 1):
                px, py = x - self.base[0] + i * self.cell, y - self.base[1] + j * self.cell
                if px < 0 or py < 0:
                    continue
                tx, ty = int(px // size), int(py // size)
                water = self.water_map(tx, ty) if tx < self.size[0] and ty < self.size[1] else None
                if water is None:
                    continue
                side, cells = water
                cx, cy = int((px - tx * size) // self.cell), int((py - ty * size) // self.cell)
                if 0 <= cx < side and 0 <= cy < side and cells[cy * side + cx] != 255:
                    return True
        return False

    def tile_size(self):
        tiles = self.tile_map(0, 0)
        return self.terrain_size() / ((tiles[0] - 2) if tiles else 256)

    def layer_round(self, x, y, reach):
        """The one layer of every tile within reach of (x, y), None where they differ or some lie off the map."""
        step = self.tile_size()
        found = set()
        count = int(math.ceil(reach / step))
        for j in range(-count, count + 1):
            for i in range(-count, count + 1):
                if (i * step) ** 2 + (j * step) ** 2 > (reach + step) ** 2:
                    continue
                found.add(self.layer_at(x + i * step, y + j * step))
                if len(found) > 1:
                    return None
        layer = found.pop() if found else None
        return layer


def read_words(path):
    """{key in lower case: [words]} of a "Key value..." text file, {} where it cannot be read."""
    found = {}
    try:
        with open(path, encoding="latin-1") as f:
            for line in f:
                words = line.replace('"', " ").split()
                if words:
                    found[words[0].lower()] = words[1:]
    except OSError:
        pass
    return found


def read_bytes(path):
    """The file's bytes, None where it cannot be read."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def texture_colours(pack, name):
    """{entry: mean (r, g, b)} of the texture set's pictures (a pack's folder on the stage); an entry whose picture
    cannot be read is left out."""
    path = minimap_check.find_file(pack, name.replace("\\", "/"))
    words = read_words(path) if path else {}
    found = {}
    for key, values in words.items():
        if key.startswith("texture") and key[7:].isdigit() and values:
            picture = minimap_check.find_file(pack, values[0].replace("\\", "/"))
            colour = picture_mean(picture) if picture else None
            if colour is not None:
                found[int(key[7:])] = colour
    return found


def picture_mean(path):
    """The mean (r, g, b) of an uncompressed TGA (24 or 32 bits a pixel), None for another picture."""
    data = read_bytes(path)
    if data is None or len(data) < 18:
        return None
    id_length, kind, width, height, bits = data[0], data[2], *struct.unpack("<HH", data[12:16]), data[16]
    step = bits // 8
    at = 18 + id_length + (struct.unpack("<H", data[5:7])[0] * (data[7] // 8) if data[1] else 0)
    if kind != 2 or step not in (3, 4) or len(data) < at + width * height * step or not width * height:
        return None
    pixels = data[at:at + width * height * step]
    count = width * height
    return tuple(sum(pixels[c::step]) / count for c in (2, 1, 0))


_maps = {}


def stage_map(stage=None):
    """The map on the stage (the first folder of a pack holding a map's Setting.txt), None without one."""
    stage = stage or os.environ.get(STAGE_VARIABLE)
    if not stage:
        return None
    if stage not in _maps:
        found = None
        for pack in minimap_check.stage_packs(stage):
            for entry in sorted(os.listdir(os.path.join(stage, pack))):
                setting = read_words(os.path.join(stage, pack, entry, "Setting.txt"))
                if setting.get("scripttype") == ["MapSetting"]:
                    found = MapData(os.path.join(stage, pack, entry), os.path.join(stage, pack), setting)
                    break
            if found:
                break
        _maps[stage] = found
    return _maps[stage]


def chroma(colour):
    """The colour with its brightness set aside: each channel's share of their sum."""
    total = sum(colour) or 1.0
    return tuple(c / total for c in colour)


def block_layer(places, x, y, data):
    """The one layer the map puts all round the ground of the block whose middle pixel is (x, y), near enough to show
    its texture and away from the water; None where there is none such."""
    here = places.get((x, y))
    around = [places.get((x + dx, y + dy)) for dx, dy in ((8, 0), (-8, 0), (0, 8), (0, -8))]
    if here is None or any(place is None for place in around):
        return None
    footprint = max(math.hypot(place[0] - here[0], place[1] - here[1]) for place in around)
    if footprint > FOOTPRINT:
        return None
    reach = BORDER + footprint / 2
    layer = data.layer_round(here[0], -here[1], reach)
    return layer if layer is not None and not data.wet_round(here[0], -here[1], reach) else None


def layer_places(scene, data):
    """{layer: [(block x, block y)]} of the blocks whose ground the map puts one layer all round, drawn or not."""
    places = scene.places or {}
    found = {}
    for x, y in places:
        if x % 8 == 4 and y % 8 == 4:
            layer = block_layer(places, x, y, data)
            if layer is not None:
                found.setdefault(layer, []).append((x // 8, y // 8))
    return found


def layer_blocks(picture, passes, scene, data):
    """{layer: [(block x, block y)]} of the blocks judged (see the module's words)."""
    places = getattr(scene, "places", None) or {}
    found = {}
    for bx, by in colour_check.ground_blocks(picture, passes, scene):
        layer = block_layer(places, bx * 8 + 4, by * 8 + 4, data)
        if layer is not None:
            found.setdefault(layer, []).append((bx, by))
    return found


def problems(picture, passes, scene, stage=None):
    """The layers in view whose colour is not their texture's; counted (tally.py) where the map puts a layer in view,
    judged where the terrain drew enough of it."""
    if passes is None or scene is None or getattr(scene, "fog", None) is None:
        return []  # not a frame of the world, or named by the checks of the records (records_check.py)
    stage = stage or os.environ.get(STAGE_VARIABLE)
    if not stage or not os.path.isdir(stage):
        return []  # a stage named but missing is told once a run (minimap_check.stage_problems)
    data = stage_map(stage)
    if data is None or len(data.colours) < 2:
        return ["the demo's stage %s holds no map with two ground textures or more: the ground's layers cannot be "
                "judged" % stage]
    if getattr(scene, "places", None) is None:
        return []  # named by the checks of the records (records_check.py)
    if any(len(found) >= LEAST_BLOCKS for found in layer_places(scene, data).values()):
        tally.in_view("splat")
    blocks = {layer: found for layer, found in layer_blocks(picture, passes, scene, data).items()
              if len(found) >= LEAST_BLOCKS and layer in data.colours}
    if not blocks:
        return []
    tally.judged("splat")
    wanted = {layer: chroma(colour) for layer, colour in data.colours.items()}
    found = []
    for layer, judged in sorted(blocks.items()):
        votes = {}
        for bx, by in judged:
            colour = chroma(picture.block_colour(bx * 8, by * 8))
            nearest = min(wanted, key=lambda other: distance(colour, wanted[other]))
            votes[nearest] = votes.get(nearest, 0) + 1
        if votes.get(layer, 0) >= AGREE * len(judged):
            continue
        most = max(votes, key=votes.get)
        found.append("the ground's layer %d shows its texture's colour on %d of the %d blocks where the map's tiles "
                     "put it, layer %d's on %d (their colours' shares %s, %s): the terrain does not draw its layers "
                     "where the map puts them" % (layer, votes.get(layer, 0), len(judged), most, votes[most],
                                                  shares(wanted[layer]), shares(wanted[most])))
    return found


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def shares(colour):
    return "/".join("%.3f" % c for c in colour)


def shot_problems(data, passes, scene, stage=None):
    """problems() of a shot's JPEG bytes."""
    try:
        picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
    except (ValueError, KeyError, IndexError) as error:
        return ["the screenshot cannot be read: %s" % error]
    return problems(picture, passes, scene, stage)
