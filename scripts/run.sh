#!/usr/bin/env bash
# Builds the demo and starts it in its working directory (the build
# directory, which holds dwarf.x, its texture and the vertex programs).
# Arguments go to the demo (--model FILE, --out-of-step, --dual-quaternion,
# --shadows, --help); a model file is found relative to where this script was
# run.
#
# With a display this is the normal interactive program. Without one it runs
# on a virtual display: the three questions are asked as usual, each new
# window caption is printed, a screenshot is saved after a few seconds and
# the window is closed after about 20 seconds, as a window manager closes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
source "$root/scripts/model-argument.sh"
absolute_model_argument "$@"
# The demo, what it loads (the model, its texture, the vertex programs) and
# the window helper of a run without a display; not the tests and tools.
"$root/scripts/build.sh" hwskinning hwskin_xwin >/dev/null
cd "$build"
if [ -n "${DISPLAY:-}" ]; then
  exec ./hwskinning "${arguments[@]}"
fi
echo "No display: running on a virtual display (Xvfb)."
exec "$root/scripts/with-display.sh" "$root/scripts/run-headless.sh" "${arguments[@]}"
