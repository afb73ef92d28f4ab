#!/usr/bin/env python3
"""soak.sh's verdict on a client that ends on a sanitizer report, with a stand-in client and server in a build
folder made here. Run by CTest (soak_verdict); exits 1 when a case goes the wrong way."""
import os
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

SERVER = """#!/bin/sh
echo "testserver: soak seed 1, game 127.0.0.1:9, account 127.0.0.1:9"
trap 'echo "soak: seed 1: {disconnects} disconnects , 0 pings"; exit 0' TERM
while :; do sleep 0.1; done
"""

# The client writes its report where its standard error goes: the terminal, or syserr.txt once that is open.
CLIENT = """#!/bin/sh
echo "==1==ERROR: LeakSanitizer: detected memory leaks" >>{target}
exit 1
"""


def write_program(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


# A minute's soak on a machine so busy that the client made frames in only 20 of its 60 seconds (no frame report in
# the others), its longest frame the given milliseconds of its own time.
BUSY_CLIENT = """#!/bin/sh
for frames in $(seq 10 10 200); do echo "soak: frames $frames"; done
echo "soak: in the game 1"
echo "soak: disconnected 1"
echo "soak: longest frame {own} ms of its own time, 4200 ms on the clock"
"""


class SoakVerdict(unittest.TestCase):
    def run_soak(self, client, minutes="0", disconnects=0):
        with tempfile.TemporaryDirectory() as folder:
            build = os.path.join(folder, "build")
            os.makedirs(os.path.join(build, "demo", "client"))
            write_program(os.path.join(build, "tools", "testserver"), SERVER.format(disconnects=disconnects))
            write_program(os.path.join(build, "app", "vesk"), client)
            env = dict(os.environ, VESK_SOAK_DIR=os.path.join(folder, "soak"), ALSOFT_DRIVERS="null")
            run = subprocess.run(["bash", os.path.join(HERE, "soak.sh"), build, minutes, "1"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
            return run.returncode, run.stdout

    def test_a_report_in_either_place_is_named(self):
        for target in ("/dev/stderr", "syserr.txt"):
            with self.subTest(target=target):
                status, output = self.run_soak(CLIENT.format(target=target))
                self.assertEqual(status, 1, output)
                self.assertIn("soak: FAILED: a sanitizer report", output)
                self.assertIn("ERROR: LeakSanitizer: detected memory leaks", output)

    def test_seconds_without_a_frame_on_a_busy_machine_are_no_fault_but_a_long_frame_of_its_own_is(self):
        status, output = self.run_soak(BUSY_CLIENT.format(own=180), minutes="1", disconnects=1)
        self.assertEqual(status, 0, output)
        self.assertIn("longest frame: 180 ms of the client's own time, 4200 ms on the clock", output)
        status, output = self.run_soak(BUSY_CLIENT.format(own=5200), minutes="1", disconnects=1)
        self.assertEqual(status, 1, output)
        self.assertIn("soak: FAILED: a frame took 5200 ms of the client's own time", output)
        self.assertEqual(output.count("FAILED"), 1, output)


if __name__ == "__main__":
    unittest.main()
