#!/bin/sh
# Start-up benchmark: exec to window mapped, exec to first complete paint, and resident memory, each the
# median of 15 runs of Zifferon and of xcalc (Debian's x11-apps) alternately under one Xvfb without a
# window manager. Usage: bench/startup.sh [build directory, default build]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
runs=15
[ -x "$build/app/zifferon" ] || cmake --build "$build" --target zifferon
command -v xcalc >/dev/null || { echo "startup.sh: xcalc (x11-apps) is not installed" >&2; exit 1; }

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
c++ -std=c++20 -O2 -Wall -Wextra -o "$work/probe" bench/startup_probe.cpp -lXdamage -lX11

# Xvfb names the display it took on fd 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$work/display" ]; do
  tries=$((tries + 1))
  [ "$tries" -gt 200 ] && { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# One warm-up run each, so the first measured run does not pay for a cold page cache.
"$work/probe" "$build/app/zifferon" >/dev/null
"$work/probe" xcalc >/dev/null 2>&1
i=0
while [ "$i" -lt "$runs" ]; do
  "$work/probe" "$build/app/zifferon" >>"$work/zifferon"
  "$work/probe" xcalc >>"$work/xcalc" 2>"$work/xcalc.err"
  i=$((i + 1))
done

median() { cut -d' ' -f"$2" "$1" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
printf '%-10s %18s %22s %10s\n' program "exec-to-mapped ms" "exec-to-first-paint ms" "RSS MiB"
for program in zifferon xcalc; do
  printf '%-10s %18s %22s %10s\n' "$program" \
    "$(median "$work/$program" 1 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$work/$program" 2 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$work/$program" 3 | awk '{printf "%.2f", $1 / 1024}')"
done
echo "(median of $runs runs each, under one Xvfb without a window manager)"
