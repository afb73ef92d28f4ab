#!/usr/bin/env python3
"""demo_check.py <client folder> <server record> <width> <height>: whether a demo run went through. The client's
"syserr.txt" holds no error line (a line of the client's error log, stamped "MMDD HH:MM:SSSSS :: ", or of a script
traceback; what libraries print there themselves, such as a sound library missing its device, is shown but passes),
there is one screenshot, a whole JPEG of the given size, and the server's record shows
the account login (credentials after the cipher), the character select, the entry to the game, movement, the chat
line and the pick-up, in that order. Prints what is wrong and exits 1, or exits 0."""
import glob
import os
import re
import sys

ERROR_LINE = re.compile(r"^\d{4} \d\d:\d\d:\d{5} :: |^Traceback|^\s+File \"|Error: ")

RECORD_STEPS = (
    "account login: credentials after the cipher",
    "character select",
    "enter game",
    "move",
    "chat",
    "pick up",
)


def jpeg_size(data):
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


def problems(folder, record_path, width, height):
    found = []
    syserr = os.path.join(folder, "syserr.txt")
    if os.path.exists(syserr):
        with open(syserr, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip() for line in f if line.strip()]
        for line in lines:
            if ERROR_LINE.search(line):
                found.append("syserr.txt: " + line)
            else:
                print("demo check: syserr.txt, not the client's: " + line)

    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
    if len(shots) != 1:
        found.append("%d screenshots instead of one" % len(shots))
    for shot in shots:
        with open(shot, "rb") as f:
            size = jpeg_size(f.read())
        if size != (width, height):
            found.append("%s: %s instead of a %dx%d JPEG" % (shot, size or "not a whole JPEG", width, height))

    try:
        with open(record_path, encoding="utf-8", errors="replace") as f:
            record = [line.rstrip("\n") for line in f]
    except OSError as error:
        return found + ["no server record: %s" % error]
    at = 0
    for step in RECORD_STEPS:
        while at < len(record) and not record[at].startswith(step):
            at += 1
        if at == len(record):
            found.append("the server's record lacks \"%s\" where it belongs" % step)
            break
        at += 1
    return found


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2], int(argv[3]), int(argv[4]))
    for problem in found:
        print("demo check: " + problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
