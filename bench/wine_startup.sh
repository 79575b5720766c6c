#!/bin/sh
# Start-up of the Windows program under Wine beside an empty Win32 window program (the yardstick, built
# with it: tests/wine/probe/empty_window.cpp): exec to window mapped and exec to first complete paint,
# each the median of 15 runs of each, alternately, in one fresh Wine prefix with its wineserver kept up,
# under one Xvfb without a window manager. Prints the times and their ratio. Usage:
# bench/wine_startup.sh [windows build directory, default build-windows]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-windows}
runs=15
for exe in zifferon.exe zifferon-empty-window.exe; do
  [ -f "$build/app/$exe" ] || { echo "wine_startup.sh: $build/app/$exe is missing: build the windows preset" >&2; exit 1; }
done

work=$(mktemp -d)
server="" wineserver_pid=""
cleanup() {
  [ -n "$wineserver_pid" ] && WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  [ -n "$wineserver_pid" ] && wait "$wineserver_pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
c++ -std=c++20 -O2 -Wall -Wextra -o "$work/probe" bench/startup_probe.cpp -lXdamage -lX11

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$work/display" ]; do
  tries=$((tries + 1))
  [ "$tries" -gt 200 ] && { echo "wine_startup.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
DISPLAY=:$(cat "$work/display")
WINEPREFIX=$work/prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$WINEPREFIX"
# A wineserver that stays, so every run pays for starting a program, not for starting Wine.
wineserver -f -p >/dev/null 2>&1 &
wineserver_pid=$!
timeout 120 wineboot --init >/dev/null 2>&1

# One warm-up run each, so the first measured run does not pay for a cold page cache.
"$work/probe" wine "$build/app/zifferon.exe" >/dev/null
"$work/probe" wine "$build/app/zifferon-empty-window.exe" >/dev/null
i=0
while [ "$i" -lt "$runs" ]; do
  "$work/probe" wine "$build/app/zifferon.exe" >>"$work/zifferon"
  "$work/probe" wine "$build/app/zifferon-empty-window.exe" >>"$work/empty"
  i=$((i + 1))
done

median() { cut -d' ' -f"$2" "$1" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
printf '%-14s %18s %22s\n' program "exec-to-mapped ms" "exec-to-first-paint ms"
for program in zifferon empty; do
  printf '%-14s %18s %22s\n' "$program" \
    "$(median "$work/$program" 1 | awk '{printf "%.1f", $1 / 1000}')" \
    "$(median "$work/$program" 2 | awk '{printf "%.1f", $1 / 1000}')"
done
awk -v z="$(median "$work/zifferon" 2)" -v e="$(median "$work/empty" 2)" \
  'BEGIN { printf "ratio (first paint): %.2f\n", z / e }'
echo "(median of $runs runs each, under Wine on one Xvfb without a window manager)"
