"""What a shot's layout says its screen shows besides the world, judged the same on the tour's shots and the visit's:
the boards' texts inside their boards and the dialogue (text_check.py), the damage's digits (digits_check.py), the
party's names (names_check.py) and the atlas (minimap_check.py). Each check runs through guard.py; the windows the
layout lists are judged by windows_check.py."""
import os

import digits_check
import guard
import minimap_check
import names_check
import records
import text_check


def shot_problems(shot, record):
    """What the shot shows wrong of what the layout beside it places, each named with the shot; record is the server's
    record as lines (the dialogue's reply is read there)."""
    layout = records.read_layout(os.path.splitext(shot)[0] + ".layout")
    found = []
    for check, args in ((text_check.board_problems, (layout,)), (digits_check.damage_problems, (shot, layout)),
                        (names_check.name_colour_problems, (shot, layout)),
                        (text_check.dialogue_problems, (shot, layout, record)),
                        (minimap_check.atlas_problems, (shot, layout))):
        # A broken record is named by records_check.py; the check goes on with the next shot.
        found += guard.named(shot, guard.reading(check, "its scene cannot be read"), *args)
    return found
