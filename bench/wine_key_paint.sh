#!/bin/sh
# Key to pixels under Wine: zifferon.exe against a Win32 window of the same size that answers each WM_CHAR
# with one BitBlt of a ready picture (tests/win32/probe/key_window.cpp), at scale 1 and at scale 2 (the
# prefix's LogPixels 96 and 192), in one fresh Wine prefix with its wineserver kept up, under the key
# probe's own Xvfb without a window manager. Each key is timed from its XTest press to the DAMAGE
# notification of the window it went to, the two windows taking turns 10 keys at a time, 1000 keys each
# after 30 to warm up; the keys alternate digits and BackSpace, so the display changes on every one. Prints
# the median and quartiles of each and, last, the ratio of the medians. One command:
# bench/wine_key_paint.sh [windows build, default build-windows] [Linux build, default build]. Not a test:
# it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-windows}
linux_build=${2:-build}
cmake --build "$linux_build" --target key_probe x_server >/dev/null
yardstick=tests/win32/probe/zifferon-key-window.exe
yardstick_name=key-window
. bench/wine_prefix.sh
set_dpi() {
  on_display wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Wine sends keys to its foreground window, which follows the X focus only through WM_TAKE_FOCUS and
# repaints on the change: turns of 10 keys, each after a quiet pause.
for scale in 1 2; do
  set_dpi $((96 * scale))
  "$linux_build/bench/key_probe" --turn 10 --scales $scale "$work/zifferon" "$work/key-window" >"$work/scale$scale"
done
echo "Key press to paint under Wine, 1000 keys each, taking turns, under one Xvfb without a window manager:"
sed -n 1p "$work/scale1"
sed -n '2,3p' "$work/scale1"
sed -n '2,3p' "$work/scale2"
echo "ratio zifferon.exe / key window: $(sed -n '4s/.*: //p' "$work/scale1"), $(sed -n '4s/.*: //p' "$work/scale2")"
