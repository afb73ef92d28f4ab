"""The client's model files (".gr2", the container of platform/granny/FORMAT.md) read for the picture checks: the
skeletons, the meshes with their vertices, bone weights, triangles and materials, the materials' textures and the
animations, and a skeleton posed by its animations as the runtime samples them. What a figure should look like is
read here from the data, never from what the client drew. read() raises a ValueError that names what is broken."""
import math
import struct

# Record sizes of the container.
REFERENCE, TEXTURE, MATERIAL, SLOT, SKELETON, BONE, MESH, BINDING, GROUP, MODEL, ANIMATION, TRACK = (
    12, 12, 48, 8, 24, 44, 76, 36, 12, 28, 32, 36)
SECTIONS = 7
DIFFUSE = 2


class Model:
    """A file's tables: textures [name], materials [(name, diffuse texture name or None)], skeletons [[Bone]],
    meshes [Mesh], models [(name, skeleton index, [mesh index])], animations [Animation]."""

    def __init__(self):
        self.textures, self.materials, self.skeletons = [], [], []
        self.meshes, self.models, self.animations = [], [], []


class Bone:
    def __init__(self, name, parent, position, orientation):
        self.name, self.parent, self.position, self.orientation = name, parent, position, orientation


class Mesh:
    """positions [(x, y, z)], weights [[(binding, weight)]], triangles [(a, b, c, material index or None)], bindings
    [bone name]."""

    def __init__(self, name, positions, weights, triangles, bindings):
        self.name, self.positions, self.weights = name, positions, weights
        self.triangles, self.bindings = triangles, bindings


class Animation:
    """name, duration, accumulates (its root's travel moves the model) and tracks {bone name, lower case:
    ([(time, (x, y, z))], [(time, (x, y, z, w))])}."""

    def __init__(self, name, duration, accumulates, tracks):
        self.name, self.duration, self.accumulates, self.tracks = name, duration, accumulates, tracks


class _Reader:
    def __init__(self, data, path):
        self.data, self.path = data, path
        if len(data) < 12 + 8 * SECTIONS or data[:4] != b"VKGR":
            raise ValueError("%s: not a model file" % path)
        version, count = struct.unpack_from("<II", data, 4)
        if version != 1 or count != SECTIONS:
            raise ValueError("%s: version %d with %d sections, not 1 with %d" % (path, version, count, SECTIONS))
        self.sections = [struct.unpack_from("<II", data, 12 + 8 * i) for i in range(SECTIONS)]
        for offset, size in self.sections:
            if offset + size > len(data):
                raise ValueError("%s: a section past the file's end" % path)

    def array(self, reference, size):
        """[(byte offset in the file)] of the records a reference names."""
        section, offset, count = reference
        if count == 0:
            return []
        if section >= SECTIONS or count >= 2 ** 31:
            raise ValueError("%s: a reference to section %d" % (self.path, section))
        start, length = self.sections[section]
        if offset + count * size > length:
            raise ValueError("%s: an array past its section's end" % self.path)
        return [start + offset + i * size for i in range(count)]

    def reference(self, at):
        return struct.unpack_from("<III", self.data, at)

    def name(self, at):
        places = self.array(self.reference(at), 1)
        if len(places) > 1024:
            raise ValueError("%s: a name longer than 1024 bytes" % self.path)
        return self.data[places[0]:places[-1] + 1].decode("ascii", "replace") if places else ""

    def floats(self, at, count):
        values = struct.unpack_from("<%df" % count, self.data, at)
        if not all(math.isfinite(v) for v in values):
            raise ValueError("%s: a number not finite" % self.path)
        return values


def read(path):
    """The Model in the file at path; an OSError when it cannot be read, a ValueError naming what is broken."""
    with open(path, "rb") as f:
        return parse(f.read(), path)


def parse(data, path="model"):
    """The Model in a file's bytes; a ValueError naming what is broken, and the path."""
    try:
        return _parse(data, path)
    except struct.error as error:
        raise ValueError("%s: a record past the file's end: %s" % (path, error))


def _parse(data, path):
    r = _Reader(data, path)
    info = r.sections[0][0]
    if r.sections[0][1] < 6 * REFERENCE:
        raise ValueError("%s: no file info" % path)
    tables = [r.reference(info + i * REFERENCE) for i in range(6)]
    model = Model()
    model.textures = [r.name(at) for at in r.array(tables[0], TEXTURE)]
    for at in r.array(tables[1], MATERIAL):
        diffuse = None
        for slot in r.array(r.reference(at + 24), SLOT):
            kind, texture = struct.unpack_from("<II", data, slot)
            if kind == DIFFUSE and texture < len(model.textures):
                diffuse = model.textures[texture]
        model.materials.append((r.name(at), diffuse))
    for at in r.array(tables[2], SKELETON):
        bones = []
        for place in r.array(r.reference(at + 12), BONE):
            parent, = struct.unpack_from("<i", data, place + 12)
            if parent >= len(bones) or parent < -1:
                raise ValueError("%s: a bone whose parent is not before it" % path)
            bones.append(Bone(r.name(place), parent, r.floats(place + 16, 3), normalised(r.floats(place + 28, 4))))
        model.skeletons.append(bones)
    for at in r.array(tables[3], MESH):
        model.meshes.append(_mesh(r, at))
    for at in r.array(tables[4], MODEL):
        skeleton, = struct.unpack_from("<I", data, at + 12)
        meshes = [struct.unpack_from("<I", data, p)[0] for p in r.array(r.reference(at + 16), 4)]
        if skeleton >= len(model.skeletons) or any(m >= len(model.meshes) for m in meshes):
            raise ValueError("%s: a model naming a skeleton or mesh the file lacks" % path)
        model.models.append((r.name(at), skeleton, meshes))
    for at in r.array(tables[5], ANIMATION):
        duration, flags = struct.unpack_from("<fI", data, at + 12)
        tracks = {}
        for place in r.array(r.reference(at + 20), TRACK):
            positions = [(v[0], v[1:]) for v in (r.floats(p, 4) for p in r.array(r.reference(place + 12), 16))]
            turns = [(v[0], normalised(v[1:])) for v in (r.floats(p, 5) for p in r.array(r.reference(place + 24), 20))]
            tracks[r.name(place).lower()] = (positions, turns)
        model.animations.append(Animation(r.name(at), duration, bool(flags & 1), tracks))
    return model


