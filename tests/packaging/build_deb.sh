#!/bin/sh
# Makes the .deb and its -dbgsym .ddeb from the build tree with cpack, into OUT and nothing else, for the tests that unpack and
# install it. Usage: build_deb.sh CPACK CPACK_CONFIG OUT
set -eu
cpack=$1
config=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
if ! timeout 200 "$cpack" --config "$config" -G DEB -B "$out" >"$out.log" 2>&1; then
    cat "$out.log"
    exit 1
fi
for kind in deb ddeb; do
    set -- "$out"/*."$kind"
    if [ $# -ne 1 ] || [ ! -f "$1" ]; then
        echo "cpack made no single .$kind in $out:"
        cat "$out.log"
        exit 1
    fi
    echo "made $1, $(stat -c %s "$1") bytes"
done
