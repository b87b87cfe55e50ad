#!/usr/bin/env bash
# The examples against the installed library: installs the build (its
# library, components, headers and package) into a temporary prefix, checks
# that only the public headers are installed and that each compiles by
# itself, builds examples/cast and examples/minimal by themselves against it
# with find_package(HWSkin), and runs them for a few frames from an empty
# folder: the vertex programs come from the library, not from beside them.
#   examples-installed.sh SOURCE_DIR BUILD_DIR [FLAGS]
. "$(dirname "$0")/build-helpers.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
headers=$(cd "$work/prefix/include" && find . -type f | sort | tr '\n' ' ')
expected="./hwskin/ClipPlayer.h ./hwskin/Clips.h ./hwskin/GltfLoader.h ./hwskin/HWSkinCB.h ./hwskin/Heap.h ./hwskin/LevelOfDetail.h ./hwskin/MemoryUse.h ./hwskin/MorphWeights.h ./hwskin/Morphing.h ./hwskin/Morphs.h ./hwskin/SafeLoad.h ./hwskin/SharedPoses.h ./hwskin/Skinning.h ./hwskin/XLoader.h "
if [ "$headers" != "$expected" ]; then
  echo "Installed headers: $headers; expected: $expected" >&2
  exit 1
fi
engine=$(sed -n 's/^IRRLICHT_INCLUDE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
for header in $headers; do
  echo "#include <${header#./}>" | c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$work/prefix/include" \
    -isystem "$engine" -x c++ -
done

for example in cast minimal; do
  cmake -S "$source/examples/$example" -B "$work/$example" -DCMAKE_PREFIX_PATH="$work/prefix" \
    "${cmake_flags[@]}" >/dev/null
  cmake --build "$work/$example" -j 2 >/dev/null
done

"$build/figuregen" "$work/figure.x" --height 2 >/dev/null
mkdir "$work/empty"
cd "$work/empty"
"$work/cast/castexample" --frames 20 "$build/dwarf.x" "$work/figure.x" >"$work/out.txt" 2>"$work/err.txt"
"$work/minimal/minimalexample" --frames 5 "$build/dwarf.x" >>"$work/out.txt" 2>>"$work/err.txt"
cat "$work/out.txt" "$work/err.txt"
grep -qx "Column 1: skinned by the vertex program, 24 joints." "$work/out.txt"
grep -qx "Column 2: skinned by the vertex program, 3 joints." "$work/out.txt"
grep -qx "Drew 20 frames of 6 characters." "$work/out.txt"
grep -qx "The vertex program skins the character." "$work/out.txt"
if [ -s "$work/err.txt" ] || [ -n "$(ls -A "$work/empty")" ]; then
  echo "The examples said something on standard error, or left files in their working directory." >&2
  exit 1
fi
echo "The examples built against the installed package and drew with the vertex program from an empty folder."
