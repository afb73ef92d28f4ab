"""The login screen: its shot taken. Its windows (the background, the account's and the password's fields, the
button) are judged with every shot's (windows_check.py), and what its layout must list with its records
(records_check.py)."""
import os

import records


def problems(folder):
    """The login's shot taken."""
    if not os.path.exists(os.path.join(folder, "screenshot", records.LOGIN_SHOT)):
        return ["no screenshot of the login screen (%s)" % records.LOGIN_SHOT]
    return []
