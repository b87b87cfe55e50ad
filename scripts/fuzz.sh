#!/usr/bin/env bash
# Fuzzes the glTF loader for a bounded time: builds the libFuzzer target with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, has
# the tests write the seed corpus (test_gltf_loader's and
# test_gltf_compressed's FuzzSeedsLoad), and runs the fuzzer from it and from
# the inputs it found before.
#   fuzz.sh [SECONDS]   (default 60)
# An input that makes the loader fail is left in build-fuzz/crashes/: copy it
# to fuzz/regressions/, where test_gltf_loader replays every one.
#   fuzz.sh SECONDS xsets
# fuzzes the scanner that finds a text .x file's AnimationSets instead, from
# fuzz/xsets-seeds/ and the build's dwarf.x; what fails it is left in
# build-fuzz/crashes-xsets/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
target=${2:-gltf}
build=$root/build-fuzz
tests=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target "${target}_fuzzer" -j "$(nproc)"

if [ "$target" = xsets ]; then
  corpus=$build/corpus-xsets
  seeds=$build/seeds-xsets
  rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$build/crashes-xsets"
  cp "$root"/fuzz/xsets-seeds/* "$seeds"
  # The dwarf's start, within the inputs' size.
  [ -f "$tests/dwarf.x" ] && head -c 65536 "$tests/dwarf.x" >"$seeds/dwarf-start.x"
  cd "$build"
  exec "$build/xsets_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -print_coverage=0 -artifact_prefix="$build/crashes-xsets/" "$corpus" "$seeds"
fi

seeds=$build/seeds
corpus=$build/corpus
rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$build/crashes"
for seeder in test_gltf_loader test_gltf_compressed; do
  DEMO_SOURCE_DIR=$root GLTF_SEED_DIR=$seeds "$tests/tests/$seeder" --gtest_filter='*FuzzSeedsLoad' >/dev/null
done
cd "$build"
# The loader's messages go nowhere (-close_fd_mask=3); libFuzzer's own report
# stays on standard error. Inputs are at most 64 KB.
"$build/gltf_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -close_fd_mask=3 -print_final_stats=1 -print_coverage=0 -artifact_prefix="$build/crashes/" \
  "$corpus" "$seeds" "$root/fuzz/regressions"
