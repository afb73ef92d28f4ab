#!/usr/bin/env python3
"""The records beside a shot, whole and listing what the shot's screen shows, on small shots made here: a whole set for
the login, the select and a game shot passes; each record taken away, emptied, cut to its header or inside a line, or
listing nothing where the screen shows things, and a picture that is no whole JPEG, fail naming the shot's record.
Run by CTest (records_check_table); exits 1 when a case goes the wrong way."""
import os
import shutil
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colour_check  # noqa: E402
import environment  # noqa: E402
import figures_check  # noqa: E402
import pose_check  # noqa: E402
import demo_check  # noqa: E402
import digits_check  # noqa: E402
import records_check  # noqa: E402
import tally  # noqa: E402
import tour_check  # noqa: E402
import windows_check  # noqa: E402
import world_check  # noqa: E402

SIZE = 16


def grey_jpeg(width, height):
    """A baseline greyscale JPEG of one even grey: each block a zero difference of its DC and an end of block, both
    one-bit codes of tables holding one symbol each."""
    def segment(marker, payload):
        return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + payload
    blocks = -(-width // 8) * -(-height // 8)
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\x00")
    return (b"\xff\xd8" + segment(0xDB, bytes([0]) + bytes([1] * 64)) +
            segment(0xC0, bytes([8]) + height.to_bytes(2, "big") + width.to_bytes(2, "big") + bytes([1, 1, 0x11, 0])) +
            segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0])) + segment(0xC4, bytes([0x10, 1] + [0] * 15 + [0])) +
            segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0])) + scan + b"\xff\xd9")


def passes_record(name):
    return (b"VESK passes 1\nsize %d %d\npass 0 %s\npixels\n" % (SIZE, SIZE, name.encode())) + bytes(SIZE * SIZE)


SCENE_MAIN = "character 7 main box 2 2 10 14 depth 0.5 race 0 feet 6 14 head 6 3 body 3 3 9 14"
TEXT_NAME = "text name 7 order 1 pen 1.00 1.00 outline 1 font 12 says 41 glyphs 0:0:2 mask 2 1 11"
TEXT_LABEL = "text text - order 1 pen 1.00 1.00 outline 0 font 12 says 41 glyphs 0:0:2 mask 2 1 11"
SCENE_FOG = "fog linear colour bdd4ed start 7000 end 24000 density 0.00015 far 25600 ground 4 5 24100 12 5 24300"
SCENE_PLACES = "places 4 12 10000 -10000 8700 12 12 10040 -10000 8700"
# The records of a whole shot of each screen, a line each.
WHOLE = {
    "00_login": {
        "passes": "interface",
        "scene": ["VESK scene 1", "size 16 16", "end"],
        "text": ["VESK text 1", "size 16 16", TEXT_LABEL, "end"],
        "layout": ["window 0 0 16 16 picture ui/background.tga", "window 1 1 8 2 picture ui/field.tga",
                   "window 1 4 8 2 picture ui/field.tga", "window 1 8 4 2 picture ui/button_up.tga",
                   "label 1 1 4 2", "end"],
    },
    "01_select": {
        "passes": "characters",
        "scene": ["VESK scene 1", "size 16 16", "character 1 other box 2 2 10 14 depth 0.5", "end"],
        "text": ["VESK text 1", "size 16 16", TEXT_LABEL, "end"],
        "layout": ["window 0 0 16 16 picture ui/background.tga", "window 0 0 8 8 colour 000000aa", "label 1 1 4 2",
                   "end"],
    },
    "02_walk1": {
        "passes": "terrain",
        "scene": ["VESK scene 1", "size 16 16", "sky sky box 0 0 16 4 depth 1", SCENE_MAIN, SCENE_FOG, SCENE_PLACES,
                  "end"],
        "text": ["VESK text 1", "size 16 16", TEXT_NAME, "cover 3 box 0 0 2 2", "end"],
        "layout": ["7 main feet 6 14 head 6 3 name 6 1 chat 0", "8 other feet 12 12 head 12 4 name 12 2 chat 0",
                   "end"],
    },
}


