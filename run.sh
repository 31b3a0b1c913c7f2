#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Cache hits across checkouts in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

echo
echo "Harrowmere is at an early stage: the core, file-system and database libraries are built and"
echo "tested (./test.sh). Scanning a folder into the database and exporting a report are not"
echo "built yet, so there is no main job to run today."
