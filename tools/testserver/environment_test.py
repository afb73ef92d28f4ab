"""The demo map's environment file read as the map maker writes it: the fog, the sun and the sky the checks judge
against, what it leaves out as the client leaves it, and a broken file named (never any other error)."""
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import environment  # noqa: E402

# The scenic map's file as tools/mapmaker writes it (lines ending in CR LF, tabs, a quoted name with a space).
MADE = ("Reserved 0\r\nGroup DirectionalLight\r\n{\r\n\tDirection 0.4 0.6 -0.7\r\n\tGroup Background\r\n\t{\r\n"
        "\t\tEnable 1\r\n\t\tDiffuse 1.0 0.96 0.88 1.0\r\n\t}\r\n}\r\n"
        "Group Fog\r\n{\r\n\tEnable 1\r\n\tIsDensity 0\r\n\tNearDistance 7000\r\n\tFarDistance 24000\r\n"
        "\tColor 0.74 0.83 0.93 1.0\r\n}\r\n"
        "Group SkyBox\r\n{\r\n\tScale 3500 3500 3500\r\n"
        "\tCloudTextureFileName \"d:/quor work/environment/cloud.tga\"\r\n"
        "\tList CloudColor\r\n\t{\r\n\t\t1.0 1.0 1.0 0.9 1.0 1.0 1.0 0.9\r\n\t}\r\n"
        "\tList Gradient\r\n\t{\r\n\t\t0.16 0.36 0.72 1.0 0.30 0.52 0.84 1.0\r\n"
        "\t\t0.30 0.52 0.84 1.0 0.74 0.83 0.93 1.0\r\n\t}\r\n}\r\n"
        "Group LensFlare\r\n{\r\n\tEnable 0\r\n}\r\n")
# The file read: what the demo's map sets, for the other checks' tests.
DEMO = environment.parse(MADE, "demo_field.tsenv")


class EnvironmentTest(unittest.TestCase):
    def test_the_made_file_read(self):
        env = environment.parse(MADE, "demo_field.tsenv")
        self.assertEqual((env.fog_mode, env.fog_colour, env.fog_start, env.fog_end),
                         ("linear", (189, 212, 237), 7000.0, 24000.0))
        self.assertEqual(env.sun, (0.4, 0.6, -0.7))
        x, y = env.sun_on_ground()
        self.assertAlmostEqual(x * x + y * y, 1.0)
        self.assertGreater(y, x)
        self.assertEqual(env.gradient, [((41, 92, 184), (77, 133, 214)), ((77, 133, 214), (189, 212, 237))])
        self.assertEqual(env.cloud_colours, [(255, 255, 255), (255, 255, 255)])
        self.assertEqual(env.cloud_picture, "quor work/environment/cloud.tga")

    def test_what_the_file_leaves_out_and_other_fogs(self):
        cases = [
            ("no fog group: the fog off", MADE.replace("Group Fog", "Group Mist"), "off", None),
            ("fog disabled", MADE.replace("\tEnable 1\r\n\tIsDensity", "\tEnable 0\r\n\tIsDensity"), "off", None),
            ("a density fog", MADE.replace("IsDensity 0", "IsDensity 1"), "density", None),
            ("keys in another case", MADE.replace("Color 0.74", "COLOR 0.74").replace("Group Fog", "Group fog"),
             "linear", None),
            ("no light group: the sun from above at 45 degrees", MADE.replace("Group DirectionalLight", "Group Lamp"),
             "linear", (0.5, 0.5, -0.5)),
        ]
        for name, text, mode, sun in cases:
            with self.subTest(name):
                env = environment.parse(text, "x.tsenv")
                self.assertEqual(env.fog_mode, mode)
                if sun:
                    self.assertEqual(env.sun, sun)
        self.assertIsNone(environment.parse(MADE.replace("Direction 0.4 0.6", "Direction 0 0"), "x").sun_on_ground())

    def test_a_broken_file_is_named(self):
        cases = [
            ("a group without its block", MADE.replace("Group Fog\r\n{", "Group Fog\r\n"), "opens no block"),
            ("a group not closed", MADE[:MADE.rindex("}")], "not closed"),
            ("a brace too many", MADE + "}\r\n", "closes no group"),
            ("a colour of words", MADE.replace("Color 0.74 0.83", "Color blue 0.83"), "x.tsenv"),
            ("a short colour", MADE.replace("Color 0.74 0.83 0.93 1.0", "Color 0.74"), "has 1 values"),
            ("a gradient row cut", MADE.replace("0.74 0.83 0.93 1.0\r\n\t}", "0.74\r\n\t}"), "gradient row"),
        ]
        for name, text, says in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, says):
                    environment.parse(text, "x.tsenv")

    def test_any_text_is_read_or_named(self):
        # Words cut, doubled and swapped at random: read, or a ValueError, never another error.
        chance = random.Random(7)
        words = MADE.replace("\r\n", " \n ").split(" ")
        for _ in range(300):
            mixed = list(words)
            for _ in range(3):
                at = chance.randrange(len(mixed))
                mixed[at] = chance.choice(["", "{", "}", "Group", "List", '"', "x", mixed[at] * 2, "1e999"])
            try:
                environment.parse(" ".join(mixed), "x.tsenv")
            except ValueError:
                pass

    def test_the_stages_file_found_or_named(self):
        with tempfile.TemporaryDirectory() as stage:
            with self.assertRaisesRegex(ValueError, "holds 0 map environment files"):
                environment.demo(stage)
            folder = os.path.join(stage, "demo_field", "demo_field")
            os.makedirs(folder)
            with open(os.path.join(folder, "demo_field.tsenv"), "w") as f:
                f.write(MADE)
            other = os.path.join(stage, "demo_field", "000000")
            os.makedirs(other)
            with open(os.path.join(other, "old.tsenv"), "w") as f:
                f.write("broken {")
            # Read once: the first reading (the missing file) is kept for the stage, a new path reads the file.
            self.assertEqual(environment.demo(folder + "/../..").fog_colour, (189, 212, 237))
        with self.assertRaisesRegex(ValueError, "no demo stage named"):
            os.environ.pop(environment.STAGE_VARIABLE, None)
            environment.demo()


if __name__ == "__main__":
    unittest.main()
