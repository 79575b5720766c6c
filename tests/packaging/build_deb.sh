#!/bin/sh
# Makes the .deb and its -dbgsym .ddeb from the build tree with cpack, into OUT and nothing else, for the
# tests that unpack and install it. Without cpack's tools it makes none and skips, leaving the reason in
# OUT.skipped, where the tests that need the .deb find it and skip as well.
# Usage: build_deb.sh CPACK CPACK_CONFIG OUT
set -eu
cpack=$1
config=$2
out=$3
rm -rf "$out" "$out.skipped"
mkdir -p "$out"
. "$(dirname "$0")/faults.sh"
reason=$(needs dpkg-shlibdeps:dpkg-dev file:file dpkg-deb:dpkg) || {
    printf '%s\n' "${reason#skipped: }" >"$out.skipped"
    echo "$reason"
    exit 77
}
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
