"""What the demo's modules share: the command line, the console line, colours and the record of the calls the
phase windows got from the client."""
import sys

import __main__
import grp

SCREEN_WIDTH = 800
SCREEN_HEIGHT = 600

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
    print("demo: " + text)
    sys.stdout.flush()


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
