"""How many shots each judgement judged, of those where its thing is in view: a judgement that stands down (too little
of its thing shows, a slow frame drew too little of it) says so here, and a run in which one judged none of the shots
where its thing is in view fails naming it. The checks call in_view() and judged() with the judgement's name as they
judge a shot; guard.named() says which shot that is (shot()), and the tour's and the demo's checks read the counts
(lines(), problems()) after their run. A judgement asked for outside a shot (a check's own test) is counted nowhere."""
import contextlib
import os

# What each judgement judges, by its name: the thing whose shots are counted.
JUDGEMENTS = {
    "fog": "the fog over the ground seen through it, on each shot of a fixed place",
    "ground light": "the near ground's light against clean runs of the same place",
    "ground detail": "the near ground's texture detail against clean runs of the same place",
    "shadow": "the main character's shadow at its feet",
    "figures": "each figure's texture, head and clothes' colour",
    "stance": "the stance of the main character told to walk, between its stride shots",
    "shape": "each figure's shape against its model posed by the motions the game plays",
    "parts": "each figure's skin and clothes against their pictures, where its posed model puts them",
    "digits": "each listed damage digit, lit and showing its own digit",
    "damage": "the damage's digits read as the number the step dealt",
    "texts": "each text read as its string",
    "water hue": "the lake's colour against the hue of its pictures",
    "water under figures": "the lake under each figure standing before it",
    "tree detail": "each tree within the trees' far limit at its nearest level of detail, a trunk of bark",
    "sky hue": "the sky's hue against its gradient in the map's environment file",
    "shadow side": "the main character's shadow on the side away from the sun of the map's environment file",
    "clothes": "each character's clothes in the colour of the race the server sent",
    "weapon": "what a character holds, as the server sent it, drawn along its hand in its pictures' colour",
    "splat": "the ground's layers, each showing its texture's colour where the map's tiles put it",
    "minimap": "the minimap's disc against its map pictures",
    "minimap marks": "the minimap's marks in their picture's and their kind's colours",
    "windows": "each window of the layout against its picture or colour",
    "faces": "each figure lit as its faces turned to the eye are",
    "names": "each figure's name read over its head",
    "effects": "each effect's sparks adding light to what lies under them",
}

_shots = []
_in_view, _judged = {}, {}
# Why a judgement could not judge a shot where its thing is in view, by judgement and shot.
_why = {}


def reset():
    """Forget every count (a run's checks begin)."""
    _shots.clear()
    _in_view.clear()
    _judged.clear()
    _why.clear()


@contextlib.contextmanager
def shot(name):
    """The shot the checks judge until the block ends."""
    _shots.append(name)
    try:
        yield
    finally:
        _shots.pop()


def in_view(judgement, at=None):
    """The judgement's thing is in view on the shot (at, or the one being judged)."""
    at = at or (_shots[-1] if _shots else None)
    if at is not None:
        _in_view.setdefault(judgement, set()).add(at)


def judged(judgement, at=None):
    """The judgement judged the shot (at, or the one being judged): its thing is in view there too."""
    at = at or (_shots[-1] if _shots else None)
    if at is not None:
        in_view(judgement, at)
        _judged.setdefault(judgement, set()).add(at)


def stood_down(judgement, why, at=None):
    """The judgement's thing is in view on the shot (at, or the one being judged) but it could not be judged, for the
    reason why: problems() names it."""
    at = at or (_shots[-1] if _shots else None)
    if at is not None:
        in_view(judgement, at)
        _why.setdefault(judgement, {})[at] = why


def lines():
    """A line a judgement (each of JUDGEMENTS, and any other counted): on how many of the shots where its thing is in
    view it judged."""
    return ["%s: judged on %d of the %d shots where it is in view (%s)" % (
        name, len(_judged.get(name, ())), len(_in_view.get(name, ())), JUDGEMENTS.get(name, name))
        for name in sorted(set(JUDGEMENTS) | set(_in_view))]


def problems():
    """Each judgement that judged none of the shots where its thing is in view, named with those shots."""
    return ["the %s judgement (%s) judged none of the %d shots where it is in view: %s" % (
        name, JUDGEMENTS.get(name, name), len(shots), ", ".join(sorted(os.path.basename(s) for s in shots))) +
        "".join(" (%s: %s)" % (os.path.basename(at), why) for at, why in sorted(_why.get(name, {}).items()))
        for name, shots in sorted(_in_view.items()) if not _judged.get(name)]
