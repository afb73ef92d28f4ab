#!/usr/bin/env python3
"""The trees up close at their nearest detail (trees_check.py) on pictures made here: a trunk of bark, the farthest
level's cards of leaves, a tree far off or hidden; the trees' size and bark read from a stage. Then shots of runs, cut
to a tree's trunk: the clean tour's and the trees at their farthest detail, each judged."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records  # noqa: E402
import trees_check  # noqa: E402
from water_check_test import SAND, dds, inside, judge_fixture, passes_of, picture  # noqa: E402

BARK, LEAVES = (70, 52, 36), (48, 112, 36)
# The demo's bark's hue.
BARK_HUE = 27


# A tree's box: its trunk the middle of its lower part.
TREE_BOX = (40, 8, 120, 112)
# A distance's depth with the far plane given: the game's perspective.
FAR = 25600.0


def depth(distance):
    return FAR / (FAR - trees_check.NEAR_CLIP) * (1 - trees_check.NEAR_CLIP / distance)


def tree_shot(trunk_colour, distance, trunk_pass="trees", other=None):
    """A tree with its trunk of the colour given; another at the distance other, its box round the first's trunk (its
    own trunk below the picture)."""
    trunk = (72, 80, 88, 112)
    colour = lambda x, y: trunk_colour if inside(trunk, x, y) else LEAVES if inside(TREE_BOX, x, y) and y < 80 else \
        SAND
    passes = passes_of([((40, 8, 120, 80), "trees"), (trunk, trunk_pass)])
    fog = records.Fog("linear", (189, 212, 237), 7000, 24000, 0.0, FAR, [])
    trees = [("tree", "11000,9300", TREE_BOX, depth(distance))]
    if other is not None:
        trees.append(("tree", "11200,9500", (56, 40, 104, 400), depth(other)))
    return picture(colour), passes, records.things(*trees, fog=fog)


class TreesTest(unittest.TestCase):
    def setUp(self):
        self.stage = {"": (1000.0, BARK_HUE)}
        trees_check._stages.update(self.stage)
        self.addCleanup(trees_check._stages.pop, "")

    def test_cases(self):
        for how, made, says in [
                ("up close, a trunk of bark", (BARK, 2500), None),
                ("up close, the farthest level's cards of leaves", (LEAVES, 2500), "at its farthest level of detail"),
                ("beyond the runtime's far limit, its leaves hanging low: not judged", (LEAVES, 12000), None),
                ("up close, its trunk hidden by the interface: not judged", (LEAVES, 2500, "interface"), None),
                ("up close, its trunk behind a nearer tree's leaves: not judged", (LEAVES, 2500, "trees", 2000), None),
                ("up close, a tree beyond it: judged", (LEAVES, 2500, "trees", 3000), "at its farthest level")]:
            with self.subTest(how):
                found = trees_check.problems(*tree_shot(*made), stage="")
                self.assertEqual(found, []) if says is None else self.assertTrue(found and says in found[0], found)

    def test_distance_from_the_depth(self):
        _, _, scene = tree_shot(BARK, 2500)
        self.assertAlmostEqual(trees_check.distance(scene[0], scene), 2500, delta=1)

    def test_size_and_bark_from_the_stage(self):
        with tempfile.TemporaryDirectory() as stage:
            prt = os.path.join(stage, "property", "property", "tree", "demo_tree.prt")
            os.makedirs(os.path.dirname(prt))
            with open(prt, "w") as f:
                f.write('PropertyType Tree\r\nTreeFile "tree/broad.spt"\r\nTreeSize 900\r\n')
            with open(prt.replace("demo_tree", "demo_pine"), "w") as f:
                f.write('PropertyType Tree\r\nTreeSize 1200\r\n')
            dds(os.path.join(stage, "demo_field", trees_check.BARK), (96, 70, 48, 255))
            size, hue = trees_check.stage_trees(stage)
            self.assertEqual(size, 1200)
            self.assertAlmostEqual(hue, BARK_HUE, delta=1)


class ShotsTest(unittest.TestCase):
    def setUp(self):
        trees_check._stages[""] = (1000.0, BARK_HUE)
        self.addCleanup(trees_check._stages.pop, "")

    def test_shots(self):
        for name, says in [("trees_clean.shot", None), ("trees_far_detail.shot", "at its farthest level of detail")]:
            with self.subTest(name):
                found = judge_fixture(self, name, trees_check.problems, ("tree detail",))
                self.assertEqual(found, []) if says is None else self.assertTrue(
                    any(says in problem for problem in found), found)


if __name__ == "__main__":
    unittest.main()
