"""Whether the main character stands clear of the other figures on the screen, from where the game projects each
one's feet and the point above them (the game window's layout lines, "<vid> main|other feet <x> <y> head <x> <y> ...").
A shot of its stance shows it only where no other figure passes before or behind it: the picture checks set aside
the pixels of the other figures' boxes."""

# A figure's place on the screen, from its feet and its head point (a fixed height above the feet, so a short figure's
# head point lies above it): across, this share of the height between them each side of both; up, this share above the
# head point; down, this share below the feet. The demo's figures are drawn within 0.25 each side (0.3 the main
# character mid-stride), 0.08 above and 0.05 below: two places apart leave each figure's pixels outside the other's box.
ACROSS, ABOVE, BELOW = 0.3, 0.15, 0.1


def places(layout):
    """{vid: (is_main, (left, top, right, bottom))} of the layout's lines; lines cut short are left out."""
    found = {}
    for line in layout:
        words = line.split()
        if len(words) < 8 or words[2] != "feet" or words[5] != "head":
            continue
        try:
            feet_x, feet_y, head_x, head_y = (int(word) for word in words[3:5] + words[6:8])
        except ValueError:
            continue
        height = max(1, feet_y - head_y)
        found[words[0]] = (words[1] == "main", (min(feet_x, head_x) - ACROSS * height, head_y - ABOVE * height,
                                                 max(feet_x, head_x) + ACROSS * height, feet_y + BELOW * height))
    return found


def main_clear(layout):
    """Whether the layout has the main character and no other figure's place meets its place."""
    found = places(layout)
    main = [box for is_main, box in found.values() if is_main]
    if not main:
        return False
    left, top, right, bottom = main[0]
    return not any(not is_main and box[0] < right and left < box[2] and box[1] < bottom and top < box[3]
                   for is_main, box in found.values())
