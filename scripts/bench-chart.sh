#!/usr/bin/env bash
# Draws the benchmark's table as a chart:  bench-chart.sh CSV PNG [NOTE]
#
# Frames per second by crowd size, one line per skinning mode (hardware,
# hardware-dq for its dual quaternion blend, engine, none), lighting off
# and lighting on side by side; NOTE (for example the machine) goes under the
# title. Columns are found by their names in the header: mode, lighting,
# characters and fps, and crowd when present, whose out-of-step runs get
# dashed lines of their own beside the in-step ones, shadows when present,
# whose runs with shadows get dotted lines, and lod when present, whose runs
# at levels of detail get thin lines. A row whose drawn column
# names another skinning than its mode (the mode did not run) is left out,
# with a note; the rows of posing (--posing), which draw nothing, are left out.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 CSV PNG [NOTE]" >&2
  exit 2
fi
csv=$1
png=$2
note=${3:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-chart.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One file per lighting, mode and crowd, "characters fps" per line, named
# <lighting>.<mode>.<crowd>.dat (the crowd ending in -shadows for runs with
# shadows); the crowd sizes go to sizes.txt and the
# highest frame rate to highest.txt.
awk -F, -v work="$work" '
  NR == 1 {
    for (i = 1; i <= NF; ++i) column[$i] = i
    split("mode lighting characters fps", needed, " ")
    for (i in needed)
      if (!(needed[i] in column)) {
        printf "%s: no column \"%s\" in the header\n", FILENAME, needed[i] > "/dev/stderr"
        exit 1
      }
    next
  }
  $column["mode"] == "posing" { next }
  ("drawn" in column) && $column["drawn"] != $column["mode"] {
    printf "%s: left out: the %s run of %s characters, lighting %s, drawn by %s\n", FILENAME, $column["mode"],
      $column["characters"], $column["lighting"], $column["drawn"] > "/dev/stderr"
    next
  }
  {
    crowd = ("crowd" in column) ? $column["crowd"] : "in-step"
    if (("shadows" in column) && $column["shadows"] == "on") crowd = crowd "-shadows"
    if (("lod" in column) && $column["lod"] == "on") crowd = crowd "-lod"
    file = work "/" $column["lighting"] "." $column["mode"] "." crowd ".dat"
    sorted = "sort -n > \"" file "\""
    print $column["characters"], $column["fps"] | sorted
    sorts[sorted] = 1
    sizes[$column["characters"]] = 1
    if ($column["fps"] + 0 > highest) highest = $column["fps"] + 0
  }
  END {
    for (sorted in sorts) close(sorted)
    for (size in sizes) print size > (work "/sizes.txt")
    print highest > (work "/highest.txt")
  }
' "$csv"
if [ ! -s "$work/sizes.txt" ]; then
  echo "$csv: no runs to draw" >&2
  exit 1
fi

# The crowd sizes mark the x axis, which spans a little more than them; both
# panels share the y axis, so that lighting off and on compare at a glance.
sizes=$(sort -n "$work/sizes.txt" | paste -sd' ')
smallest=${sizes%% *}
largest=${sizes##* }

# Each mode keeps its colour in both panels; out-of-step runs are dashed,
# runs with shadows dotted, runs at levels of detail thin.
declare -A colour=([hardware]="#1b9e77" [hardware-dq]="#e7298a" [engine]="#d95f02" [none]="#7570b3")
panel() {
  local lighting=$1 plots="" file mode crowd lod label dashes width
  for mode in hardware hardware-dq engine none; do
    for crowd in in-step out-of-step in-step-shadows out-of-step-shadows; do
      for lod in "" -lod; do
        file=$work/$lighting.$mode.$crowd$lod.dat
        [ -e "$file" ] || continue
        label=$mode dashes="dt 1 pt 7" width="lw 2"
        case $crowd in
          out-of-step) label="$mode, out of step" dashes="dt 2 pt 6" ;;
          in-step-shadows) label="$mode, shadows" dashes="dt 3 pt 5" ;;
          out-of-step-shadows) label="$mode, out of step, shadows" dashes="dt 4 pt 4" ;;
        esac
        [ -z "$lod" ] || label="$label, levels of detail" width="lw 1"
        plots+="${plots:+, }'$file' using 1:2 with linespoints lc rgb '${colour[$mode]}' $width ps 1.3 $dashes title '$label'"
      done
    done
  done
  echo "set title 'Lighting $lighting'"
  if [ -n "$plots" ]; then
    echo "plot $plots"
  else
    echo "set label 1 'no runs' at graph 0.5, 0.5 center; plot NaN notitle; unset label 1"
  fi
}

gnuplot <<EOF
set terminal pngcairo size 1200,520 font "DejaVu Sans,11"
set output "$png"
set datafile separator " "
set logscale x 2
set xrange [$smallest / 1.5 : $largest * 1.5]
set xtics ($(sed 's/ /, /g' <<<"$sizes"))
set yrange [0:$(cat "$work/highest.txt") * 1.15 + 1]
set grid ytics
set xlabel "characters in the crowd"
set ylabel "frames per second"
set key top right box opaque
set multiplot layout 1,2 title "Frame rate by skinning mode${note:+\\n$note}"
$(panel off)
$(panel on)
unset multiplot
EOF
