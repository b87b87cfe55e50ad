#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there, on a virtual display when
# there is no display. Arguments go to ctest.
#
# The demo binaries the tests start are sanitized too. A sanitizer error or
# a leak ends any program with exit code 66, which no program here uses, so
# the test that ran it fails. Leaks that belong to the engine, Mesa or the
# system libraries are suppressed in tests/sanitizers/lsan.supp.
#
# Mesa unloads its OpenGL driver when a window closes, and what the driver
# keeps in its static data would then show up as leaks of an unknown module:
# a small library preloaded into every program (tests/sanitizers/keeploaded.c)
# keeps every library loaded until the end (verify_asan_link_order=0 lets it
# stand before the sanitizer runtime).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan

"$root/scripts/setup.sh"
export ASAN_OPTIONS="exitcode=66:detect_leaks=1:check_initialization_order=1:strict_string_checks=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="exitcode=66:halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="exitcode=66:suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
cmake -S "$root" -B "$build" -DSANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
keep_loaded=$build/libkeeploaded.so
cc -shared -fPIC -Wall -Wextra -Werror -o "$keep_loaded" "$root/tests/sanitizers/keeploaded.c"
"$root/scripts/with-display.sh" env LD_PRELOAD="$keep_loaded" ctest --output-on-failure --no-tests=error "$@"
