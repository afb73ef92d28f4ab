"""What the demo's modules share: the command line, the console lines, colours and the record of the calls the
phase windows got from the client."""
import os
import sys

import __main__
import app
import grp
import systemSetting
import wndMgr

# Full screen switches the display to the size the scripts create the window at: the demo's own.
FULL_SCREEN_SIZE = (800, 600)


def configured_windowed():
    """Whether "tesra2.cfg" asks for a window ("WINDOWED 1"; the client reads it the same way)."""
    windowed = False
    try:
        with open("tesra2.cfg", encoding="ascii", errors="replace") as config:
            for line in config:
                words = line.split()
                if len(words) >= 2 and words[0].upper() == "WINDOWED":
                    windowed = words[1] == "1"
    except OSError:
        pass
    return windowed


def screen_size():
    """The size of the screen the scripts lay themselves out on: a window gets the configured size and the device
    with it, while full screen takes the display to the demo's own size."""
    if configured_windowed():
        return systemSetting.GetWidth(), systemSetting.GetHeight()
    return FULL_SCREEN_SIZE


SCREEN_WIDTH, SCREEN_HEIGHT = screen_size()

# The start-up texts of the client's folder name the game for each locale (its boxes carry that name too).
START_TEXTS = "tesra2client.dat"
GAME_NAME = "Vesk"


def game_name():
    """The game's name for the window's title: APP_NAME of the locale's section of the start-up texts."""
    section = None
    try:
        with open(START_TEXTS, encoding="cp%d" % app.GetDefaultCodePage(), errors="replace") as texts:
            for line in texts:
                line = line.strip()
                if line.startswith("[") and line.endswith("]"):
                    section = line[1:-1].strip()
                elif section == app.GetLocaleName() and "=" in line:
                    key, value = line.split("=", 1)
                    if key.strip() == "APP_NAME" and value.strip().strip('"'):
                        return value.strip().strip('"')
    except (OSError, LookupError):
        pass
    return GAME_NAME


# "window.Method" for every call a phase window got from the client, in order.
phase_calls = []


def command_line_value(name):
    """The word after "--name" on the command line, or None."""
    words = getattr(__main__, "__COMMAND_LINE__", "").split()
    for index, word in enumerate(words[:-1]):
        if word == "--" + name:
            return words[index + 1]
    return None


def command_line_flag(name):
    """Whether "--name" is on the command line."""
    return "--" + name in getattr(__main__, "__COMMAND_LINE__", "").split()


def command_line_number(name, smallest=0):
    """The number after "--name", at least smallest, or None when missing or not a number."""
    value = command_line_value(name)
    try:
        return max(smallest, int(value)) if value is not None else None
    except ValueError:
        return None


def say(text):
    """A line for the person at the terminal."""
    print("demo: " + text)
    sys.stdout.flush()


# What only the tests read (each key typed, the focus, each phase) reaches the terminal when they ask for it: a
# person's account and chat lines stay off it.
TRACING = bool(os.environ.get("VESK_DEMO_TRACE"))


def trace(text):
    """A line for the tests, with VESK_DEMO_TRACE set."""
    if TRACING:
        say(text)


# Whether the scripts asked the client's loop to end. A loop that ends unasked was ended by the client itself (its
# window or display taken away), which told why.
exit_asked = False


def exit_loop():
    """Asks the client's loop to end after this frame."""
    global exit_asked
    exit_asked = True
    app.Exit()


def report_failure(event, *args):
    """Calls the event; an exception it raises is printed as the client prints a failed handler's, and goes no
    further. True when the event went through."""
    try:
        event(*args)
        return True
    except Exception:
        sys.excepthook(*sys.exc_info())
        return False


def rgba(r, g, b, a=255):
    return grp.GenerateColor(r / 255.0, g / 255.0, b / 255.0, a / 255.0)


def text_line(ui, parent, x, y, text, color):
    line = ui.TextLine()
    line.SetParent(parent)
    line.SetPosition(x, y)
    line.SetFontColor(*color)
    line.SetText(text)
    line.Show()
    return line


def window_line(box, look):
    """A window of the toolkit for the layout beside a screenshot: "window <x> <y> <w> <h> picture <name>" for a
    picture stretched over the box, "window <x> <y> <w> <h> colour <RRGGBBAA>" for a bar of one colour."""
    return "window %d %d %d %d %s\n" % (tuple(box) + (look,))


def text_lines(lines):
    """Each shown text line with text for the layout beside a screenshot: "label <x> <y> <w> <h>" (a board's own
    texts are "text" lines)."""
    found = []
    for line in lines:
        width, height = line.GetTextSize()
        if width and line.IsShownOnScreen():
            x, y = wndMgr.GetWindowGlobalPosition(line.hWnd)
            found.append("label %d %d %d %d\n" % (x, y, width, height))
    return found


def child_lines(parent, children):
    """Each shown child that takes clicks, with its parent's box, for the layout beside a screenshot: "child <x> <y>
    <w> <h> in <x> <y> <w> <h>". A window takes clicks only inside its parent."""
    return ["child %d %d %d %d in %d %d %d %d\n" % (tuple(window_box(child)) + tuple(window_box(parent)))
            for child in children if child.IsShownOnScreen()]


def window_box(window):
    """(x, y, width, height) of a window on the screen."""
    return wndMgr.GetWindowRect(window.hWnd)


def save_screenshot_as(name, layout, folder="screenshot/"):
    """The screen as last drawn in "<folder><name>.jpg", with the records the client wrote beside it (the passes,
    the scene, the texts and the toolkit's windows, VESK_SCREENSHOT_PASSES and VESK_SCREENSHOT_SCENE) and the layout's
    lines (each ending in a newline) under an end line that tells a whole layout from one cut short. The path, or None
    when the client could not save it."""
    os.makedirs(folder, exist_ok=True)
    saved, path = grp.SaveScreenShotToPath(folder)
    if not saved:
        return None
    target = "%s%s%s" % (folder, name, os.path.splitext(path)[1])
    os.replace(path, target)
    for kind in (".passes", ".scene", ".text", ".windows"):
        if os.path.exists(os.path.splitext(path)[0] + kind):
            os.replace(os.path.splitext(path)[0] + kind, os.path.splitext(target)[0] + kind)
    with open(os.path.splitext(target)[0] + ".layout", "w") as f:
        f.writelines(list(layout) + ["end\n"])
    return target


def loading_picture(ui):
    """The loading screen's picture over the whole screen, with its word."""
    picture = ui.ExpandedImageBox("UI_BOTTOM")
    picture.LoadImage("ui/background.tga")
    picture.SetScale(SCREEN_WIDTH / 128.0, SCREEN_HEIGHT / 96.0)
    picture.Show()
    picture.text = text_line(ui, picture, 360, 290, "Loading", (1.0, 0.85, 0.5))
    return picture


class PhaseWindow:
    """A phase window's calls from the client go into phase_calls under its name."""

    NAME = ""

    def Called(self, method):
        phase_calls.append(self.NAME + "." + method)

    def __getattr__(self, name):
        # The client calls more than a demo window answers: each such call is recorded and does nothing. The
        # window manager's mouse events are not the client's calls.
        if name.startswith("_"):
            raise AttributeError(name)

        def ignored(*args):
            if not name.startswith("OnMouse"):
                self.Called(name)

        return ignored
