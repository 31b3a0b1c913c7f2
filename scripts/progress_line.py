"""One line of progress of a long step of the main job: rewritten in place on
a terminal, a line of its own otherwise."""
import sys


def progress(text, final=False):
    if sys.stdout.isatty():
        sys.stdout.write("\r\033[K" + text + ("\n" if final else ""))
    else:
        sys.stdout.write(text + "\n")
    sys.stdout.flush()
