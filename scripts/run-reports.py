#!/usr/bin/python3
"""Runs the console front end that writes the main job's reports and shows
that it is at work: one line with the time so far and the bytes the reports
hold, written or being written (rewritten in place on a terminal, every ten
seconds otherwise). What the console prints goes through as it is.

usage: run-reports.py REPORT-FOLDER CONSOLE [ARGUMENT...]
Exit: the console's exit code."""
import os
import subprocess
import sys
import time

from progress_line import progress


def megabytes(folder):
    """The bytes of the folder's files, the work files of reports included."""
    total = 0
    try:
        with os.scandir(folder) as entries:
            for entry in entries:
                try:
                    if entry.is_file(follow_symlinks=False):
                        total += entry.stat(follow_symlinks=False).st_size
                except OSError:
                    pass  # a work file renamed meanwhile
    except OSError:
        pass
    return total / 1e6


def main():
    folder = sys.argv[1]
    start = time.monotonic()
    console = subprocess.Popen(sys.argv[2:])
    last_line = 0.0
    while True:
        try:
            code = console.wait(timeout=1)
            break
        except subprocess.TimeoutExpired:
            pass
        elapsed = time.monotonic() - start
        if sys.stdout.isatty() or elapsed - last_line >= 10:
            progress("Writing the reports: %d s so far, %.1f MB written" % (elapsed, megabytes(folder)))
            last_line = elapsed
    if code < 0:
        code = 128 - code  # ended by a signal, as a shell reports it
    progress("The reports took %d s (%.1f MB)%s." % (
        time.monotonic() - start, megabytes(folder), "" if code == 0 else ", exit code %d" % code), True)
    return code


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        # Ctrl-C reached the console too: it ends its instance.
        sys.exit(130)
