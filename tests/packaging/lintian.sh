#!/bin/sh
# lintian on the .deb and the -dbgsym package, as Debian's archive would run it: any error or warning is a
# fault (informational tags are printed only). lintian refuses to work as root in some modes, so as root it
# runs as the user nobody, with a home of its own in a temporary folder, on copies of the packages there
# (the build tree may lie where nobody cannot read).
# Usage: lintian.sh DEB_DIR
set -eu
deb_dir=$1
. "$(dirname "$0")/faults.sh"
needs_deb "$deb_dir"
needs lintian:lintian
set -- "$deb_dir"/*.deb "$deb_dir"/*.ddeb
for package in "$@"; do
    [ -f "$package" ] || { echo "FAULT: no package $package"; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp "$@" "$home/"
set -- "$home"/*.deb "$home"/*.ddeb
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$home"
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" TMPDIR="$home" "$@"; }
else
    as_user() { env HOME="$home" TMPDIR="$home" "$@"; }
fi
status=0
output=$(as_user lintian --info --fail-on error,warning "$@" 2>&1) || status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ] || printf '%s\n' "$output" | grep -qE '^[EW]: '; then
    echo "FAULT: lintian reports errors or warnings (exit $status)"
    exit 1
fi
echo "lintian: no error and no warning on $(for p in "$@"; do basename "$p"; done | tr '\n' ' ')"