def write_shot(folder, name, records):
    shot = os.path.join(folder, name + ".jpg")
    with open(shot, "wb") as f:
        f.write(grey_jpeg(SIZE, SIZE))
    with open(os.path.join(folder, name + ".passes"), "wb") as f:
        f.write(passes_record(records["passes"]))
    for kind in ("scene", "text", "layout"):
        with open(os.path.join(folder, "%s.%s" % (name, kind)), "w") as f:
            f.write("".join(line + "\n" for line in records[kind]))
    return shot


class ShotRecordsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.shots = {name: write_shot(self.folder.name, name, records) for name, records in WHOLE.items()}

    def tearDown(self):
        self.folder.cleanup()

    def problems(self, name):
        return records_check.problems(self.shots[name], SIZE, SIZE)

    def test_whole_records_pass(self):
        for name in WHOLE:
            with self.subTest(name):
                self.assertEqual(self.problems(name), [])

    def test_a_record_missing_empty_or_cut_short_fails_naming_it(self):
        cuts = {
            "taken away": (None, "is missing"),
            "emptied": (b"", "is empty"),
            "cut to its header": (lambda data: data.split(b"\n")[0] + b"\n", "cut short"),
            "cut to its header and size": (lambda data: b"\n".join(data.split(b"\n")[:2]) + b"\n", "cut short"),
            "cut inside its last line": (lambda data: data[:-3], "cut short"),
            # The passes end on their pixels: one short.
            "cut before its end line": (lambda data: data[:data.rindex(b"end\n")] if data.endswith(b"end\n") else
                                        data[:-1], "cut short"),
        }
        for name in WHOLE:
            for kind in ("passes", "scene", "text", "layout"):
                for how, (cut, says) in cuts.items():
                    with self.subTest(name=name, record=kind, how=how):
                        path = os.path.join(self.folder.name, "%s.%s" % (name, kind))
                        with open(path, "rb") as f:
                            whole = f.read()
                        if cut is None:
                            os.remove(path)
                        else:
                            with open(path, "wb") as f:
                                f.write(cut if isinstance(cut, bytes) else cut(whole))
                        found = self.problems(name)
                        with open(path, "wb") as f:
                            f.write(whole)
                        self.assertTrue(any("its %s record (%s.%s) " % (kind, name, kind) in line and says in line
                                            for line in found), found)

    def test_a_record_listing_nothing_where_the_screen_shows_things_fails(self):
        cases = [
            ("00_login", "layout", lambda lines: [l for l in lines if "field" not in l], "0 fields"),
            ("00_login", "layout", lambda lines: [l for l in lines if "button" not in l], "no button"),
            ("00_login", "layout", lambda lines: lines[-1:], "no background"),
            ("00_login", "text", lambda lines: lines[:2] + lines[-1:], "no text"),
            ("01_select", "scene", lambda lines: lines[:2] + lines[-1:], "no character"),
            ("01_select", "layout", lambda lines: [l for l in lines if not l.startswith("label")], "no label"),
            ("01_select", "text", lambda lines: lines[:2] + lines[-1:], "no text"),
            ("02_walk1", "scene", lambda lines: [l.replace(" main ", " other ") for l in lines], "no main character"),
            ("02_walk1", "scene", lambda lines: lines[:3] + lines[-1:], "no main character"),
            ("02_walk1", "layout", lambda lines: lines[-1:], "no main character"),
            ("02_walk1", "text", lambda lines: [l.replace("name 7", "name 8") for l in lines], "no name of the main"),
            # A frame of the world without the fog the game set for it, or with a fog line cut short.
            ("02_walk1", "scene", lambda lines: [l for l in lines if not l.startswith("fog")], "lists no fog"),
            ("02_walk1", "scene", lambda lines: [l[:-6] if l.startswith("fog") else l for l in lines],
             "broken fog line"),
            # Nor where on the map its ground shows, or that cut inside a place.
            ("02_walk1", "scene", lambda lines: [l for l in lines if not l.startswith("places")], "no places"),
            ("02_walk1", "scene", lambda lines: [l[:-5] if l.startswith("places") else l for l in lines],
             "broken places line"),
            # The damage step's shot taken before a frame drew its digits.
            ("02_walk1", "layout", lambda lines: lines[:-1] + ["damage 8 1234", "end"], "no damage digit over "
             "character 8", "scene"),
        ]
        for name, kind, change, says, *named in cases:
            with self.subTest(name=name, record=kind, says=says):
                write_shot(self.folder.name, name, dict(WHOLE[name], **{kind: change(WHOLE[name][kind])}))
                found = self.problems(name)
                write_shot(self.folder.name, name, WHOLE[name])
                self.assertTrue(any("%s.%s" % (name, (named or [kind])[0]) in line and says in line for line in found),
                                found)

    def test_a_picture_no_whole_jpeg_fails(self):
        jpeg = grey_jpeg(SIZE, SIZE)
        cases = [
            ("text", b"not a picture", "no readable JPEG"),
            ("its blocks cut off", jpeg[:jpeg.index(b"\xff\xda") + 10] + b"\xff\xd9", "no readable JPEG"),
            ("without its end", jpeg[:-2], "cut short"),
            ("another size", grey_jpeg(SIZE * 2, SIZE), "32x16, not 16x16"),
        ]
        for how, data, says in cases:
            with self.subTest(how):
                with open(self.shots["02_walk1"], "wb") as f:
                    f.write(data)
                found = self.problems("02_walk1")
                self.assertTrue(any("the picture" in line and says in line for line in found), found)

    def run_folder(self):
        """The shots moved into a run's folder as the client leaves them (screenshot/, its start/ beside)."""
        folder = self.folder.name
        os.makedirs(os.path.join(folder, "screenshot", "start"))
        for name, shot in self.shots.items():
            for kind in (".jpg", ".passes", ".scene", ".text", ".layout"):
                os.rename(os.path.splitext(shot)[0] + kind, os.path.join(folder, "screenshot", name + kind))
        return folder

    def test_the_runs_checks_name_the_shot_and_its_record(self):
        # The tour's check and the visit's ask every shot for its records, the visit's start shot too.
        folder = self.run_folder()
        os.remove(os.path.join(folder, "screenshot", "02_walk1.text"))
        missing = "screenshot/02_walk1.jpg: its text record (02_walk1.text) is missing"
        found = tour_check.problems(folder, os.devnull, os.devnull, SIZE, SIZE)
        self.assertIn(os.path.join(folder, missing), found)
        # A record the checks of the step's screen read broken: named, the tour's check goes on.
        with open(os.path.join(folder, "screenshot", "02_walk1.layout"), "a") as f:
            f.write("damage 7 12\n")
        open(os.path.join(folder, "screenshot", "02_walk1.scene"), "w").close()
        found = tour_check.problems(folder, os.devnull, os.devnull, SIZE, SIZE)
        self.assertIn(os.path.join(folder, "screenshot/02_walk1.jpg: its scene record (02_walk1.scene) is empty"),
                      found)
        write_shot(os.path.join(folder, "screenshot"), "02_walk1", WHOLE["02_walk1"])
        os.remove(os.path.join(folder, "screenshot", "02_walk1.text"))
        for name in ("00_login", "01_select"):
            os.remove(os.path.join(folder, "screenshot", name + ".jpg"))
        os.rename(os.path.join(folder, "screenshot", "02_walk1.scene"),
                  os.path.join(folder, "screenshot", "start", "02_walk1.scene"))
        found = demo_check.problems(folder, os.devnull, SIZE, SIZE)
        self.assertIn(os.path.join(folder, "screenshot/02_walk1.jpg: its scene record (02_walk1.scene) is missing"),
                      found)

    def test_a_check_that_raises_fails_naming_its_shot(self):
        # Any picture given to any check: one that raises on a shot is a failure named with the shot and the check,
        # and the run's other checks and shots are still judged.
        folder = self.run_folder()
        os.remove(os.path.join(folder, "screenshot", "00_login.text"))
        shot = os.path.join(folder, "screenshot", "02_walk1.jpg")
        raised = shot + ": the check %s raised TypeError: '<' not supported"
        for run, judge, check in [
                ("tour", lambda: tour_check.problems(folder, os.devnull, os.devnull, SIZE, SIZE),
                 "world_check.frame_problems"),
                ("visit", lambda: demo_check.problems(folder, os.devnull, SIZE, SIZE), "demo_check.picture_problems")]:
            with self.subTest(run):
                self.assertFalse([line for line in judge() if "raised" in line])
                with mock.patch.object(world_check, "problems", side_effect=TypeError("'<' not supported")):
                    found = judge()
                self.assertTrue(any(line.startswith(raised % check) for line in found), found)
                if run == "tour":
                    self.assertIn(os.path.join(folder, "screenshot/00_login.jpg: its text record (00_login.text) is "
                                                       "missing"), found)
        with mock.patch.object(world_check, "problems", side_effect=TypeError("'<' not supported")), \
                mock.patch("sys.stdout"):
            self.assertEqual(demo_check.main(["demo_check.py", folder, os.devnull, str(SIZE), str(SIZE)]), 1)

    def test_a_judgement_that_judged_none_of_its_shots_fails_naming_it(self):
        # The visit's shot of a fixed place lists the fog the game set, but too little ground shows through it to
        # judge: the run fails naming the judgement and the shot, and its summary says how many shots each judged.
        folder = self.run_folder()
        stood_down = "the fog judgement (%s) judged none of the 1 shots where it is in view: 02_walk1.jpg" % \
            tally.JUDGEMENTS["fog"]
        self.assertIn(stood_down, demo_check.problems(folder, os.devnull, SIZE, SIZE))
        self.assertIn("fog: judged on 0 of the 1 shots where it is in view (%s)" % tally.JUDGEMENTS["fog"],
                      tally.lines())
        seen = lambda picture, passes, scene: (60, [1, 2, 3], [1, 2, 3]) if scene.fog else None
        fog = environment.Environment("linear", (189, 212, 237), 7000.0, 24000.0, (0.4, 0.6, -0.7), [], [], None)
        with mock.patch.object(colour_check, "fog_seen", side_effect=seen), \
                mock.patch.object(environment, "demo", return_value=fog):
            self.assertNotIn(stood_down, demo_check.problems(folder, os.devnull, SIZE, SIZE))
            self.assertIn("fog: judged on 1 of the 1 shots where it is in view (%s)" % tally.JUDGEMENTS["fog"],
                          tally.lines())
        # The tour prints its summary before its problems.
        with mock.patch("builtins.print") as printed:
            tour_check.main(["tour_check.py", folder, os.devnull, os.devnull, str(SIZE), str(SIZE)])
        said = [call.args[0] for call in printed.call_args_list]
        self.assertTrue(any(line.startswith("tour summary: texts: judged on ") for line in said), said)

    def test_the_visit_judged_as_the_tour_judges_its_shots(self):
        # The visit's shot and the shot where its walk starts: each judged for the world, its windows and what its
        # layout places, as the tour's shots are; the one mid-stride on its walk for its figures' shapes against
        # their poses too, as the tour's stride shots are.
        folder = self.folder.name
        wheres = ("", "start", "stride")
        for where in wheres:
            os.makedirs(os.path.join(folder, "screenshot", where), exist_ok=True)
            for kind in (".jpg", ".passes", ".scene", ".text", ".layout"):
                shutil.copy(os.path.splitext(self.shots["02_walk1"])[0] + kind,
                            os.path.join(folder, "screenshot", where, "02_walk1" + kind))
        with mock.patch.object(world_check, "problems", return_value=["the world wrong"]), \
                mock.patch.object(pose_check, "problems", return_value=["a shape wrong"]), \
                mock.patch.object(figures_check, "pose_problems", return_value=["one stance"]), \
                mock.patch.object(windows_check, "shot_problems", return_value=["a window wrong"]), \
                mock.patch.object(digits_check, "damage_problems", return_value=["the damage wrong"]):
            found = demo_check.problems(folder, os.devnull, SIZE, SIZE)
        for where, judged in zip(wheres, ("the world wrong", "the world wrong", "a shape wrong")):
            shot = os.path.join(folder, "screenshot", where, "02_walk1.jpg")
            for says in (judged, "a window wrong", "the damage wrong"):
                self.assertIn("%s: %s" % (shot, says), found)
        self.assertIn("one stance", found)
        # A visit without its stride's shot has not shown the figure mid-stride.
        missing = "no shot of the main character mid-stride on its walk (screenshot/stride/)"
        self.assertNotIn(missing, found)
        shutil.rmtree(os.path.join(folder, "screenshot", "stride"))
        self.assertIn(missing, demo_check.problems(folder, os.devnull, SIZE, SIZE))


if __name__ == "__main__":
    unittest.main()
