#!/bin/sh
# The metainfo: appstreamcli at its most pedantic says nothing but that the id has upper-case letters (the
# reverse-DNS id keeps the program's name as it is written); the licence is MIT; the newest release is
# this version; every release of CHANGELOG has its items as the release's description; the screenshot is at
# least 620 pixels wide, the size software centres show.
# Usage: check_metainfo.sh METAINFO VERSION CHANGELOG
set -eu
metainfo=$1
version=$2
changelog=$3
. "$(dirname "$0")/faults.sh"
needs appstreamcli:appstream
output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fault "appstreamcli validate failed"
printf '%s\n' "$output"
others=$(printf '%s\n' "$output" | grep -E '^[EWIP]: ' | grep -v ': cid-contains-uppercase-letter ' || true)
[ -z "$others" ] || fault "appstreamcli reports more than the upper-case id:
$others"
grep -qx '  <project_license>MIT</project_license>' "$metainfo" || fault "the project licence is not MIT"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fault "the newest release is '$newest', not $version"
releases=$(grep -c '^## ' "$changelog")
items=$(grep -c '^- ' "$changelog")
[ "$(grep -c '<release ' "$metainfo")" -eq "$releases" ] || fault "the metainfo has not the $releases releases of $changelog"
[ "$(grep -c '<description>' "$metainfo")" -eq $((releases + 1)) ] || fault "not every release has a description"
[ "$(grep -c '<li>' "$metainfo")" -eq "$items" ] || fault "the releases' descriptions have not the $items items of $changelog"
width=$(sed -n 's/.*<image type="source" width="\([0-9]*\)".*/\1/p' "$metainfo")
[ "${width:-0}" -ge 620 ] || fault "the screenshot is '${width:-}' pixels wide, less than 620"
[ "$faults" -eq 0 ] || exit 1
echo "metainfo: MIT, release $newest, $releases releases with their $items items, screenshot $width pixels wide"
