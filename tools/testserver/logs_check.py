"""The client's error log ("syserr.txt" in its folder): a line of the client's own ("MMDD HH:MM:SSSSS :: ") or a
script traceback fails the run, but the trace of a frame far behind ("FrameSkip", a busy machine); what libraries
print there themselves, such as a sound library missing its device, is shown and passes. Read by the tour's and the
demo's checks."""
import os
import re

ERROR_LINE = re.compile(r"^\d{4} \d\d:\d\d:\d{5} :: |^Traceback|^\s+File \"|Error: ")


# The log's own trace of a frame far behind, written off: a busy machine, not a fault.
TRACE_LINE = re.compile(r"^\d{4} \d\d:\d\d:\d{5} :: FrameSkip ")


def log_problems(folder, who="demo check"):
    """The client's error lines in the folder's "syserr.txt"; other lines there are shown and pass."""
    found = []
    syserr = os.path.join(folder, "syserr.txt")
    if os.path.exists(syserr):
        with open(syserr, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip() for line in f if line.strip()]
        for line in lines:
            if TRACE_LINE.search(line):
                continue
            if ERROR_LINE.search(line):
                found.append("syserr.txt: " + line)
            else:
                print("%s: syserr.txt, not the client's: %s" % (who, line))
    return found
