#!/bin/sh
# The README's screenshot is the real window as it starts, at five times its size: the window, photographed
# now under Xvfb, gives exactly the checked-in picture, and that picture is sharp, every pixel of the face a
# uniform 5 x 5 square. After a change to the face, the build's update_screenshot target renews it.
# Usage: check_screenshot.sh ZIFFERON WINDOW_SCREENSHOT_SCRIPT SCREENSHOT SCRATCH
set -eu
program=$1
window_screenshot=$2
screenshot=$3
scratch=$4
. "$(dirname "$0")/faults.sh"
why=$(sh "$window_screenshot" --tools 2>&1) || { echo "skipped: $why"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
size=$(identify -format '%wx%h' "$screenshot")
[ "$size" = 625x735 ] || fault "$screenshot is $size, not the face (125 x 147) five times"
convert "$screenshot" -sample 125x147 -sample 625x735 "$scratch/blocks.png"
compare -metric AE "$scratch/blocks.png" "$screenshot" null: 2>"$scratch/sharp.log" ||
    fault "$screenshot is not sharp: $(cat "$scratch/sharp.log") pixels differ from 5 x 5 squares"
sh "$window_screenshot" "$program" "$scratch/window.png" || fault "the window could not be photographed"
if [ -f "$scratch/window.png" ]; then
    compare -metric AE "$scratch/window.png" "$screenshot" null: 2>"$scratch/compare.log" ||
        fault "the window differs from $screenshot in $(cat "$scratch/compare.log") pixels"
fi
[ "$faults" -eq 0 ] || exit 1
echo "the window is the README's screenshot, $size"
