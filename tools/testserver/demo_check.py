#!/usr/bin/env python3
"""demo_check.py <client folder> <server record> <width> <height>: whether a demo run went through. The client's
"syserr.txt" holds no error line (a line of the client's error log, stamped "MMDD HH:MM:SSSSS :: ", or of a script
traceback; what libraries print there themselves, such as a sound library missing its device, is shown but passes),
there is one screenshot, a whole JPEG of the given size, and the server's record shows
the account login (credentials after the cipher), the character select, the entry to the game, movement, the chat
line and the pick-up, in that order. The screenshot's pixels show the world as the game window lays it out
(game.py of the demo's root pack): terrain over most of the frame (neither sky nor the clear colour), the main character
(an untextured, so near-white, model) at the middle, where the camera looks, the other characters elsewhere, and the
chat line's bright text at the bottom left. Prints what is wrong and exits 1, or exits 0."""
import glob
import os
import re
import sys

import jpeg_blocks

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


def overlaps(area, bx, by):
    left, top, right, bottom = area
    return left < bx * 8 + 8 and bx * 8 < right and top < by * 8 + 8 and by * 8 < bottom


def picture_problems(data, width, height):
    """What the screenshot lacks of the game window's world, its characters and its chat line."""
    minimap = (width - 140, 12, width - 12, 140)
    chat = (0, height - 80, width // 2, height - 30)
    middle = (width // 2 - 80, height // 2 - 100, width // 2 + 80, height // 2 + 100)
    try:
        picture = jpeg_blocks.read(data, lambda bx, by: overlaps(chat, bx, by))
    except (ValueError, KeyError, IndexError) as error:
        return ["the screenshot cannot be read: %s" % error]
    world = ground = white_middle = white_elsewhere = 0
    for by in range(height // 8):
        for bx in range(width // 8):
            if overlaps(minimap, bx, by) or overlaps(chat, bx, by):
                continue
            r, g, b = picture.block_colour(bx * 8, by * 8)
            world += 1
            sky = b > g > r and b - r > 40
            if not sky and max(r, g, b) >= 12:
                ground += 1
            if min(r, g, b) > 170 and max(r, g, b) - min(r, g, b) < 30:
                if overlaps(middle, bx, by):
                    white_middle += 1
                else:
                    white_elsewhere += 1
    found = []
    if ground < world * 3 // 4:
        found.append("terrain covers %d of %d blocks of the world's view, not three quarters" % (ground, world))
    if white_middle < 4:
        found.append("no character at the middle of the screenshot (%d near-white blocks)" % white_middle)
    if white_elsewhere < 12:
        found.append("the other characters are missing (%d near-white blocks outside the middle)" % white_elsewhere)
    text = sum(1 for y in range(chat[1], chat[3]) for x in range(chat[0], chat[2])
               if (picture.brightness(x, y) or 0) > 200)
    if text < 40:
        found.append("no chat text at the bottom left (%d bright pixels)" % text)
    return found


def log_problems(folder, who="demo check"):
    """The client's error lines in the folder's "syserr.txt"; other lines there are shown and pass."""
    found = []
    syserr = os.path.join(folder, "syserr.txt")
    if os.path.exists(syserr):
        with open(syserr, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip() for line in f if line.strip()]
        for line in lines:
            if ERROR_LINE.search(line):
                found.append("syserr.txt: " + line)
            else:
                print("%s: syserr.txt, not the client's: %s" % (who, line))
    return found


def problems(folder, record_path, width, height):
    found = log_problems(folder)

    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")))
    if len(shots) != 1:
        found.append("%d screenshots instead of one" % len(shots))
    for shot in shots:
        with open(shot, "rb") as f:
            data = f.read()
        size = jpeg_size(data)
        if size != (width, height):
            found.append("%s: %s instead of a %dx%d JPEG" % (shot, size or "not a whole JPEG", width, height))
        else:
            found += ["%s: %s" % (shot, problem) for problem in picture_problems(data, width, height)]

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
