#!/bin/sh
# tools/start installs only what building and opening the window needs: on a fresh Debian machine, nothing
# it would install, however deep in its dependencies, is Wine, MinGW, GoogleTest, Google Benchmark or
# ImageMagick. apt-cache follows every Depends and Pre-Depends of tools/start's packages (all alternatives
# too, so the list is never shorter than what apt-get would install) without installing anything.
# Usage: start_packages.sh INSTALL_DEPS
set -eu
install_deps=$1
start=$("$install_deps" --list start)
[ -n "$start" ] || { echo "FAULT: tools/start installs no package"; exit 1; }
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $start | grep -v '^ ' | sed 's/^<\(.*\)>$/\1/' | LC_ALL=C sort -u)
[ "$(printf '%s\n' "$closure" | wc -l)" -gt "$(printf '%s\n' "$start" | wc -l)" ] ||
    { echo "FAULT: apt-cache found no dependencies of: $start"; exit 1; }
unwanted=$(printf '%s\n' "$closure" | grep -E '^(wine|libwine|fonts-wine|.*mingw|libgtest|libgmock|googletest|libbenchmark|imagemagick|libmagick|.*magick)' || true)
if [ -n "$unwanted" ]; then
    echo "FAULT: tools/start would install:"
    printf '%s\n' "$unwanted"
    exit 1
fi
all=$("$install_deps" --list)
for package in wine g++-mingw-w64-x86-64-win32 libgtest-dev imagemagick; do
    printf '%s\n' "$all" | grep -qx "$package" || { echo "FAULT: tools/run-tests does not install $package"; exit 1; }
done
# The lists themselves: each package once, --list wherever it stands, --help, and a package set that has
# the package tools.
for set in start package tests windows all; do
    list=$("$install_deps" --list "$set") || { echo "FAULT: install-deps --list $set failed"; exit 1; }
    dups=$(printf '%s\n' "$list" | LC_ALL=C sort | uniq -d)
    [ -z "$dups" ] || { echo "FAULT: install-deps --list $set names packages twice: $dups"; exit 1; }
    [ "$("$install_deps" "$set" --list)" = "$("$install_deps" --list "$set")" ] ||
        { echo "FAULT: install-deps $set --list differs from --list $set"; exit 1; }
done
for package in dpkg-dev file imagemagick xvfb; do
    "$install_deps" --list package | grep -qx "$package" || { echo "FAULT: the package set lacks $package"; exit 1; }
done
help=$("$install_deps" --help) || { echo "FAULT: install-deps --help failed"; exit 1; }
printf '%s\n' "$help" | grep -q '^usage: tools/install-deps' || { echo "FAULT: install-deps --help says: $help"; exit 1; }
echo "tools/start installs $(printf '%s\n' "$start" | wc -l) packages, $(printf '%s\n' "$closure" | wc -l) with their dependencies: no Wine, MinGW, GoogleTest, Benchmark or ImageMagick"
