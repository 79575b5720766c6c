#!/bin/sh
# The .deb as a person gets it, unpacked with dpkg-deb into a scratch folder: exactly the files of an
# install, owned by root with the right modes, the same as `cmake --install` with a prefix gives; control
# fields that say what it is; a Depends that names the package of every library the programs link, and
# nothing else; a menu entry whose program, icon and metainfo are in the package; icons that are the
# program's icon at each size, sharp; a changelog whose newest entry is the package's version; programs
# stripped, without .comment, whose debug symbols are in the -dbgsym package by their build ids; and a
# zifferon-keys that runs.
# Usage: check_deb.sh DEB_DIR SCRATCH APP_ID "SIZES" ICON_ICO VERSION BUILD_DIR
set -eu
deb_dir=$1
scratch=$2
id=$3
sizes=$4
icon=$5
version=$6
build=$7
. "$(dirname "$0")/faults.sh"
needs_deb "$deb_dir"
needs dpkg-deb:dpkg dpkg-parsechangelog:dpkg-dev objdump:binutils readelf:binutils convert:imagemagick \
    identify:imagemagick

set -- "$deb_dir"/*.deb
deb=$1
rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The files, one line each: path and mode.
installed_files usr "$id" "$sizes" >"$scratch/expected"
(cd "$root" && find . ! -type d -printf '%P %m\n') | LC_ALL=C sort >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged" >"$scratch/diff" || fault "the package's files differ:
$(cat "$scratch/diff")"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' >"$scratch/owners"
[ ! -s "$scratch/owners" ] || fault "entries not owned by root:
$(cat "$scratch/owners")"

# The install rules give the same files under any prefix. Installing one component by name writes its own
# manifest, so the build's install_manifest.txt, which the README's uninstall reads, stays the user's.
cmake --install "$build" --prefix "$scratch/prefix" --component Unspecified >"$scratch/install.log" 2>&1 ||
    fault "cmake --install failed:
$(cat "$scratch/install.log")"
(cd "$scratch/prefix" && find . ! -type d -printf 'usr/%P %m\n') | LC_ALL=C sort >"$scratch/installed"
diff -u "$scratch/packaged" "$scratch/installed" >"$scratch/diff" || fault "cmake --install --prefix differs from the package:
$(cat "$scratch/diff")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
check_field() {
    value=$(field "$1")
    printf '%s\n' "$value" | grep -qE -- "$2" || fault "field $1 is '$value', expected to match $2"
}
check_field Package '^zifferon$'
check_field Version "^$version(-[0-9]+)?$"
check_field Architecture "^$(dpkg --print-architecture)$"
check_field Section '^utils$'
check_field Maintainer '^[^<]+ <[^@> ]+@[^> ]+>$'
description=$(field Description)
[ "$(printf '%s\n' "$description" | head -n 1 | wc -c)" -gt 10 ] || fault "no short description: '$description'"
[ "$(printf '%s\n' "$description" | wc -l)" -gt 2 ] || fault "no long description: '$description'"
long_lines=$(printf '%s\n' "$description" | awk 'length > 79')
[ -z "$long_lines" ] || fault "description lines wider than 79 columns:
$long_lines"

# Depends: the package that holds each library the two programs link (NEEDED), each once, and no other.
owner() {
    for path in "$1" "/usr$1" "${1#/usr}"; do
        package=$(dpkg-query -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -z "$package" ] || { echo "$package"; return 0; }
    done
    return 1
}
for program in zifferon zifferon-keys; do
    binary=$root/usr/bin/$program
    for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
        # ldd names the dynamic loader by its path alone ("/lib64/ld-linux-x86-64.so.2 (0x...)").
        path=$(ldd "$binary" | awk -v l="$library" '
            $1 == l { print $3; exit }
            substr($1, length($1) - length(l)) == "/" l { print $1; exit }')
        [ -n "$path" ] || { fault "ldd does not resolve $library of $program"; continue; }
        package=$(owner "$path") || { fault "no installed package holds $library ($path)"; continue; }
        echo "$package"
    done
done >"$scratch/needed.all"
LC_ALL=C sort -u "$scratch/needed.all" >"$scratch/needed"
field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep . | LC_ALL=C sort >"$scratch/depends"
diff -u "$scratch/needed" "$scratch/depends" >"$scratch/diff" || fault "Depends ($(field Depends)) is not the linked libraries' packages:
$(cat "$scratch/diff")"
[ -s "$scratch/needed" ] || fault "the programs link no library at all: cannot check Depends"

# The menu entry's program, icon and metainfo are the package's own.
entry=$root/usr/share/applications/$id.desktop
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$exec_program" ] || fault "the menu entry starts '$exec_program', which is not in usr/bin"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fault "the menu entry's icon '$icon_name' has no 48 x 48 image"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fault "the metainfo does not launch $id.desktop"

# The changelog: Debian's own parser reads it, and its newest entry is this version.
changelog_version=$(dpkg-parsechangelog -l "$root/usr/share/doc/zifferon/changelog.gz" -S Version 2>&1) ||
    fault "dpkg-parsechangelog cannot read the changelog: $changelog_version"
[ "$changelog_version" = "$(field Version)" ] ||
    fault "the changelog's newest entry is '$changelog_version', the package is $(field Version)"
grep -qx 'License: Expat' "$root/usr/share/doc/zifferon/copyright" || fault "the copyright file names no Expat (MIT) licence"

# The programs are stripped, keep no .comment, and their debug symbols are in zifferon-dbgsym, where gdb
# looks for them: /usr/lib/debug/.build-id/xx/rest.debug.
set -- "$deb_dir"/zifferon-dbgsym_*.ddeb
dbgsym=$1
[ -f "$dbgsym" ] || fault "no zifferon-dbgsym package beside the .deb"
[ ! -f "$dbgsym" ] || dpkg-deb -x "$dbgsym" "$scratch/dbgsym"
for program in zifferon zifferon-keys; do
    binary=$root/usr/bin/$program
    sections=$(objdump -h "$binary" | awk '$2 ~ /^\./ { print $2 }')
    for unwanted in .comment .symtab .debug_info; do
        ! printf '%s\n' "$sections" | grep -qxF -- "$unwanted" || fault "$program has a $unwanted section"
    done
    build_id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *//p')
    debug=$scratch/dbgsym/usr/lib/debug/.build-id/$(printf '%s' "$build_id" | cut -c1-2)/$(printf '%s' "$build_id" | cut -c3-).debug
    if [ -z "$build_id" ]; then
        fault "$program has no build id"
    elif [ ! -f "$debug" ]; then
        fault "zifferon-dbgsym has no debug file for $program's build id $build_id"
    elif ! objdump -h "$debug" | grep -q ' \.debug_info '; then
        fault "$debug holds no debug information"
    elif [ "$(stat -c %a "$debug")" != 644 ]; then
        fault "$debug has mode $(stat -c %a "$debug"), not 644: debug files are data"
    fi
