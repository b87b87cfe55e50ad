#!/usr/bin/env bash
# Builds everything and runs the whole test suite, on a virtual display when
# there is no display; then builds it again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the suite once more (SANITIZERS=0 skips
# that second run). Arguments go to ctest.
#
# The suite also runs the Windows build of the demo under Wine: the build is
# made first by scripts/windows-build.sh (WINDOWS=0 leaves it and its test
# out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
windows_demo=""
if [ "${WINDOWS:-1}" != 0 ]; then
  "$root/scripts/windows-build.sh"
  windows_demo=${WINDOWS_BUILD_DIR:-$root/build-windows}/hwskinning-windows
fi
CMAKE_ARGS="${CMAKE_ARGS:-} -DWINDOWS_DEMO_DIR=$windows_demo" "$root/scripts/build.sh"
(cd "$build" && "$root/scripts/with-display.sh" ctest --output-on-failure --no-tests=error "$@")
if [ "${SANITIZERS:-1}" != 0 ]; then
  "$root/scripts/test-sanitizers.sh" "$@"
fi
