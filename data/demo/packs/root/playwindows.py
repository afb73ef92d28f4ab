"""The windows a person plays the demo with, beside the phase windows: the keys the phases share, a question box,
the chat line and the game's controls."""
import app
import wndMgr

import demobase
import editfield
import ui
from demobase import SCREEN_HEIGHT, SCREEN_WIDTH, rgba, trace


class KeyWindow(ui.Window):
    """A window of no size over everything: the keys no other window took reach its owner."""

    def __init__(self, owner):
        ui.Window.__init__(self, "UI")
        self.owner = owner
        self.SetPosition(0, 0)
        self.SetSize(0, 0)
        self.Show()

    def OnPressEscapeKey(self):
        return self.owner.OnEscape()

    def OnPressExitKey(self):
        return self.owner.OnClose()

    def OnIMEReturn(self):
        return self.owner.OnReturn()

    def OnKeyDown(self, key):
        return self.owner.OnKeyDown(key)

    def OnKeyUp(self, key):
        return self.owner.OnKeyUp(key)


class QuestionBox(ui.Bar):
    """A question with Yes and No. While it is open it holds the mouse and the keys: Enter answers yes, Escape no, and
    closing the window again yes."""

    WIDTH = 300
    HEIGHT = 100

    def __init__(self):
        ui.Bar.__init__(self, "TOP_MOST")
        self.SetPosition((SCREEN_WIDTH - self.WIDTH) // 2, (SCREEN_HEIGHT - self.HEIGHT) // 2)
        self.SetSize(self.WIDTH, self.HEIGHT)
        self.SetColor(rgba(20, 20, 30, 250))
        self.text = demobase.text_line(ui, self, 20, 15, "", (1.0, 0.85, 0.5))
        self.buttons = []
        for index, (label, event) in enumerate((("Yes", self.Yes), ("No", self.No))):
            button = ui.Button()
            button.SetParent(self)
            button.SetPosition(25 + index * 130, 55)
            button.SetVisuals("ui/button_up.tga", "ui/button_over.tga", "ui/button_down.tga")
            button.SetEvent(event)
            button.Show()
            demobase.text_line(ui, button, 48, 7, label, (1.0, 1.0, 1.0))
            self.buttons.append(button)
        self.on_yes = None
        self.on_no = None

    def IsOpen(self):
        return self.on_yes is not None

    def Ask(self, question, on_yes, on_no):
        self.text.SetText(question)
        self.on_yes = on_yes
        self.on_no = on_no
        self.Show()
        wndMgr.Lock(self.hWnd)

    def Answer(self, yes):
        event = self.on_yes if yes else self.on_no
        self.on_yes = self.on_no = None
        wndMgr.Unlock()
        self.Hide()
        if event:
            event()

    def Yes(self):
        self.Answer(True)

    def No(self):
        self.Answer(False)

    def OnIMEReturn(self):
        self.Answer(True)
        return True

    def OnPressEscapeKey(self):
        self.Answer(False)
        return True

    def OnPressExitKey(self):
        trace("window closed")
        self.Answer(True)
        return True

    def OnKeyDown(self, key):
        return True


class ChatLine(ui.Bar):
    """The line a person types a chat message in, at the bottom of the game window. Beside it, how much of its limit
    the message takes; at the limit the count turns red and says so, as the line takes nothing more."""

    WIDTH = 520
    HEIGHT = 24
    LIMIT = 60
    COUNT_WIDTH = 92
    COUNT_COLOR = (0.75, 0.75, 0.75)
    FULL_COLOR = (1.0, 0.35, 0.25)

    def __init__(self, on_send):
        ui.Bar.__init__(self, "UI")
        self.SetPosition(10, SCREEN_HEIGHT - 34)
        self.SetSize(self.WIDTH, self.HEIGHT)
        self.SetColor(rgba(0, 0, 0, 160))
        self.field = editfield.EditField("chat", max_length=self.LIMIT)
        self.field.SetParent(self)
        self.field.SetPosition(0, 0)
        self.field.SetSize(self.WIDTH, self.HEIGHT)
        self.field.MakeLine(6, 4)
        self.field.on_return = self.Send
        self.field.on_change = self.ShowCount
        self.field.Show()
        # On a dark box of its own beside the line, so that its colour reads over any ground. Not the line's child: a
        # window takes clicks only inside its parent, and one beside it would let a click through to the ground.
        self.count_box = ui.Bar("UI")
        self.count_box.SetPosition(10 + self.WIDTH + 4, SCREEN_HEIGHT - 34)
        self.count_box.SetSize(self.COUNT_WIDTH, self.HEIGHT)
        self.count_box.SetColor(rgba(0, 0, 0, 160))
        self.count = demobase.text_line(ui, self.count_box, 6, 4, "", self.COUNT_COLOR)
        self.is_full = False
        self.on_send = on_send
        self.ShowCount("")

    def IsOpen(self):
        return wndMgr.IsShow(self.hWnd)

    def Show(self):
        ui.Bar.Show(self)
        self.count_box.Show()

    def Hide(self):
        ui.Bar.Hide(self)
        self.count_box.Hide()

    def Open(self):
        self.field.SetText("")
        self.ShowCount("")
        self.Show()
        self.field.Focus()

    def Close(self):
        self.field.Blur()
        self.Hide()

    def Send(self):
        # Closed once the text is on its way: a send that fails leaves the line as it was.
        text = self.field.text
        if text:
            self.on_send(text)
        self.Close()

    def ShowCount(self, text):
        used = code_page_length(text)
        is_full = used >= self.LIMIT
        self.count.SetText("%d/%d%s" % (used, self.LIMIT, " full" if is_full else ""))
        self.count.SetFontColor(*(self.FULL_COLOR if is_full else self.COUNT_COLOR))
        if is_full and not self.is_full:
            trace("the chat line is full")
        self.is_full = is_full

    def OnKeyDown(self, key):
        # While the line is open, keys type into it rather than steer the character.
        return self.IsOpen()


def code_page_length(text):
    """The bytes a text of the input method takes in the client's code page: what its limit counts."""
    page = app.GetDefaultCodePage()
    try:
        return len(text.encode("utf-8" if page == 65001 else "cp%d" % page, "surrogateescape"))
    except (LookupError, UnicodeError):
        return len(text)


class ControlsHint(ui.Bar):
    """The game's controls over the top of the game window for its first seconds."""

    WIDTH = 520
    LINE_STEP = 20
    SECONDS = 8.0

    def __init__(self, lines):
        ui.Bar.__init__(self, "UI")
        self.SetPosition((SCREEN_WIDTH - self.WIDTH) // 2, 40)
        self.SetSize(self.WIDTH, 12 + self.LINE_STEP * len(lines))
        self.SetColor(rgba(0, 0, 0, 170))
        self.lines = [demobase.text_line(ui, self, 12, 6 + index * self.LINE_STEP, line, (1.0, 0.95, 0.8))
                      for index, line in enumerate(lines)]
        self.until = app.GetTime() + self.SECONDS
        self.Show()

    def OnUpdate(self):
        if app.GetTime() >= self.until:
            self.Hide()

