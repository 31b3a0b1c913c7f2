#!/usr/bin/env bash
# The main job on a session bus of its own (run.sh starts it under
# dbus-run-session): the scan service scans FOLDER into the embedded database
# of WORK, the automation server is asked for the scan and waited on, and the
# console front end writes the XML and HTML reports into WORK/reports.
set -euo pipefail
folder="$1"
work="$2"
bin="$(cd "$(dirname "$0")/.." && pwd)/build/bin"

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

# One bus connection asks for the scan and waits until the root's state says it ended.
/usr/bin/python3 "$(dirname "$0")/wait-for-scan.py" "$folder" 3600

mkdir -p "$work/reports"
"$bin/HarrowmereCmdLineParser" /NOGUI /XML "$work/reports/report.xml" /HTML "$work/reports/report.html" "$folder"
echo
echo "XML report:  $work/reports/report.xml"
echo "HTML report: $work/reports/report.html"
totals="$(grep -m1 -o '<SizeData [^>]*>' "$work/reports/report.xml" || true)"
echo "Report totals: $totals"
files_bytes="$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')"
echo "Files on disk: $files_bytes bytes in $(find "$folder" -type f | wc -l) files (du --apparent-size of the files alone)"
