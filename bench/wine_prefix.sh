# Sourced by the Wine benchmarks, with build (the windows build), linux_build, yardstick (the yardstick's
# .exe below build) and yardstick_name set: checks that both programs are built, makes a fresh Wine prefix
# in a temporary folder with its wineserver kept up, so that starting a program does not start Wine, and
# the probe's wrappers $work/zifferon and $work/$yardstick_name, each starting its program by its path
# alone with Wine's home.
# Removes everything again on exit. Defines on_display, which runs a command on a display of its own.
for exe in app/zifferon.exe "$yardstick"; do
  [ -f "$build/$exe" ] || { echo "$(basename "$0"): $build/$exe is missing: build the windows preset" >&2; exit 1; }
done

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
HOME=$work/home wineserver -f -p >/dev/null 2>&1 &
wineserver_pid=$!
# Wine wants a display for its first start, and for reg.
on_display() { HOME=$work/home timeout 120 "$linux_build/tests/window_support/x_server" --no-window-manager -- "$@"; }
on_display wineboot --init >/dev/null 2>&1 || true

for program in zifferon "$yardstick_name"; do
  exe=$build/app/zifferon.exe
  [ "$program" = "$yardstick_name" ] && exe=$build/$yardstick
  printf '#!/bin/sh\nHOME=%s exec wine %s "$@"\n' "$work/home" "$(realpath "$exe")" >"$work/$program"
  chmod +x "$work/$program"
done
