#!/usr/bin/env bash
# Installs what is needed, builds the programs, and runs the main job.
set -euo pipefail
# The folder to scan, taken before changing into the checkout: default, the current folder.
folder="$(realpath -- "${1:-.}")"
cd "$(dirname "$0")"

bash scripts/install-deps.sh
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Cache hits across checkouts in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
cmake --preset default >/dev/null
# Only what the main job runs: the three programs and the table-creation
# scripts the scan service reads (./test.sh builds the tests too).
cmake --build --preset default -j "$(nproc)" --target Harrowmere HarrowmereAgent HarrowmereCmdLineParser hm_db_scripts

# One folder holds the database, the settings and the reports of this run.
work="$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-run-XXXXXX")"
echo
echo "Scanning $folder with the scan service and reporting it through the automation server;"
echo "database, settings and reports: $work"
echo
export HARROWMERE_DATADIR="$work/data" HARROWMERE_SYSCONFDIR="$work/etc" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HARROWMERE_DATADIR" "$HARROWMERE_SYSCONFDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/fblock"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# A bus of its own, which also reads the activation files written into XDG_DATA_HOME;
# its notes go to bus.log in the work folder.
HM_BUS_LOG="$work/bus.log" QT_QPA_PLATFORM=offscreen \
  dbus-run-session --dbus-daemon="$PWD/scripts/logged-dbus-daemon.sh" -- bash scripts/main-job.sh "$folder" "$work"
