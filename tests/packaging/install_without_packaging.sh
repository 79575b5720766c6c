#!/bin/sh
# The install rules stand without packaging: the start preset's build (ZIFFERON_PACKAGING off), which
# packaging.start_build left in SCRATCH, built whole and installed under a prefix, puts every file in place
# that the .deb holds.
# Usage: install_without_packaging.sh SCRATCH APP_ID "SIZES"
set -eu
scratch=$1
id=$2
sizes=$3
. "$(dirname "$0")/faults.sh"
needs convert:imagemagick
build=$scratch/src/build-start
[ -f "$build/CMakeCache.txt" ] || { echo "FAULT: packaging.start_build left no build in $build"; exit 1; }
grep -q '^ZIFFERON_PACKAGING:BOOL=OFF$' "$build/CMakeCache.txt" || fault "the start preset builds with packaging on"
prefix=$scratch/prefix
rm -rf "$prefix"
{ cmake --build "$build" && cmake --install "$build" --prefix "$prefix"; } >"$scratch/install.log" 2>&1 ||
    fault "building or installing the start preset failed:
$(tail -n 20 "$scratch/install.log")"
installed_files usr "$id" "$sizes" >"$scratch/expected"
(cd "$prefix" && find . ! -type d -printf 'usr/%P %m\n') | LC_ALL=C sort >"$scratch/installed"
diff -u "$scratch/expected" "$scratch/installed" >"$scratch/diff" || fault "the install without packaging differs:
$(cat "$scratch/diff")"
[ "$faults" -eq 0 ] || exit 1
echo "without packaging, cmake --install puts the $(wc -l <"$scratch/installed") files in place"
