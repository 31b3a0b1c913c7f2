#!/usr/bin/python3
"""Requests the scan of a folder from the automation server and waits, on one
bus connection, until the root's scan state says it has ended. While it waits
it shows one line of progress (rewritten in place on a terminal, every ten
seconds otherwise).

usage: wait-for-scan.py FOLDER [TIMEOUT-SECONDS [EXCLUDED-PATH]]
EXCLUDED-PATH (a path below FOLDER) and everything whose path starts with it
are left out of the scan.
Exit 0 when the scan ended, 1 on a failure or when the time ran out."""
import sys
import time

import dbus

from progress_line import progress


def main():
    folder = sys.argv[1].rstrip("/") + "/"
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 3600
    excluded = sys.argv[3] if len(sys.argv) > 3 else ""
    bus = dbus.SessionBus()
    app = dbus.Interface(bus.get_object("Harrowmere.Application", "/Application"), "Harrowmere.IApplication")
    if excluded:
        # The root with the service's defaults (no mount points followed, no
        # checksums, history kept, no change following) and one exclusion.
        app.AddRootToDatabase(folder, False, False, False, 0, False, excluded, "LOCALHOST", "", "", "")
    app.StartScan(folder)
    start = time.monotonic()
    deadline = start + timeout
    last_line = -10.0
    while time.monotonic() < deadline:
        app.ReloadRoots()
        index = app.GetRootID(folder)
        state = str(app.GetRootProperty(index, "ScanState"))
        last_scan = float(app.GetRootProperty(index, "LastScan"))
        elapsed = time.monotonic() - start
        if last_scan > 0:
            error = int(app.GetRootProperty(index, "LastError"))
            progress("The scan of %s ended after %d s: %s%s." % (
                folder, elapsed, state, " (error %d)" % error if error else ""), True)
            return 0
        if sys.stdout.isatty() or elapsed - last_line >= 10:
            if state == "not scanned yet":
                # The request waits until the service's next look at its roots.
                progress("Waiting for the scan service to start the scan of %s, %d s so far" % (folder, elapsed))
            else:
                progress("Scanning %s: %s, %d s so far" % (folder, state, elapsed))
            last_line = elapsed
        time.sleep(1)
    progress("", True)
    print("The scan of %s did not end within %d seconds." % (folder, timeout), file=sys.stderr)
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except dbus.DBusException as e:
        print("%s: %s" % (e.get_dbus_name(), e.get_dbus_message()), file=sys.stderr)
        sys.exit(1)
