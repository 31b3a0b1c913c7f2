"""An outside client of the GUI program's automation objects, on one bus
connection.

walk ADDRESS ROOT REPORT: shows ROOT, expands it, walks it element by element
(files too) and prints, as JSON, every element's path, kind and size in bytes,
then the same after an include pattern of "*.txt", and the errors of a folder's
and a file's ID taken before that pattern reloaded the tree; the filtered root's XML report
goes to REPORT. Then the root's size under a pattern with quotes, and the
number of roots after it, and the root's "Filtered" property without a
pattern, under "*.txt" and under a pattern that lets every file through.

hold ADDRESS ROOT REPORT: shows ROOT, prints "ready" and waits to be killed.
"""
import json
import sys
import time

import dbus

NAME = "Harrowmere.Application"
FULL_PATH, SIZE = 1, 2


def walk(app, top):
    elements = {}

    def visit(element_id):
        folder = bool(app.IsFolder(element_id))
        path = str(app.GetFolderInformation(element_id, FULL_PATH, False))
        size = float(app.GetFolderInformation(element_id, SIZE, True))
        if folder or element_id % 2 == 1:
            elements[path] = {"folder": folder, "size": size}
        child = int(app.FirstChildID(element_id))
        while child != 0:
            visit(child)
            child = int(app.NextSiblingID(child))

    visit(top)
    return elements


def main():
    mode, address, root, report = sys.argv[1:5]
    bus = dbus.bus.BusConnection(address)
    app = dbus.Interface(bus.get_object(NAME, "/Application"), "Harrowmere.IApplication")
    app.SetVisible(False)
    app.SetSizeUnit("Byte")
    app.SetOption("OLEEnumerateSingleFiles", "1")
    app.SetRootDirectory(root)
    app.ExpandToLevel(-1)
    if mode == "hold":
        print("ready", flush=True)
        time.sleep(600)
        return 0
    top = int(app.RootFolderID())
    root_id = int(app.GetRootID(root))
    filtered = [bool(app.GetRootProperty(root_id, "Filtered"))]
    before = walk(app, top)
    stale = int(app.FirstChildID(top))
    stale_file = int(app.FirstChildID(int(app.GetIdByPath(root + "/sub/deep"))))
    # A folder's files sit below its files node (even IDs, as folders have).
    if stale_file % 2 == 0:
        stale_file = int(app.FirstChildID(stale_file))
    search = dbus.Interface(bus.get_object(NAME, app.Filter()), "Harrowmere.ISearchFilter")
    search.SetIncludePattern("*.txt")
    stale_error = []
    for call, element_id in ((app.FirstChildID, stale), (app.IsFolder, stale),
                             (app.GetCaption, stale_file)):
        try:
            call(element_id)
            stale_error.append("")
        except dbus.DBusException as e:
            stale_error.append(e.get_dbus_name())
    after = walk(app, int(app.RootFolderID()))
    filtered.append(bool(app.GetRootProperty(root_id, "Filtered")))
    app.XMLExport(report)
    # Quotes in a pattern are text to match, nothing more.
    search.SetIncludePattern("*'; DELETE FROM ROOTS; --*")
    quoted = float(app.GetFolderInformation(int(app.RootFolderID()), SIZE, True))
    search.SetIncludePattern("*")
    filtered.append(bool(app.GetRootProperty(root_id, "Filtered")))
    search.SetIncludePattern("")
    json.dump({"filtered": filtered, "before": before, "after": after, "stale": stale_error, "file": stale_file, "quoted": quoted,
               "roots": int(app.RootCount())}, sys.stdout)
    bus.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
