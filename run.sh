#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job.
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
cmake --build --preset default -j "$(nproc)"

echo
echo "Scanning $folder into a fresh embedded database with the service's scan job; the totals"
echo "below are read back from the database. (Report export is not built yet.)"
echo
./build/bin/harrowmere-bench scan "$folder"
