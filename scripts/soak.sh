#!/usr/bin/env bash
# The long soak: the demo's crowd of a cast (the acting dwarf, and the figure
# as a glTF file), out of step, lit, acting as the demo's --acting crowd and
# fading into another clip every few seconds, drawn for MINUTES (default 10)
# on a virtual display when there is no display, its memory sampled every
# 10 s; the last lines say how fast the heap in use and the resident size
# grew after the first minute, and the least heap in use over the first and
# the last turn of the camera (see bench/lifetime.cpp). The test command runs
# 72 s of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" hwskinlife hwskin_figuregen >/dev/null
cd "$build"
mkdir -p soak-out
./figuregen soak-out/figure.glb >/dev/null
"$root/scripts/with-display.sh" ./hwskinlife soak "${1:-10}" --acting --model dwarf-acting.glb --model soak-out/figure.glb \
  | tee soak-out/soak.csv
