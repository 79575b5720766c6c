#!/bin/sh
# Key to pixels on X11: the window against a bare Xlib window of the same size (bench/raw_window.cpp) that
# answers each key with one XPutImage of a ready picture, at scale 1 and at scale 2 (Xft.dpi 96 and 192),
# under the probe's own Xvfb without a window manager. Each key is timed from its XTest press to the
# DAMAGE notification of the window it went to, the two windows taking turns, 1000 keys each after 30 to
# warm up; the keys alternate digits and BackSpace, so the display changes on every one. Prints the median
# and quartiles of each, the processor time each took a key, and, last, the ratios. Each desktop is measured
# in turn, both windows in the same session (see bench/startup.sh): none (no session bus), bus (a session bus
# that starts the accessibility launcher, no screen reader) and orca (with Orca running; skipped, saying why,
# when another Orca of this user runs). One command: bench/key_paint.sh [build directory, default build]
# [desktops, default: none bus orca]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift
desktops=${*:-none bus orca}
cmake --build "$build" --target zifferon raw_window key_probe >/dev/null
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT INT TERM
for desktop in $desktops; do
  echo "Key press to paint, 1000 keys each, taking turns, under one Xvfb without a window manager; desktop: $desktop"
  if "$build/bench/key_probe" --desktop "$desktop" --scales 1,2 "$build/app/zifferon" "$build/bench/raw_window" \
    2>"$errors"; then
    cat "$errors" >&2
  else
    echo "  skipped: $(sed 's/^key_probe: //' "$errors")"
  fi
done
