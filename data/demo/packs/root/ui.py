"""Small wrappers over the window toolkit: each object owns one window of the manager."""
import weakref

import wndMgr


class Window:
    register = staticmethod(wndMgr.Register)

    def __init__(self, layer="UI"):
        self.hWnd = self.register(self, layer)
        self.children = []
        # Weak: the parent keeps its children, not the other way round.
        self.parent = None

    def __del__(self):
        wndMgr.Destroy(self.hWnd)

    def SetParent(self, parent):
        wndMgr.SetParent(self.hWnd, parent.hWnd)
        parent.children.append(self)
        self.parent = weakref.ref(parent)

    def IsShownOnScreen(self):
        """Shown, and so is every parent up to the layer."""
        window = self
        while window is not None:
            if not wndMgr.IsShow(window.hWnd):
                return False
            window = window.parent() if window.parent else None
        return True

    def SetPosition(self, x, y):
        wndMgr.SetWindowPosition(self.hWnd, x, y)

    def SetSize(self, width, height):
        wndMgr.SetWindowSize(self.hWnd, width, height)

    def Show(self):
        wndMgr.Show(self.hWnd)

    def Hide(self):
        wndMgr.Hide(self.hWnd)


class Bar(Window):
    register = staticmethod(wndMgr.RegisterBar)

    def SetColor(self, color):
        wndMgr.SetColor(self.hWnd, color)


class Box(Bar):
    register = staticmethod(wndMgr.RegisterBox)


class Line(Bar):
    register = staticmethod(wndMgr.RegisterLine)


class TextLine(Window):
    register = staticmethod(wndMgr.RegisterTextLine)
    FONT = "DejaVu Sans:14"

    def __init__(self, layer="UI"):
        Window.__init__(self, layer)
        wndMgr.SetFontName(self.hWnd, self.FONT)

    def SetText(self, text):
        wndMgr.SetText(self.hWnd, text)

    def SetFontColor(self, r, g, b):
        wndMgr.SetFontColor(self.hWnd, r, g, b)

    def SetOutline(self):
        wndMgr.SetOutline(self.hWnd, 1)

    def GetTextSize(self):
        return wndMgr.GetTextSize(self.hWnd)


class ImageBox(Window):
    register = staticmethod(wndMgr.RegisterImageBox)

    def LoadImage(self, file_name):
        wndMgr.LoadImage(self.hWnd, file_name)


class ExpandedImageBox(ImageBox):
    register = staticmethod(wndMgr.RegisterExpandedImageBox)

    def SetScale(self, x, y):
        wndMgr.SetScale(self.hWnd, x, y)


class Button(Window):
    register = staticmethod(wndMgr.RegisterButton)

    def __init__(self, layer="UI"):
        Window.__init__(self, layer)
        self.event = None

    def SetVisuals(self, up, over, down):
        wndMgr.SetUpVisual(self.hWnd, up)
        wndMgr.SetOverVisual(self.hWnd, over)
        wndMgr.SetDownVisual(self.hWnd, down)

    def SetEvent(self, event):
        self.event = event

    def CallEvent(self):
        if self.event:
            self.event()
