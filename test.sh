#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# Usage: ./test.sh [preset]   (default: the plain optimised build that CI runs)
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-default}"

bash scripts/install-deps.sh

export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Cache hits across checkouts in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" --timeout 600
