#!/usr/bin/env bash
# Installs glTF Transform's command line (npm's @gltf-transform/cli), which
# the tests use to write compressed copies of the project's models, into
# DIR/node_modules unless it is there, and prints the program's path last.
#   npm-tools.sh DIR
# Fails, saying why, where npm or the registry cannot be reached.
set -euo pipefail
dir=$1
program=$dir/node_modules/.bin/gltf-transform
if [ ! -x "$program" ]; then
  if ! command -v npm >/dev/null; then
    echo "npm is not installed (scripts/setup.sh installs it)"
    exit 1
  fi
  mkdir -p "$dir"
  timeout 300 npm install --prefix "$dir" --no-audit --no-fund --loglevel=error @gltf-transform/cli@4.5.1
fi
echo "$program"