def _mesh(r, at):
    data = r.data
    flags, = struct.unpack_from("<I", data, at + 12)
    bindings = [r.name(p) for p in r.array(r.reference(at + 64), BINDING)]
    if not 1 <= len(bindings) <= 256:
        raise ValueError("%s: a mesh with %d bone bindings" % (r.path, len(bindings)))
    deformable = len(bindings) > 1
    size = (52 if deformable else 32) + (8 if flags & 1 else 0)
    positions, weights = [], []
    for p in r.array(r.reference(at + 16), size):
        positions.append(r.floats(p, 3))
        if deformable:
            amounts = r.floats(p + 12, 4)
            indices = struct.unpack_from("<4B", data, p + 28)
            if any(i >= len(bindings) for i in indices):
                raise ValueError("%s: a vertex bound past its mesh's bone bindings" % r.path)
            weights.append([(i, w) for i, w in zip(indices, amounts) if w > 0])
        else:
            weights.append([(0, 1.0)])
    indices = [struct.unpack_from("<H", data, p)[0] for p in r.array(r.reference(at + 28), 2)]
    if any(i >= len(positions) for i in indices):
        raise ValueError("%s: a triangle past its mesh's vertices" % r.path)
    materials = [struct.unpack_from("<I", data, p)[0] for p in r.array(r.reference(at + 52), 4)]
    triangles = []
    for p in r.array(r.reference(at + 40), GROUP):
        binding, first, count = struct.unpack_from("<III", data, p)
        material = materials[binding] if binding < len(materials) else None
        for t in range(first, min(first + count, len(indices) // 3)):
            triangles.append((indices[3 * t], indices[3 * t + 1], indices[3 * t + 2], material))
    return Mesh(r.name(at), positions, weights, triangles, bindings)


def normalised(q):
    length = math.sqrt(sum(v * v for v in q))
    return tuple(v / length for v in q) if length > 0 else (0.0, 0.0, 0.0, 1.0)


# Matrices are 4 x 4 lists of rows; points are rows multiplied on the left, as the runtime does.
def multiply(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def transform(position, orientation):
    """The matrix of a bone's local transform: its turn, then its place."""
    x, y, z, w = orientation
    return [[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0.0],
            [2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0.0],
            [2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0.0],
            [position[0], position[1], position[2], 1.0]]


def inverse_rigid(m):
    """The inverse of a turn and a place (a bone's world matrix at rest)."""
    turn = [[m[j][i] for j in range(3)] for i in range(3)]
    place = [-sum(m[3][k] * turn[k][j] for k in range(3)) for j in range(3)]
    return [turn[0] + [0.0], turn[1] + [0.0], turn[2] + [0.0], place + [1.0]]


def apply(point, m):
    """A point (x, y, z) times the matrix: (x, y, z, w)."""
    x, y, z = point
    return tuple(x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j] for j in range(4))


def _key_at(keys, time, rest, blend):
    if not keys:
        return rest
    if time < keys[0][0]:
        return keys[0][1]
    for (ta, a), (tb, b) in zip(keys, keys[1:]):
        if ta <= time < tb:
            return blend(a, b, (time - ta) / (tb - ta))
    return keys[-1][1]


def slerp(a, b, s):
    cosom = sum(x * y for x, y in zip(a, b))
    if cosom < 0:
        cosom, b = -cosom, tuple(-v for v in b)
    s1, s2 = 1 - s, s
    if 1 - cosom > 1e-5:
        omega = math.acos(min(1.0, cosom))
        s1, s2 = math.sin((1 - s) * omega) / math.sin(omega), math.sin(s * omega) / math.sin(omega)
    return tuple(x * s1 + y * s2 for x, y in zip(a, b))


def lerp(a, b, s):
    return tuple(x + (y - x) * s for x, y in zip(a, b))


def world_pose(bones, controls):
    """[world matrix] of each bone, posed by controls [(Animation, time, weight)] as the runtime samples them: each
    bone's track (matched by name) at the time, blended by weight; a bone without a track rests."""
    world = []
    for index, bone in enumerate(bones):
        position, orientation, total = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 0.0], 0.0
        for animation, time, weight in controls:
            track = animation.tracks.get(bone.name.lower())
            p, q = bone.position, bone.orientation
            if track:
                held = index == 0 and animation.accumulates
                p = _key_at(track[0], 0.0 if held else time, p, lerp)
                q = _key_at(track[1], time, q, slerp)
            if total > 0 and sum(x * y for x, y in zip(q, orientation)) < 0:
                q = tuple(-v for v in q)
            position = [a + b * weight for a, b in zip(position, p)]
            orientation = [a + b * weight for a, b in zip(orientation, q)]
            total += weight
        if total > 0:
            position = [v / total for v in position]
            orientation = normalised(orientation)
        else:
            position, orientation = bone.position, bone.orientation
        local = transform(position, orientation)
        world.append(multiply(local, world[bone.parent]) if bone.parent >= 0 else local)
    return world


def rest_pose(bones):
    return world_pose(bones, [])
