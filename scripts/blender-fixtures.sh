#!/usr/bin/env bash
# Writes the tests' Blender models again (tools/blender/*.glb, and the
# face's reference, face-reference.json), with Debian's Blender, installed
# first if missing. The files are committed: the test command does not need
# Blender.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --blender
blender -b --factory-startup --python "$root/tools/blender/walker.py" -- "$root/tools/blender"
blender -b --factory-startup --python "$root/tools/blender/face.py" -- "$root/tools/blender"
