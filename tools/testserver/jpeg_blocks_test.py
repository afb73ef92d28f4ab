#!/usr/bin/env python3
"""jpeg_blocks' decoding by the build's program (tools/jpegblocks) against its own Python decoder, on the JPEGs of
fixtures/ (a login screenshot of the tour; small ones in 4:2:0, 4:2:2 and 4:4:4 with restarts and grey with 16-bit
tables, values clamped at both ends): every block's values the same doubles, in the same order, the same block
colours; a file the program refuses (progressive, cut short, no JPEG) read by the Python with its own error; a program
missing or writing nonsense leaving the Python to read. The comparisons need the program, named in VESK_JPEG_BLOCKS
(CTest's jpeg_blocks_table names the build's); without it they are skipped and the Python alone is tried. Exits 1 when
a case goes the wrong way."""
import glob
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jpeg_blocks  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
PROGRAM = os.environ.get(jpeg_blocks.PROGRAM_VARIABLE)
BASELINE = [path for path in sorted(glob.glob(os.path.join(FIXTURES, "blocks_*.jpg"))) if "progressive" not in path]


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def python_decode(data):
    return jpeg_blocks._decode(data, lambda bx, by: True, True)


def python_error(data):
    with mock.patch.dict(os.environ, {jpeg_blocks.PROGRAM_VARIABLE: ""}):
        try:
            jpeg_blocks.read(data)
        except (ValueError, KeyError, IndexError) as error:
            return "%s: %s" % (type(error).__name__, error)
    return None


def exact(whole):
    """A decode's every value in order, bit for bit: floats compared by their bytes."""
    width, height, colours, luma, planes, h_max, v_max = whole
    return (width, height, h_max, v_max, list(colours.items()),
            [(block, values.tobytes()) for block, values in luma.items()],
            None if planes is None else [(shape, [(block, values.tobytes()) for block, values in blocks.items()])
                                         for shape, blocks in planes])


class PythonAloneTest(unittest.TestCase):
    def setUp(self):
        jpeg_blocks._WHOLE.clear()

    def test_without_a_program_the_python_reads(self):
        data = fixture("blocks_420.jpg")
        for program in ("", os.path.join(FIXTURES, "no such program")):
            with self.subTest(program=program), mock.patch.dict(os.environ, {jpeg_blocks.PROGRAM_VARIABLE: program}):
                jpeg_blocks._WHOLE.clear()
                picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
                self.assertEqual((picture.width, picture.height), (37, 29))
                self.assertEqual(picture.colour(3, 4), python_picture_colour(data, 3, 4))

    def test_a_program_writing_nonsense_is_not_believed(self):
        data = fixture("blocks_444_restart.jpg")
        with tempfile.TemporaryDirectory() as folder:
            fake = os.path.join(folder, "jpegblocks")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\ncat >/dev/null\nprintf 'VJB1\\001\\000'\n")
            os.chmod(fake, 0o755)
            with mock.patch.dict(os.environ, {jpeg_blocks.PROGRAM_VARIABLE: fake}):
                self.assertIsNone(jpeg_blocks._decode_by_program(data))
                picture = jpeg_blocks.read(data, lambda bx, by: True, colour=True)
        self.assertEqual(picture.colour(9, 9), python_picture_colour(data, 9, 9))


def python_picture_colour(data, x, y):
    with mock.patch.dict(os.environ, {jpeg_blocks.PROGRAM_VARIABLE: ""}):
        jpeg_blocks._WHOLE.clear()
        return jpeg_blocks.read(data, lambda bx, by: True, colour=True).colour(x, y)


@unittest.skipUnless(PROGRAM, "no program named in %s" % jpeg_blocks.PROGRAM_VARIABLE)
class ProgramTest(unittest.TestCase):
    def setUp(self):
        jpeg_blocks._WHOLE.clear()

    def test_the_program_decodes_as_the_python(self):
        self.assertGreaterEqual(len(BASELINE), 5)
        for path in BASELINE:
            with self.subTest(os.path.basename(path)):
                with open(path, "rb") as f:
                    data = f.read()
                whole = jpeg_blocks._decode_by_program(data)
                self.assertIsNotNone(whole)
                self.assertEqual(exact(whole), exact(python_decode(data)))

    def test_read_takes_the_program(self):
        data = fixture("blocks_422_restart.jpg")
        expected = python_picture_colour(data, 20, 10)
        jpeg_blocks._WHOLE.clear()
        with mock.patch.object(jpeg_blocks, "_decode", side_effect=AssertionError("decoded in Python")):
            self.assertEqual(jpeg_blocks.read(data, lambda bx, by: True, colour=True).colour(20, 10), expected)

    def test_a_file_the_program_refuses_is_the_pythons_to_judge(self):
        shot = fixture("blocks_420.jpg")
        scan = shot.index(b"\xff\xda")
        cases = {
            "progressive": fixture("blocks_progressive.jpg"),
            "cut inside the scan": shot[:scan + 300],
            "cut before the scan": shot[:scan],
            "no JPEG": b"GIF89a" + shot[6:],
            # A code past the 16 bits any code has: the scan's bytes all ones.
            "no Huffman code": shot[:scan + 14] + b"\xff\x00" * 40 + b"\xff\xd9",
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.assertIsNone(jpeg_blocks._decode_by_program(data))
                expected = python_error(data)
                self.assertIsNotNone(expected)
                jpeg_blocks._WHOLE.clear()
                with self.assertRaises((ValueError, KeyError, IndexError)) as raised:
                    jpeg_blocks.read(data)
                self.assertEqual("%s: %s" % (type(raised.exception).__name__, raised.exception), expected)


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
