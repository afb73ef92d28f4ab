#!/usr/bin/env python3
"""play_check.py <client folder> <width> <height>: the screenshots a person took with Print Screen in the play mode
(screenshot/NN_<phase>.jpg, with VESK_SCREENSHOT_PASSES=1 and VESK_SCREENSHOT_SCENE=1 set), each judged as the tour
judges its screen: its picture and records whole (records_check.py), its windows drawn and looking like their
pictures (windows_check.py), and on the character select the slot's character standing, drawn and textured, and one
of the account's characters named (select_check.py). Prints what is wrong and exits 1, also when there is no shot; or
exits 0."""
import glob
import os
import sys

import records
import records_check
import select_check
import windows_check


# The screens a shot is judged as, by the phase its name ends with; the loading picture's shots are not judged.
SCREENS = ("login", "select", "game")


def screen(shot):
    """The screen a shot's name says it shows ("NN_<phase>.jpg"), or None."""
    phase = os.path.splitext(os.path.basename(shot))[0][3:]
    return phase if phase in SCREENS else None


def problems(folder, width, height):
    shots = [shot for shot in sorted(glob.glob(os.path.join(folder, "screenshot", "[0-9][0-9]_*.jpg"))) if screen(shot)]
    if not shots:
        return ["no screenshot of the login, the select or the game in %s" % os.path.join(folder, "screenshot")]
    select = select_check.select_shots(folder)
    pictures = windows_check.Pictures()
    found = []
    for shot in shots:
        layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
        found += ["%s: %s" % (shot, problem) for problem in
                  records_check.problems(shot, width, height, screen(shot)) + windows_check.child_problems(layout) +
                  windows_check.shot_problems(shot, pictures, shot in select)]
    return found + (select_check.problems(folder) if select else [])


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], int(argv[2]), int(argv[3]))
    for problem in found:
        print("play check: " + problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
