"""The logo movie before the login screen: "logo.mpg" of the client's folder, or the file named with "--logo NAME"
("--logo none" skips it). The call returns after the movie's last frame."""
import os

import app

import demobase

DEFAULT_LOGO = "logo.mpg"


def play():
    name = demobase.command_line_value("logo") or DEFAULT_LOGO
    if name == "none" or not os.path.isfile(name):
        return
    app.OnLogoOpen(name)
    app.OnLogoUpdate()
    demobase.trace("logo movie played")
