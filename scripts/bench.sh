#!/usr/bin/env bash
# Builds the benchmark and runs the skinning benchmark in the demo's working
# directory, on a virtual display when there is no display, then draws its
# table as a chart, bench.png beside bench.csv. Arguments go to the benchmark
# (--frames N, --warmup N, --repeat N, --sizes 42,168,672, --out DIR,
# --out-of-step, --dual-quaternion, --lod, --model FILE, --animation NAME; the
# default DIR is bench-out in the build directory, a model file is found
# relative to where this script was run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
source "$root/scripts/model-argument.sh"
absolute_model_argument "$@"
"$root/scripts/build.sh" hwskinbench >/dev/null
cd "$build"

out=bench-out
for ((i = 0; i + 1 < ${#arguments[@]}; ++i)); do
  [ "${arguments[i]}" != --out ] || out=${arguments[i + 1]}
done
mkdir -p "$out"
"$root/scripts/with-display.sh" ./hwskinbench --out "$out" "${arguments[@]}"
"$root/scripts/bench-chart.sh" "$out/bench.csv" "$out/bench.png"
echo "Chart: $(cd "$out" && pwd)/bench.png"
