#!/bin/sh
# Packaging cannot lie: configuring the package preset with one of its tools hidden from PATH (dpkg-shlibdeps,
# which writes the .deb's Depends, or file, which it asks) fails and names the Debian package to install,
# where cpack would otherwise make a .deb without dependencies and exit 0. With every tool there it configures.
# PATH is a folder of links to every program on the machine's PATH but the hidden one.
# Usage: needs_its_tools.sh SOURCE_DIR SCRATCH
set -eu
source=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
. "$(dirname "$0")/faults.sh"

# configure HIDDEN: configures into a fresh folder with HIDDEN (or nothing, for "none") missing from PATH.
configure() {
    bin=$scratch/bin-$1
    mkdir -p "$bin"
    for dir in $(printf '%s' "$PATH" | tr ':' ' '); do
        [ -d "$dir" ] || continue
        for program in "$dir"/*; do
            name=$(basename "$program")
            [ "$name" != "$1" ] && [ -x "$program" ] && [ ! -e "$bin/$name" ] && ln -s "$program" "$bin/$name"
        done
    done
    env PATH="$bin" cmake -S "$source" -B "$scratch/build-$1" --preset package >"$scratch/$1.log" 2>&1
}

for case in "dpkg-shlibdeps dpkg-dev" "file file"; do
    set -- $case
    if configure "$1"; then
        fault "configure succeeded without $1"
    elif ! grep -q "needs $1 (Debian package $2" "$scratch/$1.log"; then
        fault "without $1, configure does not name the package $2:
$(tail -n 20 "$scratch/$1.log")"
    fi
done
configure none || fault "configure failed with every tool there:
$(tail -n 20 "$scratch/none.log")"
[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "without dpkg-shlibdeps or file, configuring the package fails and names dpkg-dev or file"
