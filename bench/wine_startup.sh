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
for exe in app/zifferon.exe tests/win32/probe/zifferon-empty-window.exe; do
  [ -f "$build/$exe" ] || { echo "wine_startup.sh: $build/$exe is missing: build the windows preset" >&2; exit 1; }
done

linux_build=${2:-build}
cmake --build "$linux_build" --target startup_probe x_server >/dev/null

work=$(mktemp -d)
wineserver_pid=""
cleanup() {
  [ -n "$wineserver_pid" ] && WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  [ -n "$wineserver_pid" ] && wait "$wineserver_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/home" "$work/prefix"
WINEPREFIX=$work/prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# A wineserver that stays, so every run pays for starting a program, not for starting Wine.
HOME=$work/home wineserver -f -p >/dev/null 2>&1 &
wineserver_pid=$!
# The prefix is made on a display of its own, as Wine wants one for its first start.
HOME=$work/home timeout 120 "$linux_build/tests/window_support/x_server" --no-window-manager -- wineboot --init \
  >/dev/null 2>&1 || true

# The probe starts a program by its path alone: a small wrapper for each, with Wine's home.
for program in zifferon empty; do
  exe=$build/app/zifferon.exe
  [ "$program" = empty ] && exe=$build/tests/win32/probe/zifferon-empty-window.exe
  printf '#!/bin/sh\nHOME=%s exec wine %s\n' "$work/home" "$(realpath "$exe")" >"$work/$program"
  chmod +x "$work/$program"
done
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
