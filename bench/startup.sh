#!/bin/sh
# Start-up benchmark: exec to window mapped, exec to first complete paint, and resident memory, each the
# median of 15 runs of Zifferon and of xcalc (Debian's x11-apps) alternately under one Xvfb without a
# window manager, which the probe starts itself; then Zifferon's on a desktop whose resource text is 7 MB with
# Xft.dpi at its very end, which it must scan rather than parse (goal: mapped within 1000 ms).
# Usage: bench/startup.sh [build directory, default build].
# Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
runs=15
command -v xcalc >/dev/null || { echo "startup.sh: xcalc (x11-apps) is not installed" >&2; exit 1; }
cmake --build "$build" --target zifferon startup_probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
"$build/bench/startup_probe" "$runs" "$build/app/zifferon" xcalc >"$work/runs"

median() { grep "^$1 " "$work/runs" | cut -d' ' -f"$2" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
printf '%-10s %18s %22s %10s\n' program "exec-to-mapped ms" "exec-to-first-paint ms" "RSS MiB"
for program in "$build/app/zifferon" xcalc; do
  printf '%-10s %18s %22s %10s\n' "$(basename "$program")" \
    "$(median "$program" 2 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$program" 3 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$program" 4 | awk '{printf "%.2f", $1 / 1024}')"
done
echo "(median of $runs runs each, under one Xvfb without a window manager)"

"$build/bench/startup_probe" --resource-text 7000000 "$runs" "$build/app/zifferon" >"$work/runs"
printf '%-10s %18s %22s %10s   (a 7 MB resource text, scale 2)\n' zifferon \
  "$(median "$build/app/zifferon" 2 | awk '{printf "%.2f", $1 / 1000}')" \
  "$(median "$build/app/zifferon" 3 | awk '{printf "%.2f", $1 / 1000}')" \
  "$(median "$build/app/zifferon" 4 | awk '{printf "%.2f", $1 / 1024}')"
