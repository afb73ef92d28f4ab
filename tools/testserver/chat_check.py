"""The chat board: its lines in the order the server sent them. The texts record beside a shot lists each line the
board drew with its pen (where it was drawn) and its string (that it reads as its string at its pen is judged with
every text, text_check.py); the server's record lists each chat line it sent ("sent: chat <type> <line>"), in order.
Top to bottom, the board's lines the server sent must come in the order it sent them: the client's own record of the
lines (its history) cannot tell a board drawn in the wrong order. Lines the client wrote itself (a pick-up's) are
not the server's and are not judged."""
import glob
import os

import records


def order_problems(texts, sent):
    """The board's lines (texts of kind "chat"), top to bottom, that the server sent (sent, in its order) come in
    that order."""
    shown = sorted((thing for thing in texts or () if thing.kind == "chat"), key=lambda thing: thing.pen[1])
    at, seen = 0, []
    for thing in shown:
        if thing.says not in sent:
            continue
        later = [index for index in range(at, len(sent)) if sent[index] == thing.says]
        if not later:
            return ['the chat board shows "%s" above "%s", the server sent them the other way round (%s)' %
                    (seen[-1], thing.says, ", ".join('"%s"' % line for line in sent))]
        at = later[0] + 1
        seen.append(thing.says)
    return []


def folder_problems(shots, record):
    """Each shot's chat board against the server's record, each problem named with its shot."""
    sent = records.sent_chat_lines(record)
    found = []
    for shot in shots:
        try:
            texts = records.texts_beside(shot)
        except ValueError as error:
            found.append("%s: its texts record cannot be read: %s" % (shot, error))
            continue
        found += ["%s: %s" % (shot, problem) for problem in order_problems(texts and texts[0], sent)]
    return found


def problems(folder, record):
    """The chat board of every shot of a tour's or a visit's folder (its start's too)."""
    shots = sorted(glob.glob(os.path.join(folder, "screenshot", "*.jpg")) +
                   glob.glob(os.path.join(folder, "screenshot", "start", "*.jpg")))
    return folder_problems(shots, record)
