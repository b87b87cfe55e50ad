#!/usr/bin/env bash
# Builds into build/ (or $BUILD_DIR), which is also the demo's working
# directory: the targets named, or everything (the program, the tools and the
# tests) when none is.
#   build.sh                       everything
#   build.sh hwskinning hwskin_xwin   only these and what they depend on
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)" ${1:+--target "$@"}