done

# The icons: each size is the image of that size in the icon file, pixel for pixel (each drawn for its
# size, none scaled by the build). Each pixel as text, transparent pixels all alike, so that two pictures
# compare as text.
pixels() { convert "$@" -alpha on -background none -alpha background -depth 8 txt:- | tail -n +2; }
index=0
for size in $sizes; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    image="$icon[$index]"
    index=$((index + 1))
    [ -f "$png" ] || continue
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fault "$png is $(identify -format '%wx%h' "$png")"
    [ "$(identify -format '%wx%h' "$image")" = "${size}x${size}" ] || fault "the icon file's image $index is not $size x $size"
    pixels "$image" >"$scratch/icon.txt"
    pixels "$png" >"$scratch/png.txt"
    cmp -s "$scratch/icon.txt" "$scratch/png.txt" || fault "the $size x $size icon is not the icon file's $size x $size image"
done

# The unpacked driver runs, with keys from the arguments and from standard input.
got=$("$root/usr/bin/zifferon-keys" 'H ff * 2 =') || fault "zifferon-keys failed"
[ "$got" = 0x1FE ] || fault "zifferon-keys 'H ff * 2 =' printed '$got', not 0x1FE"
got=$(printf '2+3*4=' | "$root/usr/bin/zifferon-keys") || fault "zifferon-keys failed on standard input"
[ "$got" = 20 ] || fault "2+3*4= on standard input printed '$got', not 20"

[ "$faults" -eq 0 ] || exit 1
echo "$(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $(field Depends)"
