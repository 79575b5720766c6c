#!/bin/sh
# Key to pixels on X11: the window against a bare Xlib window of the same size (bench/raw_window.cpp) that
# answers each key with one XPutImage of a ready picture, at scale 1 and at scale 2 (Xft.dpi 96 and 192),
# under the probe's own Xvfb without a window manager. Each key is timed from its XTest press to the
# DAMAGE notification of the window it went to, the two windows taking turns, 1000 keys each after 30 to
# warm up; the keys alternate digits and BackSpace, so the display changes on every one. Prints the median
# and quartiles of each and, last, the ratio of the medians. One command: bench/key_paint.sh [build
# directory, default build]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target zifferon raw_window key_probe >/dev/null
echo "Key press to paint, 1000 keys each, taking turns, under one Xvfb without a window manager:"
"$build/bench/key_probe" --scales 1,2 "$build/app/zifferon" "$build/bench/raw_window"
