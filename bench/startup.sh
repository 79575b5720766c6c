#!/bin/sh
# Start-up benchmark: exec to window mapped, exec to first complete paint, and resident memory, each the
# median of 15 runs of Zifferon and of a bare Xlib window of the face's size that maps and paints one
# picture (bench/raw_window.cpp), alternately under one Xvfb without a window manager, which the probe
# starts itself; then Zifferon's on a desktop whose resource text is 7 MB with Xft.dpi at its very end,
# which it must scan rather than parse (goal: mapped within 1000 ms). Prints the times and, last, the
# ratios of the first runs. One command: bench/startup.sh [build directory, default build].
# Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
runs=15
cmake --build "$build" --target zifferon raw_window startup_probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
"$build/bench/startup_probe" "$runs" "$build/app/zifferon" "$build/bench/raw_window" >"$work/runs"

median() { grep "^$1 " "$work/${3:-runs}" | cut -d' ' -f"$2" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
printf '%-10s %18s %22s %10s\n' program "exec-to-mapped ms" "exec-to-first-paint ms" "RSS MiB"
for program in "$build/app/zifferon" "$build/bench/raw_window"; do
  printf '%-10s %18s %22s %10s\n' "$(basename "$program")" \
    "$(median "$program" 2 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$program" 3 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$program" 4 | awk '{printf "%.2f", $1 / 1024}')"
done
echo "(median of $runs runs each, under one Xvfb without a window manager)"

"$build/bench/startup_probe" --resource-text 7000000 "$runs" "$build/app/zifferon" >"$work/huge"
printf '%-10s %18s %22s %10s   (a 7 MB resource text, scale 2)\n' zifferon \
  "$(median "$build/app/zifferon" 2 huge | awk '{printf "%.2f", $1 / 1000}')" \
  "$(median "$build/app/zifferon" 3 huge | awk '{printf "%.2f", $1 / 1000}')" \
  "$(median "$build/app/zifferon" 4 huge | awk '{printf "%.2f", $1 / 1024}')"

awk -v zm="$(median "$build/app/zifferon" 2)" -v rm="$(median "$build/bench/raw_window" 2)" \
  -v zp="$(median "$build/app/zifferon" 3)" -v rp="$(median "$build/bench/raw_window" 3)" \
  'BEGIN { printf "ratio zifferon / raw_window: %.2f to mapped, %.2f to first paint\n", zm / rm, zp / rp }'
