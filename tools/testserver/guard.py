"""A check that raises has judged nothing: named() and whole() run a check and turn its exception into a failure that
names the shot (or the shots) it was judging, the check and where it broke off, so the run fails on any picture a
check cannot take, never passes for it, and the other checks and shots are still judged. The tour's and the demo's
checks run each check through them."""
import os
import traceback

import tally

# The words a failure of a check that raised begins with after its shot ("<shot>: the check ... raised ..."):
# faults.py counts it as no catch.
RAISED = "the check %s raised %s"


def failure(what, check, error):
    """'<what>: the check <module.name> raised <error>: <message> (<file>:<line>, the innermost frame)'."""
    frames = traceback.extract_tb(error.__traceback__)
    where = " (%s:%d)" % (os.path.basename(frames[-1].filename), frames[-1].lineno) if frames else ""
    name = "%s.%s" % (getattr(check, "__module__", "?"), getattr(check, "__qualname__", repr(check)))
    return "%s: %s: %s%s" % (what, RAISED % (name, type(error).__name__), error, where)


def whole(what, check, *args, **kwargs):
    """check(*args, **kwargs)'s problems as it names them, or one failure naming what it judged (a run's shots, its
    log) when it raises."""
    try:
        return list(check(*args, **kwargs))
    except Exception as error:  # noqa: BLE001 - any exception of a check is its failure on these shots
        return [failure(what, check, error)]


def named(shot, check, *args, **kwargs):
    """check(*args, **kwargs)'s problems of one shot, each named "<shot>: <problem>", or one failure naming the shot
    when it raises; what it judges is counted for the shot (tally.py)."""
    try:
        with tally.shot(shot):
            return ["%s: %s" % (shot, problem) for problem in check(*args, **kwargs)]
    except Exception as error:  # noqa: BLE001 - any exception of a check is its failure on this shot
        return [failure(shot, check, error)]


def reading(check, says, errors=(ValueError,)):
    """The check, where it raises one of errors (a record beside its shot broken, which records_check.py names too)
    giving that as one problem, "<says>: <error>", instead; the shot is judged no further by it."""
    def judged(*args, **kwargs):
        try:
            return check(*args, **kwargs)
        except errors as error:
            return ["%s: %s" % (says, error)]
    judged.__module__ = getattr(check, "__module__", "?")
    judged.__qualname__ = getattr(check, "__qualname__", repr(check))
    return judged
