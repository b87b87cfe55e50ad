#!/usr/bin/env bash
# A game that adds the repository to its own build (tests/game): only the
# library (its skinning, its clips and its morph targets) is defined and built, or with
# HWSKIN_GLTF and HWSKIN_SAFELOAD on, the components too; the game runs from an empty folder and draws with the
# vertex program.
#   game-subproject.sh SOURCE_DIR BUILD_DIR [FLAGS]
. "$(dirname "$0")/build-helpers.sh"
configure() {
  cmake -S "$source/tests/game" -B "$1" -DHWSKIN_SOURCE="$source" "${@:2}" "${cmake_flags[@]}" \
    >"$1.log" 2>&1 || { cat "$1.log" >&2; exit 1; }
}

# With the components asked for, their targets are defined too.
configure "$work/components" -DHWSKIN_GLTF=ON -DHWSKIN_SAFELOAD=ON \
  "-DEXPECTED_TARGETS=hwskin_animation hwskin_gltf hwskin_irrlicht hwskin_morph hwskin_safeload hwskin_skinning hwskin_tinygltf hwskin_xfile"

configure "$work/game" "-DEXPECTED_TARGETS=hwskin_animation hwskin_irrlicht hwskin_morph hwskin_skinning"
cmake --build "$work/game" -j 2 >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
mkdir "$work/empty"
cd "$work/empty"
"$work/game/game" --frames 5 "$build/dwarf.x" | tee "$work/out.txt"
grep -qx "The vertex program skins the character." "$work/out.txt"
echo "The game built the library as a subproject and drew with the vertex program from an empty folder."
