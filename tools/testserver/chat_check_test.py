#!/usr/bin/env python3
"""The chat board's lines against the order the server sent them (chat_check.py), on texts records and server records
made here: the board's lines, top to bottom, that the server sent must come in its order, whatever the client's own
record of them says; lines the client wrote itself are not judged. Run by CTest (chat_check_table); exits 1 when a
case goes the wrong way."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chat_check  # noqa: E402
import records  # noqa: E402

ECHO, NEWS = "Vesk : Hello from the demo", "Something fell to the ground beside you."
PICKUP = "You picked up Red Potion."
RECORD = ["chat: Hello from the demo", "sent: chat 0 " + ECHO, "sent: chat 1 " + NEWS, "pick up: 5001"]


def board(*lines, kind="chat"):
    """The board's texts, each (says, the pen's row)."""
    return [records.text(kind=kind, pen=(12, y), says=says) for says, y in lines]


class OrderTest(unittest.TestCase):
    def test_the_boards_lines_in_the_order_the_server_sent_them(self):
        sent = records.sent_chat_lines(RECORD)
        self.assertEqual(sent, [ECHO, NEWS])
        for case, texts, expected in [
                ("in order, the client's own line below", board((ECHO, 509), (NEWS, 526), (PICKUP, 543)), None),
                ("in order, listed bottom first", board((PICKUP, 543), (NEWS, 526), (ECHO, 509)), None),
                ("one line of the server's", board((NEWS, 526), (PICKUP, 543)), None),
                ("a line said twice, shown once", board((ECHO, 526), (NEWS, 543)), None),
                ("reversed", board((PICKUP, 509), (NEWS, 526), (ECHO, 543)),
                 'the chat board shows "%s" above "%s", the server sent them the other way round' % (NEWS, ECHO)),
                ("the same lines as bubbles: not the board's", board((NEWS, 100), (ECHO, 200), kind="bubble"), None),
                ("no texts record", None, None),
        ]:
            with self.subTest(case):
                found = chat_check.order_problems(texts, sent + ([ECHO] if "twice" in case else []))
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(expected, found[0])

    def test_each_shot_named(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "screenshot", "start"))
            shot = os.path.join(folder, "screenshot", "14_texttail.jpg")
            with open(os.path.splitext(shot)[0] + ".text", "w") as f:
                f.write("VESK text 1\nsize 800 600\n")
                for says, y in ((NEWS, 526), (ECHO, 543)):
                    f.write("text chat - order 1 pen 12.00 %d.00 outline 0 font 12 says %s glyphs - mask 0 0 -\n" %
                            (y, says.encode().hex()))
                f.write("end\n")
            open(shot, "wb").close()
            found = chat_check.problems(folder, RECORD)
            self.assertEqual(len(found), 1, found)
            self.assertTrue(found[0].startswith(shot + ": the chat board shows"), found)
            # The client's chat lines are not the server's.
            self.assertEqual(chat_check.problems(folder, ["chat: sent: chat 0 " + NEWS, "chat: " + ECHO]), [])


if __name__ == "__main__":
    unittest.main()
