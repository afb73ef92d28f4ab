"""The demo: a login screen drawn for a few seconds, a screenshot, then the end."""
import sys


def say(text):
    print("demo: " + text)
    sys.stdout.flush()


def main():
    try:
        import app
    except ImportError:
        say("the application module is not built yet: nothing to show")
        return
    say("application module found")
