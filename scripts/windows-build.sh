#!/usr/bin/env bash
# Cross-builds the demo and its tools for 64-bit Windows, here on Debian.
#
# Installs what it needs (MinGW-w64, Wine, the source packages of the engine
# and of meshoptimizer),
# builds the engine once for Windows into build-windows/engine (a later run
# reuses it), builds the programs with CMake and cmake/mingw-w64.cmake into
# build-windows/build, and puts them with the vertex programs, dwarf.x (and
# its texture) and dwarf-acting.glb into the folder build-windows/hwskinning-windows and the zip
# beside it. The model is written by the generator built for this machine
# (in build/, or $BUILD_DIR). The programs are linked statically: they need
# no DLL beyond those of Windows and its DirectX runtime.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=${BUILD_DIR:-$root/build}
out=${WINDOWS_BUILD_DIR:-$root/build-windows}
engine=$out/engine
package=hwskinning-windows
toolchain=$root/cmake/mingw-w64.cmake

"$root/scripts/setup.sh" --windows
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Source packages, from the Debian archive that has the engine's package.
sourcesKnown() {
  if ! apt-get source --print-uris irrlicht >/dev/null 2>&1; then
    # "500 http://deb.debian.org/debian bookworm/main amd64 Packages"
    read -r uri suite < <(apt-cache policy libirrlicht-dev |
      awk '/^ +[0-9]+ (https?|file):/ { split($3, s, "/"); print $2, s[1]; exit }')
    # apt wants the key named as in the entry for the binary packages.
    key=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v RS= -v uri="$uri" 'index($0, uri) { if (match($0, /Signed-By: *[^\n]+/))
        print substr($0, RSTART + 10, RLENGTH - 10); exit }' | sed 's/^ *//')
    [ -n "$key" ] || key=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      grep -F " $uri " | grep -o 'signed-by=[^] ]*' | head -n 1 | cut -d= -f2 || true)
    echo "Adding the source packages of $uri $suite to apt."
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n%s' "$uri" "$suite" \
      "${key:+Signed-By: $key
}" | $sudo tee /etc/apt/sources.list.d/hwskinning-sources.sources >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
  fi
}
# unpackSource PACKAGE DIR: the package's source into DIR/source, once.
unpackSource() {
  [ -d "$2/source" ] && return
  sourcesKnown
  rm -rf "$2/download"
  mkdir -p "$2/download"
  (cd "$2/download" && apt-get source -q "$1")
  mv "$2/download/$1"-*/ "$2/source"
  rm -rf "$2/download"
}
unpackSource irrlicht "$engine"

# The engine as a static library with its Direct3D 9 and OpenGL drivers.
cmake -S "$root/cmake/engine" -B "$engine/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DIRRLICHT_SOURCE="$engine/source" >/dev/null
cmake --build "$engine/build" -j "$(nproc)"

# meshoptimizer, which orders triangles for the vertex cache, as a static
# library installed into build-windows/meshoptimizer/install.
meshopt=$out/meshoptimizer
unpackSource meshoptimizer "$meshopt"
cmake -S "$meshopt/source" -B "$meshopt/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$meshopt/install" >/dev/null
cmake --build "$meshopt/build" --target install -j "$(nproc)" >/dev/null

# The model is written on this machine.
"$root/scripts/setup.sh"
cmake -S "$root" -B "$host" >/dev/null
cmake --build "$host" --target hwskin_dwarfgen -j "$(nproc)"

# The glTF loader is built without Draco (HWSKIN_GLTF_DRACO=OFF): it names
# KHR_draco_mesh_compression as an extension it does not read.
cmake -S "$root" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DIRRLICHT_INCLUDE_DIR="$engine/source/include" -DIRRLICHT_LIBRARY="$engine/build/libIrrlicht.a" \
  -DIRRLICHT_STATIC=ON -DIRRLICHT_DEFINITIONS=IRR_COMPILE_WITH_DX9_DEV_PACK \
  -Dmeshoptimizer_DIR="$meshopt/install/lib/cmake/meshoptimizer" -DDWARFGEN_EXECUTABLE="$host/dwarfgen" \
  -DHWSKIN_GLTF_DRACO=OFF >/dev/null
cmake --build "$out/build" -j "$(nproc)"

# The programs (and the example of a game's own program) with their working
# directory's files, as a folder and a zip.
programs=(hwskinning.exe skincheck.exe hwskinbench.exe examples/cast/castexample.exe)
rm -rf "${out:?}/$package" "$out/$package.zip"
mkdir -p "$out/$package"
(cd "$out/build" && cp "${programs[@]}" HWSkinV.glsl HWSkinV_lights.glsl HWSkinMorphs.glsl HWSkin.hlsl HWSkin.vsh dwarf.x dwarf.tga dwarf-acting.glb "$out/$package/")
(cd "$out/$package" && x86_64-w64-mingw32-strip "${programs[@]##*/}")
(cd "$out" && zip -q -r "$package.zip" "$package")
echo "Windows build: $out/$package ($(cd "$out/$package" && ls | paste -sd' ')) and $out/$package.zip"
