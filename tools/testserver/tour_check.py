#!/usr/bin/env python3
"""tour_check.py <client folder> <client log> <server record> <width> <height>: whether a tour run went through. The
client's "syserr.txt" holds no error line (as demo_check.py reads it) and its log no sanitizer report; the server's
record has every step of the tour complete ("tour step <step>: complete") and ends with "tour: every step complete";
the client passed every step it began and saved a whole JPEG of the screen for each, showing what its layout says
(tour_screen.py). Each missing or failed step is named. Prints what is wrong and exits 1, or exits 0."""
import glob
import os
import re
import sys

import demo_check
import tour_screen

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]
    except OSError:
        return None


def problems(folder, log_path, record_path, width, height):
    found = demo_check.log_problems(folder, "tour check")
    log = read_lines(log_path)
    if log is None:
        return found + ["no client log at " + log_path]
    found += ["client log: " + line for line in log if SANITIZER.search(line)]

    record = read_lines(record_path)
    if record is None:
        return found + ["no server record at " + record_path]
    begun = [line.split()[2].rstrip(":") for line in record if line.startswith("tour step ") and "begins" in line]
    complete = [line.split()[2].rstrip(":") for line in record if line.endswith(": complete")]
    found += ["server: " + line for line in record if line.startswith("tour step ") and
              ("MISSING" in line or "UNKNOWN" in line or "NEVER" in line)]
    if "tour: every step complete" not in record:
        found.append("the server's record does not end the tour with every step complete")

    passed = [line.split()[3] for line in log if line.startswith("demo: tour: step ") and line.endswith(" passed")]
    started = [line.split()[3] for line in log if line.startswith("demo: tour: step ") and line.endswith(" begins")]
    for step in started:
        if step not in passed:
            failure = [line for line in log if line.startswith("demo: tour: step %s " % step)]
            found.append("step %s did not pass%s" % (step, ": " + failure[-1] if failure else ""))
    for step in begun:
        if step not in passed:
            found.append("step %s began on the server, the client never passed it" % step)
    for step in passed:
        if step not in complete:
            found.append("step %s passed in the client but is not complete in the server's record" % step)
        shots = glob.glob(os.path.join(folder, "screenshot", "*_%s.jpg" % step))
        if len(shots) != 1:
            found.append("step %s: %d screenshots instead of one" % (step, len(shots)))
            continue
        with open(shots[0], "rb") as f:
            size = demo_check.jpeg_size(f.read())
        if size != (width, height):
            found.append("%s: %s instead of a %dx%d JPEG" % (shots[0], size or "not a whole JPEG", width, height))
    found += tour_screen.problems(folder, record)
    return found


def main(argv):
    if len(argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2], argv[3], int(argv[4]), int(argv[5]))
    for problem in found:
        print("tour check: " + problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
