# Sourced by the scripts that build a game against the library:
#   SCRIPT SOURCE_DIR BUILD_DIR [FLAGS]
# FLAGS: compiler and linker flags the build was made with (its sanitizers).
# Sets source, build, flags, work (a temporary folder, removed at the end)
# and cmake_flags, the flags and compiler launcher of the build for another
# CMake project.
set -euo pipefail
source=$1
build=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake_flags=(${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher} -DCMAKE_CXX_FLAGS="$flags"
  -DCMAKE_EXE_LINKER_FLAGS="$flags")
