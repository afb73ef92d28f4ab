"""A baseline JPEG read without an imaging library, coarsely: the mean colour of every 8x8 block of the picture (from
the blocks' DC coefficients), and the brightness and colour of each pixel of the blocks asked for. Enough to tell what
covers which part of a screenshot; progressive and arithmetic-coded files are refused with a ValueError. Beside it:
a shot read where some boxes are (read_round(), load_area()), a whole JPEG's size (size()), a colour's luma and hue.
A whole picture is decoded by the build's program tools/jpegblocks where the callers name it (PROGRAM_VARIABLE), the
same values block for block; without it, or for a file it refuses, by the Python below."""
import array
import collections
import colorsys
import math
import os
import struct
import subprocess
import tempfile

# Zigzag position -> row-major position in an 8x8 block.
ZIGZAG = (0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
          60, 61, 54, 47, 55, 62, 63)
COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) for u in range(8)]
           for x in range(8)]


class Picture:
    def __init__(self, width, height, colours, luma, chroma=None):
        self.width, self.height = width, height
        self._colours = colours  # (block x, block y) -> (r, g, b)
        self._luma = luma  # (block x, block y) -> 64 brightness values, row by row
        # The blue and red differences of the detailed blocks: ((h, v) of the plane as a share of the luma's,
        # {(block x, block y) -> 64 values}) each.
        self._chroma = chroma or []

    def colour(self, x, y):
        """The pixel's (r, g, b), if its block was asked for in detail, else None."""
        bright = self.brightness(x, y)
        if bright is None:
            return None
        if not self._chroma:
            return (bright, bright, bright)
        difference = []
        for (h, v), blocks in self._chroma:
            cx, cy = int(x * h), int(y * v)
            values = blocks.get((cx // 8, cy // 8))
            if values is None:
                return None
            difference.append(values[(cy % 8) * 8 + cx % 8] - 128)
        cb, cr = difference
        return tuple(max(0.0, min(255.0, c)) for c in (bright + 1.402 * cr, bright - 0.344136 * cb - 0.714136 * cr,
                                                       bright + 1.772 * cb))

    def detailed(self):
        """The blocks whose pixels were asked for, as (block x, block y)."""
        return self._luma.keys()

    def block_colour(self, x, y):
        """Mean (r, g, b) of the 8x8 block holding pixel (x, y)."""
        return self._colours[(x // 8, y // 8)]

    def brightness(self, x, y):
        """The pixel's luma, if its block was asked for in detail, else None."""
        values = self._luma.get((x // 8, y // 8))
        return None if values is None else values[(y % 8) * 8 + x % 8]


def _segments(data):
    """Markers and their payloads up to the first scan, then the scan's entropy-coded bytes split at restarts."""
    if data[:2] != b"\xff\xd8":
        raise ValueError("not a JPEG")
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ValueError("a broken marker at %d" % at)
        marker = data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "big")
        payload = data[at + 4:at + 2 + length]
        at += 2 + length
        yield marker, payload
        if marker == 0xDA:
            break
    # The entropy-coded data: 0xFF 0x00 stands for 0xFF; restart markers split it; any other marker ends it.
    parts, current = [], bytearray()
    while at < len(data):
        byte = data[at]
        if byte != 0xFF:
            current.append(byte)
            at += 1
            continue
        following = data[at + 1] if at + 1 < len(data) else 0xD9
        if following == 0x00:
            current.append(0xFF)
        elif 0xD0 <= following <= 0xD7:
            parts.append(bytes(current))
            current = bytearray()
        elif following != 0xFF:
            break
        at += 2 if following != 0xFF else 1
    parts.append(bytes(current))
    yield "scan", parts


def _huffman(payload, tables):
    at = 0
    while at < len(payload):
        kind, number = payload[at] >> 4, payload[at] & 15
        counts = payload[at + 1:at + 17]
        at += 17
        codes, code = {}, 0
        for length in range(1, 17):
            for _ in range(counts[length - 1]):
                codes[format(code, "0%db" % length)] = payload[at]
                at += 1
                code += 1
            code <<= 1
        tables[(kind, number)] = codes


class _Bits:
    def __init__(self, data):
        self.bits = "".join(format(b, "08b") for b in data)
        self.at = 0

    def symbol(self, codes):
        for length in range(1, 17):
            found = codes.get(self.bits[self.at:self.at + length])
            if found is not None:
                self.at += length
                return found
        raise ValueError("no Huffman code at bit %d" % self.at)

    def value(self, size):
        if size == 0:
            return 0
        text = self.bits[self.at:self.at + size]
        if len(text) < size:
            raise ValueError("the scan ends inside a value")
        self.at += size
        v = int(text, 2)
        return v if v >= 1 << (size - 1) else v - (1 << size) + 1


def _inverse_dct(coefficients):
    """The 64 pixel values of a block of dequantised coefficients in row-major order."""
    # Most coefficients of a block are zero: only the others are summed.
    rows = []
    for v in range(8):
        terms = [(u, coefficients[v * 8 + u]) for u in range(8) if coefficients[v * 8 + u]]
        if terms:
            rows.append((v, [sum(COSINES[x][u] * c for u, c in terms) for x in range(8)]))
    return [max(0.0, min(255.0, sum(COSINES[y][v] * row[x] for v, row in rows) / 4 + 128))
            for y in range(8) for x in range(8)]


# The last pictures read whole, by their bytes: the checks read every shot several times each (a check a shot), and
# decoding in Python costs more than all the judging. A picture asked for in part is cut from the whole one, block for
# block the same values.
_WHOLE = collections.OrderedDict()
_WHOLE_KEPT = 48


def read(data, detail=lambda bx, by: False, colour=False):
    """The Picture of JPEG bytes; detail(block x, block y) chooses the luma blocks whose pixels are kept, and with
    colour their colour too."""
    data = bytes(data)
    whole = _WHOLE.get(data)
    if whole is None:
        whole = _decode_by_program(data) or _decode(data, lambda bx, by: True, True)
        _WHOLE[data] = whole
        while len(_WHOLE) > _WHOLE_KEPT:
            _WHOLE.popitem(last=False)
    else:
        _WHOLE.move_to_end(data)
    width, height, colours, luma, planes, h_max, v_max = whole
    kept = {block: values for block, values in luma.items() if detail(*block)}
    if planes is None:
        return Picture(width, height, colours, kept, None)
    cut = []
    for (h, v), blocks in planes:
        # A colour plane's block is kept where any luma block it covers is asked for.
        wide, high = round(h_max * h), round(v_max * v)
        cut.append(((h, v), {(bx, by): values for (bx, by), values in blocks.items() if colour and any(
            detail(bx * h_max // wide + i, by * v_max // high + j)
            for i in range(h_max // wide) for j in range(v_max // high))}))
    return Picture(width, height, colours, kept, cut)


# The build's program that decodes as _decode does, in C++ (tools/jpegblocks): the callers that run the checks on a
# build name it here. Its sums are Python's sum() before that compensated its rounding (3.12): under such a Python
# its values would part from _decode's, and _decode reads.
PROGRAM_VARIABLE = "VESK_JPEG_BLOCKS"
_PLAIN_SUMS = sum([1.0, 1e100, 1.0, -1e100]) == 0.0


def _decode_by_program(data):
    """What _decode gives for the whole picture, from the program; None where there is none, where it refuses the
    file, or where its cosines are not these: _decode reads the file then, and its verdict stands."""
    program = os.environ.get(PROGRAM_VARIABLE)
    if not program or not _PLAIN_SUMS or not os.access(program, os.X_OK):
        return None
    # Its output (some megabytes) through a file: read in one go, cheaper than through a pipe.
    with tempfile.TemporaryFile() as out:
        try:
            result = subprocess.run([program], input=data, stdout=out, stderr=subprocess.DEVNULL)
        except OSError:
            return None
        if result.returncode != 0:
            return None
        out.seek(0)
        try:
            return _read_blocks(out)
        except (struct.error, ValueError, EOFError):
            return None


def _read_blocks(out):
    """_decode's result from the program's output file (tools/jpegblocks/JpegBlocks.h tells its form), or None."""
    head = out.read(16)
    if head[:4] != b"VJB1":
        return None
    width, height, components = struct.unpack_from("=3I", head, 4)
    sampling = [struct.unpack("=2I", out.read(8)) for _ in range(components)]
    cosines = array.array("d")
    cosines.fromfile(out, 64)
    (planes,) = struct.unpack("=I", out.read(4))
    if cosines.tolist() != [c for row in COSINES for c in row] or planes != (3 if components >= 3 else 1) or \
            not all(h and v for h, v in sampling):
        return None
    h_max, v_max = max(h for h, _ in sampling), max(v for _, v in sampling)
    mcus_x, mcus_y = -(-width // (8 * h_max)), -(-height // (8 * v_max))
    means, blocks = [], []
    for h, v in sampling[:planes]:
        (count,) = struct.unpack("=I", out.read(4))
        # The blocks in the order _decode reads them.
        keys = [(mx * h + bx, my * v + by) for my in range(mcus_y) for mx in range(mcus_x) for by in range(v)
                for bx in range(h)]
        if count != len(keys):
            return None
        values = array.array("d")
        values.fromfile(out, count)
        means.append(dict(zip(keys, values)))
        values = array.array("d")
        values.fromfile(out, 64 * count)
        blocks.append({key: values[64 * i:64 * i + 64] for i, key in enumerate(keys)})
    if out.read(1):
        return None
    return _whole(width, height, sampling, means, blocks[0], blocks)


def _decode(data, detail, colour):
    """What read() gives, as (width, height, block colours, luma blocks, colour planes or None, h_max, v_max)."""
    quant, tables, frame, restart, scan_tables = {}, {}, None, 0, None
    for marker, payload in _segments(data):
        if marker == "scan":
            parts = payload
        elif marker == 0xDB:
            at = 0
            while at < len(payload):
                wide, number = payload[at] >> 4, payload[at] & 15
                size = 128 if wide else 64
                raw = payload[at + 1:at + 1 + size]
                quant[number] = [int.from_bytes(raw[i:i + 2], "big") for i in range(0, 128, 2)] if wide else list(raw)
                at += 1 + size
        elif marker == 0xC4:
            _huffman(payload, tables)
        elif marker in (0xC0, 0xC1):
            height, width = int.from_bytes(payload[1:3], "big"), int.from_bytes(payload[3:5], "big")
            components = [(payload[6 + 3 * i], payload[7 + 3 * i] >> 4, payload[7 + 3 * i] & 15, payload[8 + 3 * i])
                          for i in range(payload[5])]
            frame = (width, height, components)
        elif 0xC2 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            raise ValueError("only baseline JPEG is read")
        elif marker == 0xDD:
            restart = int.from_bytes(payload[0:2], "big")
        elif marker == 0xDA:
            scan_tables = {payload[1 + 2 * i]: payload[2 + 2 * i] for i in range(payload[0])}
    if frame is None:
        raise ValueError("no baseline frame header")
    if scan_tables is None:
        raise ValueError("no scan")
    width, height, components = frame
    if set(scan_tables) != {c[0] for c in components}:
        raise ValueError("only one scan of every component is read")
    h_max, v_max = max(c[1] for c in components), max(c[2] for c in components)
    mcus_x, mcus_y = -(-width // (8 * h_max)), -(-height // (8 * v_max))
    means = [dict() for _ in components]
    luma = {}
    detailed = [dict() for _ in components]
    predictors = [0] * len(components)
    part = 0
    bits = _Bits(parts[0])
    for mcu in range(mcus_x * mcus_y):
        if restart and mcu and mcu % restart == 0:
            part += 1
            bits = _Bits(parts[part] if part < len(parts) else b"")
            predictors = [0] * len(components)
        mx, my = mcu % mcus_x, mcu // mcus_x
        for index, (ident, h, v, q) in enumerate(components):
            dc_codes, ac_codes = tables[(0, scan_tables[ident] >> 4)], tables[(1, scan_tables[ident] & 15)]
            table = quant[q]
            for by in range(v):
                for bx in range(h):
                    predictors[index] += bits.value(bits.symbol(dc_codes))
                    block = (mx * h + bx, my * v + by)
                    # A colour plane's block is kept where any luma block it covers is asked for.
                    keep = detail(*block) if index == 0 else colour and any(
                        detail(block[0] * h_max // h + i, block[1] * v_max // v + j)
                        for i in range(h_max // h) for j in range(v_max // v))
                    coefficients = [0.0] * 64 if keep else None
                    k = 1
                    while k < 64:
                        run_size = bits.symbol(ac_codes)
                        run, size = run_size >> 4, run_size & 15
                        if size == 0:
                            if run != 15:
                                break
                            k += 16
                            continue
                        k += run
                        value = bits.value(size)
                        if keep and k < 64:
                            coefficients[ZIGZAG[k]] = value * table[k]
                        k += 1
                    means[index][block] = predictors[index] * table[0] / 8 + 128
                    if keep:
                        coefficients[0] = predictors[index] * table[0]
                        (luma if index == 0 else detailed[index])[block] = _inverse_dct(coefficients)
    luma = {block: array.array("d", values) for block, values in luma.items()}
    detailed = [{block: array.array("d", values) for block, values in blocks.items()} for blocks in detailed]
    return _whole(width, height, [(c[1], c[2]) for c in components], means, luma, detailed)


def _whole(width, height, sampling, means, luma, detailed):
    """_decode's result from each component's (h, v) sampling, its blocks' means and its blocks' values, by block
    (means and values of the first three components at least, or of the luma alone where there are fewer)."""
    h_max, v_max = max(h for h, _ in sampling), max(v for _, v in sampling)
    if len(sampling) < 3:
        colours = {block: (y, y, y) for block, y in means[0].items()}
    else:
        (h_blue, v_blue), (h_red, v_red) = sampling[1:3]
        blue, red = means[1], means[2]
        colours = {}
        for (bx, by), y in means[0].items():
            cb = blue.get((bx * h_blue // h_max, by * v_blue // v_max), 128) - 128
            cr = red.get((bx * h_red // h_max, by * v_red // v_max), 128) - 128
            colours[(bx, by)] = (max(0.0, min(255.0, y + 1.402 * cr)),
                                 max(0.0, min(255.0, y - 0.344136 * cb - 0.714136 * cr)),
                                 max(0.0, min(255.0, y + 1.772 * cb)))
    planes = [((sampling[i][0] / h_max, sampling[i][1] / v_max), detailed[i]) for i in (1, 2)] \
        if len(sampling) >= 3 else None
    return width, height, colours, luma, planes, h_max, v_max


def luma(colour):
    return sum(colour) / 3


def weighted_luma(colour):
    return 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2]


def load_area(shot, area, colour=False):
    """The screenshot read in detail within area (left, top, right, bottom), or an error text."""
    left, top, right, bottom = area
    with open(shot, "rb") as f:
        data = f.read()
    try:
        return read(data, lambda bx, by: left <= bx * 8 + 7 and bx * 8 < right and top <= by * 8 + 7
                                and by * 8 < bottom, colour)
    except (ValueError, KeyError, IndexError) as error:
        return "the screenshot cannot be read: %s" % error


def size(data):
    """(width, height) of the first frame header of a whole JPEG, or None."""
    if data[:2] != b"\xff\xd8" or data[-2:] != b"\xff\xd9":
        return None
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2) and at + 9 <= len(data):
            return int.from_bytes(data[at + 7:at + 9], "big"), int.from_bytes(data[at + 5:at + 7], "big")
        at += 2 + length
    return None


def hue(colour):
    """The colour's hue in degrees and its chroma (max less min channel)."""
    r, g, b = colour
    h, _, _ = colorsys.rgb_to_hsv(r / 255.0, g / 255.0, b / 255.0)
    return h * 360.0, max(colour) - min(colour)


def read_round(shot, boxes, colour=False):
    """The shot's picture, the pixels of the blocks the boxes (left, top, right, bottom) touch read in detail."""
    with open(shot, "rb") as f:
        return read(f.read(), lambda bx, by: any(
            left <= bx * 8 + 7 and bx * 8 < right and top <= by * 8 + 7 and by * 8 < bottom
            for left, top, right, bottom in boxes), colour=colour)
