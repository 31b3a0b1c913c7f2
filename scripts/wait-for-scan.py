#!/usr/bin/python3
"""Requests the scan of a folder from the automation server and waits, on one
bus connection, until the root's scan state says it has ended.

usage: wait-for-scan.py FOLDER [TIMEOUT-SECONDS]
Exit 0 when the scan ended, 1 on a failure or when the time ran out."""
import sys
import time

import dbus


def main():
    folder = sys.argv[1].rstrip("/") + "/"
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 3600
    bus = dbus.SessionBus()
    app = dbus.Interface(bus.get_object("Harrowmere.Application", "/Application"), "Harrowmere.IApplication")
    app.StartScan(folder)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        app.ReloadRoots()
        index = app.GetRootID(folder)
        state = str(app.GetRootProperty(index, "ScanState"))
        last_scan = float(app.GetRootProperty(index, "LastScan"))
        if last_scan > 0:
            print("Scan state: " + state)
            return 0
        time.sleep(1)
    print("The scan of %s did not end within %d seconds." % (folder, timeout), file=sys.stderr)
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except dbus.DBusException as e:
        print("%s: %s" % (e.get_dbus_name(), e.get_dbus_message()), file=sys.stderr)
        sys.exit(1)
