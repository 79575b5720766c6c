#!/bin/sh
# The version in the file names the README and CONTRIBUTING give (zifferon_VERSION_amd64.deb,
# zifferon-web-VERSION/) is the project's own, so that the commands they show make what they say.
# Usage: readme_version.sh VERSION FILE...
set -eu
version=$1
shift
faults=0
named=0
for file in "$@"; do
    [ -f "$file" ] || continue
    for found in $(grep -oE 'zifferon[a-z-]*[-_][0-9]+\.[0-9]+\.[0-9]+' "$file" | sed 's/.*[-_]//'); do
        named=$((named + 1))
        [ "$found" = "$version" ] || { echo "FAULT: $file names version $found, the project is $version"; faults=$((faults + 1)); }
    done
done
[ "$named" -gt 0 ] || { echo "FAULT: no file name with a version in $*"; exit 1; }
[ "$faults" -eq 0 ] || exit 1
echo "the $named versioned file names are of version $version"
