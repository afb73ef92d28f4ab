#!/usr/bin/env python3
"""colour_reference.py writing over a reference with runs of one kind or both: the kinds given are rewritten, the
others' lines kept as they were. Run by CTest (colour_reference_table); exits 1 when a case goes the wrong way."""
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colour_check  # noqa: E402
import colour_reference  # noqa: E402

# A reference as a rewrite finds it: a walk shot and a shop shot of the tour over 9 runs, the visit's over 4.
OLD = """# an old header
runs tour 9 visit 4
shot tour/01_walk
tour/01_walk near_luma 70.000 71.000
tour/01_walk near_sharp 0.200 0.210
shot tour/02_shop
tour/02_shop near_luma 72.000 73.000
tour/02_shop near_sharp 0.250 0.260
tour/02_shop view a;b
shot visit
visit near_luma 73.189 73.333
visit near_sharp 0.240 0.246
"""
OLD_VISIT = ["shot visit", "visit near_luma 73.189 73.333", "visit near_sharp 0.240 0.246"]
OLD_TOUR = [line for line in OLD.splitlines()[2:] if line.startswith(("tour/", "shot tour/"))]


def measured(luma):
    return {"ground_blocks": 40, "view": "c;d", "near_luma": luma, "near_sharp": 0.3}


class RewriteOneKind(unittest.TestCase):
    def rewrite(self, old, runs):
        """The reference's lines after colour_reference.py wrote over old (None: no file) with runs [(kind, {shot:
        luma})], one folder each."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        out = os.path.join(folder.name, "reference.txt")
        if old is not None:
            with open(out, "w") as f:
                f.write(old)
        lumas = {shot: luma for _, shots in runs for shot, luma in shots.items()}
        held = {"run%d" % at: [(kind, sorted(shots))] for at, (kind, shots) in enumerate(runs)}
        with mock.patch.object(colour_reference, "runs_of", held.get), \
                mock.patch.object(colour_check, "shot_measures", lambda shot: measured(lumas[shot])), \
                mock.patch("sys.stdout"):
            self.assertEqual(colour_reference.main(["colour_reference.py", "--out", out] + sorted(held)), 0)
        with open(out) as f:
            lines = f.read().splitlines()
        # The file written reads back as a reference.
        self.assertIsNotNone(colour_check.read_reference(out))
        return lines

    def test_kinds_given_rewritten_the_others_kept(self):
        tour = [("tour", {"a/01_walk.jpg": 60.0, "a/03_exchange.jpg": 61.0}),
                ("tour", {"b/01_walk.jpg": 62.0, "b/03_exchange.jpg": 63.0})]
        visit = [(colour_check.VISIT, {"c/shot.jpg": 50.0})]
        new_tour = ["shot tour/01_walk", "tour/01_walk near_luma 60.000 62.000", "tour/01_walk near_sharp 0.300 0.300",
                    "tour/01_walk view c;d", "shot tour/03_exchange", "tour/03_exchange near_luma 61.000 63.000",
                    "tour/03_exchange near_sharp 0.300 0.300", "tour/03_exchange view c;d"]
        new_visit = ["shot visit", "visit near_luma 50.000 50.000", "visit near_sharp 0.300 0.300", "visit view c;d"]
        for name, old, runs, counts, body in (
                # The tour's lines rewritten (its shop shot gone with the runs lacking it), the visit's kept.
                ("tour over both", OLD, tour, "runs tour 2 visit 4", new_tour + OLD_VISIT),
                ("visit over both", OLD, visit, "runs tour 9 visit 1", OLD_TOUR + new_visit),
                ("both over both", OLD, tour + visit, "runs tour 2 visit 1", new_tour + new_visit),
                ("tour, no file", None, tour, "runs tour 2", new_tour),
                ("tour over a tour", "runs tour 9\n" + "\n".join(OLD_TOUR) + "\n", tour, "runs tour 2", new_tour)):
            with self.subTest(name):
                lines = self.rewrite(old, runs)
                self.assertEqual([line for line in lines if line.startswith("runs ")], [counts])
                self.assertEqual([line for line in lines if not line.startswith(("#", "runs "))], body)


if __name__ == "__main__":
    unittest.main()
