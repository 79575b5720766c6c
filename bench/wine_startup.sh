#!/bin/sh
# Start-up of the Windows program under Wine beside an empty Win32 window program (the yardstick, built
# with it: tests/win32/probe/empty_window.cpp): exec to window mapped and exec to first complete paint,
# each the median of 15 runs of each, alternately, in one fresh Wine prefix with its wineserver kept up,
# under the start-up probe's own Xvfb without a window manager. Prints the times and, last, their ratio.
# Usage: bench/wine_startup.sh [windows build, default build-windows] [Linux build, default build]. Not a
# test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-windows}
runs=15
linux_build=${2:-build}
cmake --build "$linux_build" --target startup_probe x_server >/dev/null
yardstick=tests/win32/probe/zifferon-empty-window.exe
yardstick_name=empty
. bench/wine_prefix.sh
"$linux_build/bench/startup_probe" "$runs" "$work/zifferon" "$work/empty" >"$work/runs"

median() { grep "^$work/$1 " "$work/runs" | cut -d' ' -f"$(($2 + 1))" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
printf '%-14s %18s %22s\n' program "exec-to-mapped ms" "exec-to-first-paint ms"
for program in zifferon empty; do
  printf '%-14s %18s %22s\n' "$program" \
    "$(median "$program" 1 | awk '{printf "%.1f", $1 / 1000}')" \
    "$(median "$program" 2 | awk '{printf "%.1f", $1 / 1000}')"
done
echo "(median of $runs runs each, under Wine on one Xvfb without a window manager)"
awk -v z="$(median zifferon 2)" -v e="$(median empty 2)" \
  'BEGIN { printf "ratio (first paint): %.2f\n", z / e }'
