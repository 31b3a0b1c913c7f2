#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job.
set -euo pipefail
# The folder to walk, taken before changing into the checkout: default, the current folder.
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
echo "Scanning into the database and exporting a report are not built yet. What runs today is the"
echo "walk of a folder through the enumerators, as a scan will do it:"
echo
./build/bin/harrowmere-bench enumerate "$folder"
