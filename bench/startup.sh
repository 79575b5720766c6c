#!/bin/sh
# Start-up benchmark: exec to window mapped, exec to first complete paint, and memory as the system counts it
# 1.5 s after the map (resident, proportional, private clean and dirty, from /proc/PID/smaps_rollup), each
# the median of 15 runs of Zifferon and of a bare Xlib window of the face's size that maps and paints one
# picture (bench/raw_window.cpp), alternately under one Xvfb without a window manager, which the probe starts
# itself, each started as a desktop's menu starts it (with a startup notification id); then the round trips each makes before its map and from the map to its first paint (counted by
# request numbers, tests/window_support/round_trips.cpp). Each desktop is measured in turn, both programs in
# the same session:
#   none   no session bus;
#   bus    a session bus whose accessibility launcher the bus starts when a program asks for it, and no
#          screen reader, as on most desktops;
#   orca   that bus with Orca running (its own preferences, no speech); skipped, saying why, when another
#          Orca of this user runs, since Orca allows one a user.
# Last, Zifferon on a desktop whose resource text is 7 MB with Xft.dpi at its very end, which it must scan
# rather than parse (goal: mapped within 1000 ms). Prints the figures and the ratios to the raw window.
# One command: bench/startup.sh [build directory, default build] [desktops, default: none bus orca].
# Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift
desktops=${*:-none bus orca}
runs=15
cmake --build "$build" --target zifferon raw_window startup_probe round_trips >/dev/null
zifferon=$build/app/zifferon
raw=$build/bench/raw_window
# Pages of a file just written count as dirty until they reach the disk: written first, they count as clean.
sync "$zifferon" "$raw"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

median() { grep "^$1 " "$work/$3" | cut -d' ' -f"$2" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
milliseconds() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }

for desktop in $desktops; do
  echo "Desktop: $desktop"
  if ! "$build/bench/startup_probe" --desktop "$desktop" --round-trips "$build/tests/window_support/libround_trips.so" \
    "$runs" "$zifferon" "$raw" >"$work/$desktop" 2>"$work/$desktop.err"; then
    echo "  skipped: $(sed 's/^startup_probe: //' "$work/$desktop.err")"
    continue
  fi
  printf '  %-10s %9s %9s %8s %8s %9s %9s %12s\n' program "mapped ms" "paint ms" "RSS KiB" "Pss KiB" \
    "priv cln" "priv drt" "trips to map"
  for program in "$zifferon" "$raw"; do
    printf '  %-10s %9s %9s %8s %8s %9s %9s %7s (+%s)\n' "$(basename "$program")" \
      "$(milliseconds "$(median "$program" 2 "$desktop")")" "$(milliseconds "$(median "$program" 3 "$desktop")")" \
      "$(median "$program" 4 "$desktop")" "$(median "$program" 5 "$desktop")" "$(median "$program" 6 "$desktop")" \
      "$(median "$program" 7 "$desktop")" "$(grep "^trips $program " "$work/$desktop" | cut -d' ' -f3)" \
      "$(grep "^trips $program " "$work/$desktop" | cut -d' ' -f4)"
  done
  awk -v zm="$(median "$zifferon" 2 "$desktop")" -v rm="$(median "$raw" 2 "$desktop")" \
    -v zp="$(median "$zifferon" 3 "$desktop")" -v rp="$(median "$raw" 3 "$desktop")" \
    -v zs="$(median "$zifferon" 5 "$desktop")" -v rs="$(median "$raw" 5 "$desktop")" \
    -v zr="$(median "$zifferon" 4 "$desktop")" -v rr="$(median "$raw" 4 "$desktop")" \
    'BEGIN { printf "  ratio zifferon / raw_window: %.2f to mapped, %.2f to first paint, %.2f Pss, %.2f RSS\n",
             zm / rm, zp / rp, zs / rs, zr / rr }'
done
echo "(median of $runs runs each, alternating, under one Xvfb without a window manager; memory 1.5 s after the"
echo " map; trips: round trips from the display's opening to the map, and (+) from the map to the first paint)"

"$build/bench/startup_probe" --resource-text 7000000 "$runs" "$zifferon" >"$work/huge"
printf '  %-10s %9s %9s %8s %8s   (a 7 MB resource text, scale 2, no bus)\n' zifferon \
  "$(milliseconds "$(median "$zifferon" 2 huge)")" "$(milliseconds "$(median "$zifferon" 3 huge)")" \
  "$(median "$zifferon" 4 huge)" "$(median "$zifferon" 5 huge)"
