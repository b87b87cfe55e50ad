#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   setup.sh            the Linux build, its tests and tools
#   setup.sh --windows  also the Windows cross build (MinGW-w64) and Wine
#   setup.sh --blender  also Blender, which writes the tests' Blender models
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libirrlicht-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev libxres-dev libxcomposite-dev
  libgtest-dev googletest
  xvfb xauth x11-utils imagemagick
  glslang-tools
  python3
  valgrind
  locales
  gnuplot-nox
  libtinygltf-dev nlohmann-json3-dev libstb-dev
  libmeshoptimizer-dev libdraco-dev gltfpack
  clang libclang-rt-14-dev
)
# npm installs glTF Transform for the tests (scripts/npm-tools.sh); Node.js
# from elsewhere may bring its own npm.
command -v npm >/dev/null || packages+=(nodejs npm)
if [ "${1:-}" = --windows ]; then
  # dpkg-dev unpacks the engine's source package; zip packs the result.
  packages+=(mingw-w64 g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev zip wine wine64)
fi
if [ "${1:-}" = --blender ]; then
  # Blender's glTF exporter needs NumPy.
  packages+=(blender python3-numpy)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Another install on the machine holds dpkg's lock for a while: wait for it.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
