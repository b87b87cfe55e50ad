#!/usr/bin/env bash
# Regenerates every picture that README.md and docs/*.md show, on this
# machine, and the table the chart is drawn from:
#   docs/crowd-hardware-lit.png  the demo's window, hardware skinning, lit
#   docs/skincheck-figure.png    skincheck of the 2-unit swaying figure
#                                (figuregen --height 2), its defaults
#   docs/twisted-tube.png        skincheck --dual-quaternion of the twisted tube
#   docs/bench.png, bench.csv    the chart and table of a full benchmark run
# and rewrites the line of docs/benchmark.md that starts "Chart measured on "
# with the machine, the renderer, the date, the commit and this command.
# Arguments go to the benchmark (the default, the full run, takes about ten
# minutes; --out-of-step doubles it). Nothing in docs/ changes unless every
# step works.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/docs-images.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The page whose line under the chart is rewritten at the end.
page="$root/docs/benchmark.md"
grep -q '^Chart measured on ' "$page" || {
  echo "docs-images.sh: docs/benchmark.md has no line starting \"Chart measured on \"." >&2
  exit 1
}

"$root/scripts/build.sh" >/dev/null

# The demo as a user starts it: OpenGL, hardware skinning, lighting on; the
# window is photographed after five seconds of animation.
echo "Screenshot of the demo..."
rm -f "$build/screenshot.png"
(cd "$build" && printf '2\n1\n1\n' | SHOT_AFTER=5 CLOSE_AFTER=6 \
  "$root/scripts/with-display.sh" "$root/scripts/run-headless.sh") >"$work/demo.log" 2>&1 || {
  cat "$work/demo.log" >&2
  echo "docs-images.sh: the demo run failed." >&2
  exit 1
}
if [ ! -s "$build/screenshot.png" ]; then
  cat "$work/demo.log" >&2
  echo "docs-images.sh: the demo run left no screenshot." >&2
  exit 1
fi
mv "$build/screenshot.png" "$work/crowd-hardware-lit.png"

# The engine's log names the OpenGL version and, on the next line, the
# renderer ("llvmpipe (...): Mesa/X.org").
opengl=$(sed -n 's/^Using renderer: //p' "$work/demo.log")
renderer=$(sed -n '/^Using renderer:/{n;s/: [^:]*$//;p;q}' "$work/demo.log")
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri | sed 's/-.*//')
cpu=$(grep -m1 '^model name' /proc/cpuinfo | sed 's/.*: //' || true)
. /etc/os-release
machine="$PRETTY_NAME, $(nproc) cores${cpu:+ ($cpu)}, Mesa $mesa $renderer, $opengl"

# skincheck's comparison of a generated model, kept as $work/NAME.png:
#   skincheck_picture NAME "WHAT" "FIGUREGEN ARGS" [SKINCHECK ARGS...]
skincheck_picture() {
  local name=$1 what=$2 generate=$3
  shift 3
  echo "skincheck of $what..."
  # shellcheck disable=SC2086 # the figuregen arguments are words
  "$build/figuregen" "$work/$name.x" $generate
  "$root/scripts/with-display.sh" "$build/skincheck" "$work/$name.x" "$@" --out "$work/$name" \
    >"$work/$name.log" 2>&1 || {
    cat "$work/$name.log" >&2
    echo "docs-images.sh: skincheck of $what failed." >&2
    exit 1
  }
  mv "$work/$name/compare.png" "$work/$name.png"
}

# The twisted tube at mid-twist: hardware skinning's dual quaternion blend
# beside the engine's linear blend.
skincheck_picture twisted-tube "the twisted tube" "--twist 150" --frame 30 --dual-quaternion
# The swaying figure, 2 units tall, as skincheck draws it by default: a
# third of the way through its animation, lighting off.
skincheck_picture skincheck-figure "the swaying figure" "--height 2"

echo "Benchmark on $machine..."
"$root/scripts/bench.sh" --out "$work/bench" "$@"
"$root/scripts/bench-chart.sh" "$work/bench/bench.csv" "$work/bench.png" "$machine"

# The line under the chart names the machine, the day, the commit measured
# and the command.
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$root" diff --quiet HEAD 2>/dev/null || commit="$commit with changes"
line="Chart measured on $machine; $(date -u +%Y-%m-%d), commit $commit, made by \`./scripts/docs-images.sh${*:+ $*}\`."
mkdir -p "$root/docs"
mv "$work/crowd-hardware-lit.png" "$work/skincheck-figure.png" "$work/twisted-tube.png" "$work/bench.png" "$root/docs/"
cp "$work/bench/bench.csv" "$root/docs/bench.csv"
LINE="$line" awk '/^Chart measured on /{ $0 = ENVIRON["LINE"] } { print }' "$page" >"$work/benchmark.md"
cat "$work/benchmark.md" >"$page"
echo "Written: docs/crowd-hardware-lit.png, docs/skincheck-figure.png, docs/twisted-tube.png, docs/bench.png," \
  "docs/bench.csv; docs/benchmark.md: $line"
