#!/bin/sh
# Photographs the calculator's window as it starts: runs PROGRAM on an X display of its own (Xvfb, with no
# window manager, so the picture is the client area alone), waits for its window and writes the window's
# picture to OUT as a PNG without dates, so the same window always gives the same file. The display says
# Xft.dpi 480, so the window draws its face five times as large, every pixel a sharp 5 x 5 square: 625 x 735,
# big enough for a software centre. With WM_CLASS, only a window of that WM class counts.
# Without one of its tools it says which, and the Debian package that has it, and exits 77; --tools only
# checks for them.
# Usage: window_screenshot.sh PROGRAM OUT [WM_CLASS] | window_screenshot.sh --tools
set -eu
for tool in Xvfb:xvfb xrdb:x11-xserver-utils xdotool:xdotool xprop:x11-utils import:imagemagick compare:imagemagick \
    identify:imagemagick convert:imagemagick; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || {
        echo "window_screenshot: the screenshot needs ${tool%%:*} (Debian package ${tool#*:}; tools/install-deps" \
            "package installs it)" >&2
        exit 77
    }
done
[ "$1" != --tools ] || exit 0
program=$1
out=$2
wm_class=${3:-}
work=$(mktemp -d)
xvfb_pid=
app_pid=

stop() {
    # Every process started here is stopped by its PID: the calculator first, then its display.
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "window_screenshot: $1" >&2
    for log in "$work"/*.log; do [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" >&2; done
    exit 1
}

# wait_for SECONDS PID COMMAND...: runs COMMAND every tenth of a second until it succeeds; gives up when
# SECONDS have passed or when process PID has ended.
wait_for() {
    deadline=$(($(date +%s) + $1))
    pid=$2
    shift 2
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# -displayfd makes the server pick a free display number and write it once it accepts clients.
# The screen must hold the five-times face, or the window takes a smaller scale. -noreset keeps the
# resources that xrdb sets once its connection closes, which would otherwise reset the server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 60 "$xvfb_pid" grep -q . "$work/display" || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY
echo 'Xft.dpi: 480' | xrdb -nocpp -merge 2>"$work/xrdb.log" || fail "xrdb could not set Xft.dpi"

"$program" >"$work/program.log" 2>&1 &
app_pid=$!

find_window() {
    window=$(xdotool search --onlyvisible --name '^Zifferon$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
wait_for 60 "$app_pid" find_window || fail "no window titled Zifferon appeared"
if [ -n "$wm_class" ]; then
    # WM_CLASS(STRING) = "instance", "class"
    xprop -id "$window" WM_CLASS | grep -qF ", \"$wm_class\"" ||
        fail "the window's WM class is not $wm_class: $(xprop -id "$window" WM_CLASS)"
fi

# The first paint comes some time after the window is mapped: the picture is taken once two captures in a
# row agree and show more than one colour (a window not yet painted is one plain colour).
settled() {
    import -silent -window "$window" "$work/now.png" 2>>"$work/import.log" || return 1
    if [ -f "$work/before.png" ] && compare -metric AE "$work/before.png" "$work/now.png" null: 2>/dev/null &&
        [ "$(identify -format %k "$work/now.png")" -gt 1 ]; then
        return 0
    fi
    mv "$work/now.png" "$work/before.png"
    return 1
}
wait_for 60 "$app_pid" settled || fail "the window's picture did not settle"

convert "$work/now.png" +repage -strip -define png:exclude-chunks=date,time "$out"
