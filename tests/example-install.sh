#!/usr/bin/env bash
# The example against the installed library: installs the build (its
# library, headers, vertex programs and package) into a temporary prefix,
# builds examples/cast by itself against it with find_package(HWSkin), and
# runs it once, for a few frames, on two models: the dwarf and a figure.
#   example-install.sh SOURCE_DIR BUILD_DIR [FLAGS]
# FLAGS: compiler and linker flags the build was made with (its sanitizers).
set -euo pipefail
source=$1
build=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$source/examples/cast" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher} -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build" -j 2 >/dev/null
for program in HWSkinV.glsl HWSkinV_lights.glsl HWSkin.hlsl HWSkin.vsh; do
  cmp "$source/media/$program" "$work/build/$program"
done

"$build/figuregen" "$work/figure.x" --height 2 >/dev/null
cd "$work/build"
./castexample --frames 20 "$build/dwarf.x" "$work/figure.x" >"$work/out.txt" 2>"$work/err.txt"
cat "$work/out.txt" "$work/err.txt"
grep -q "^Joint Num: 24," "$work/out.txt"
grep -q "^Joint Num: 3," "$work/out.txt"
grep -q "^Drew 20 frames of 6 characters\.$" "$work/out.txt"
if grep -q "engine" "$work/err.txt"; then
  echo "A model was left to the engine's skinning." >&2
  exit 1
fi
echo "The example built against the installed package and drew its cast."
