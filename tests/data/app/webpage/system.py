# The web page's desktop run: a magenta game screen and a page over a rectangle of it, shown, moved and hidden, each
# step once its file appears in the folder (the test makes them one by one; all at once, the steps run back to back).
# At "end" the page shows again and the client exits with it on the screen. Once "colour" appears the game screen is
# painted cyan.
import os
import sys

import app
import grp

# The page's address: "page.url" when the test serves the page itself.
PAGE = open("page.url").read().strip() if os.path.exists("page.url") else "file://" + os.path.abspath("page.html")
STEPS = ["show", "move", "hide", "end"]


def say(text):
    print("web: " + text)
    sys.stdout.flush()


class Run:
    def __init__(self):
        self.step = 0
        self.frames = 0
        self.exit_frame = None

    def Update(self, x, y):
        self.frames += 1
        if self.exit_frame is not None:
            if self.frames >= self.exit_frame:
                app.Exit()
            return
        if self.step >= len(STEPS) or not os.path.exists(STEPS[self.step]):
            return
        name = STEPS[self.step]
        self.step += 1
        if name == "show":
            app.ShowWebPage(PAGE, (100, 80, 400, 280))
            say("shown %d" % app.IsWebPageMode())
        elif name == "move":
            app.MoveWebPage((300, 250, 500, 350))
            say("moved")
        elif name == "hide":
            app.HideWebPage()
            say("hidden %d" % app.IsWebPageMode())
        else:
            app.ShowWebPage(PAGE, (10, 10, 110, 110))
            say("shown again %d" % app.IsWebPageMode())
            self.exit_frame = self.frames + 30

    def Render(self):
        if os.path.exists("colour"):
            grp.SetColor(grp.GenerateColor(0.0, 1.0, 1.0, 1.0))
        else:
            grp.SetColor(grp.GenerateColor(1.0, 0.0, 1.0, 1.0))
        grp.RenderBar(0, 0, 800, 600)

    def ChangeCursor(self, cursor):
        pass


app.Create("webpage", 800, 600, 1)
run = Run()
app.SetMouseHandler(run)
say("ready")
app.Loop()
say("end after %d frames" % run.frames)
