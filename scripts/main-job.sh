#!/usr/bin/env bash
# The main job on a session bus of its own (run.sh starts it under
# dbus-run-session): the scan service scans FOLDER into the embedded database
# of WORK, the automation server is asked for the scan and waited on, and the
# console front end writes the XML and HTML reports into WORK/reports.
set -euo pipefail
folder="$1"
work="$2"
checkout="$(cd "$(dirname "$0")/.." && pwd)"
bin="$checkout/build/bin"

agent_pid=""
stop_agent() {
  if [ -n "$agent_pid" ] && kill -0 "$agent_pid" 2>/dev/null; then
    kill -TERM "$agent_pid"
    wait "$agent_pid" 2>/dev/null || true
    echo "The scan service has stopped."
  fi
  "$bin/Harrowmere" -UNREGSERVER || true
}
trap stop_agent EXIT

# The embedded database and the connection string both programs read.
db="$work/data/Harrowmere.fdb"
echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" |
  FIREBIRD_LOCK="$work/fblock" isql-fb -q
cs="Provider=MSDASQL.1;User ID=SYSDBA;Persist Security Info=False;Extended Properties=\"Driver={Firebird/InterBase(r) driver};Dbname=$db;UID=SYSDBA\""
printf '%s' "$cs" | "$bin/Harrowmere" /CONNECTIONSTRING -
"$bin/Harrowmere" -REGSERVER

"$bin/service/HarrowmereAgent" >"$work/agent.log" 2>&1 &
agent_pid=$!

# The checkout's build folders (build, build-asan, ...) hold only what the
# build made from the checkout: when the scanned folder holds them, they are
# left out of the scan (and of the count on disk below). A path with ":" cannot
# be given as a pattern; such a checkout's build folders are scanned too.
excluded=""
if [[ "$checkout/" == "${folder%/}/"* && "$checkout" != *:* ]]; then
  excluded="$checkout/build"
  echo "Left out of the scan: the checkout's build folders ($excluded*)"
fi

# One bus connection asks for the scan and waits until the root's state says it ended.
/usr/bin/python3 "$(dirname "$0")/wait-for-scan.py" "$folder" 3600 "$excluded"

mkdir -p "$work/reports"
# The console waits as long as the reports take; a line shows they are at work.
/usr/bin/python3 "$(dirname "$0")/run-reports.py" "$work/reports" \
  "$bin/HarrowmereCmdLineParser" /NOGUI /XML "$work/reports/report.xml" /HTML "$work/reports/report.html" "$folder"
echo
echo "XML report:  $work/reports/report.xml"
echo "HTML report: $work/reports/report.html"
# The root's totals (the report's first size element) beside what find counts
# on disk, by apparent size: everything that is not a folder, as the scan
# records it: files, symbolic links (the link, not what it points to), and
# FIFOs, sockets and device nodes, which the scan records as files; a link to
# a folder is recorded among the folders.
if [ -n "$excluded" ]; then
  find "$folder" -path "$excluded*" -prune -o ! -type d ! \( -type l -xtype d \) -printf '%D:%i %s %y\n'
else
  find "$folder" ! -type d ! \( -type l -xtype d \) -printf '%D:%i %s %y\n'
fi | /usr/bin/python3 -c '
import sys
import xml.etree.ElementTree as ET
for _, element in ET.iterparse(sys.argv[1]):
    if element.tag == "SizeData":
        a = element.attrib
        print("The report counts {:,} bytes ({:,} allocated) in {:,} files and {:,} folders.".format(
            *(int(a.get(k, 0)) for k in ("Size", "Allocated", "Files", "Folders"))))
        break
else:
    print("The report holds no totals.")
rows = [line.split() for line in sys.stdin if line.strip()]
special = sum(1 for _, _, kind in rows if kind in ("p", "s", "b", "c"))
print("On disk (find: files, symbolic links, FIFOs, sockets and device nodes, each counted as a file as "
      "the scan does): {:,} bytes in {:,} files, {:,} of them FIFOs, sockets or device nodes.".format(
    sum(int(size) for _, size, _ in rows), len(rows), special))
# The scan counts a file with several hard links once (as du does): so does this line.
once = {inode: int(size) for inode, size, _ in rows}
print("On disk, each hard-linked file counted once: {:,} bytes.".format(sum(once.values())))
' "$work/reports/report.xml"

# The GUI on this run's database and settings, showing the scanned folder (on
# the desktop's own display, bus and runtime folder).
{
  echo '#!/usr/bin/env bash'
  echo '# Opens the GUI on the database and settings of one run of the main job.'
  printf 'export HARROWMERE_DATADIR=%q HARROWMERE_SYSCONFDIR=%q XDG_CONFIG_HOME=%q XDG_DATA_HOME=%q\n' \
    "$HARROWMERE_DATADIR" "$HARROWMERE_SYSCONFDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  printf 'exec %q %q "$@"\n' "$bin/Harrowmere" "$folder"
} >"$work/open-gui.sh"
chmod +x "$work/open-gui.sh"
echo "To open the GUI on this database: $work/open-gui.sh"
