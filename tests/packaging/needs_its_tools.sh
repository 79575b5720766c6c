#!/bin/sh
# The build asks for a package tool only where it uses it. With none of them on PATH (dpkg-shlibdeps and
# file, which write the .deb's Depends; ImageMagick, which makes the icons; the screenshot's X tools) the
# package preset configures. Then making the icons stops, naming imagemagick; cpack stops, naming dpkg-dev
# or file, where it would otherwise make a .deb without dependencies and exit 0; and the screenshot stops,
# naming xvfb. cpack runs on BUILD_DIR, this test's own build, which it stops before touching.
# Usage: needs_its_tools.sh SOURCE_DIR BUILD_DIR SCRATCH
set -eu
source=$1
build=$2
scratch=$3
. "$(dirname "$0")/faults.sh"
rm -rf "$scratch"
mkdir -p "$scratch"

tools="dpkg-shlibdeps file convert import compare identify Xvfb xrdb xdotool xprop"
# shellcheck disable=SC2086
path_without "$scratch/without-all" $tools
path_without "$scratch/without-file" file

# stops LOG TEXT WHAT: the step logged in LOG failed saying TEXT.
stops() {
    if [ "$1" = ok ]; then
        fault "$3 succeeded"
    elif ! grep -qF "$2" "$1"; then
        fault "$3 failed without saying '$2':
$(tail -n 20 "$1")"
    fi
}

if env PATH="$scratch/without-all" cmake -S "$source" -B "$scratch/build" --preset package >"$scratch/configure.log" 2>&1; then
    log=ok
    env PATH="$scratch/without-all" cmake --build "$scratch/build" --target desktop_files >"$scratch/icons.log" 2>&1 ||
        log=$scratch/icons.log
    stops "$log" "Making the icons needs convert (Debian package imagemagick" "making the icons without ImageMagick"
else
    fault "configure failed without the package tools:
$(tail -n 20 "$scratch/configure.log")"
fi

for case in "without-all dpkg-shlibdeps dpkg-dev" "without-file file file"; do
    set -- $case
    log=ok
    env PATH="$scratch/$1" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/cpack-$1" \
        >"$scratch/cpack-$1.log" 2>&1 || log=$scratch/cpack-$1.log
    stops "$log" "Making the .deb needs $2 (Debian package $3" "cpack without $2"
done

log=ok
env PATH="$scratch/without-all" sh "$source/packaging/window_screenshot.sh" "$source/no-such-program" \
    "$scratch/screenshot.png" >"$scratch/screenshot.log" 2>&1 || log=$scratch/screenshot.log
stops "$log" "the screenshot needs Xvfb (Debian package xvfb" "the screenshot without Xvfb"

[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "without its tools, configure succeeds; the icons, cpack and the screenshot stop, naming imagemagick, dpkg-dev, file and xvfb"
