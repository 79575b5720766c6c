#!/bin/sh
# The packages are reproducible: the sources copied into two folders of different names, each built with
# the package preset and the windows preset and packed with cpack, give the same .deb, .ddeb, installer and
# ZIP, byte for byte, with SOURCE_DATE_EPOCH unset (the newest release's date stands in) and seconds
# between the two. The copies are the files git tracks, as they are in the working tree.
# Usage: reproducible.sh SOURCE_DIR SCRATCH JOBS
set -eu
source=$1
scratch=$2
jobs=$3
unset SOURCE_DATE_EPOCH
. "$(dirname "$0")/faults.sh"
needs git:git convert:imagemagick dpkg-shlibdeps:dpkg-dev file:file
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    echo "$source is no git checkout: nothing to copy the sources by"
    exit 77
fi
command -v makensis >/dev/null 2>&1 && command -v x86_64-w64-mingw32-g++-win32 >/dev/null 2>&1 ||
    { echo "makensis or MinGW-w64 is not installed: the Windows packages are not compared"; windows=no; }
windows=${windows:-yes}
rm -rf "$scratch"
mkdir -p "$scratch"

# build DIR: copies the sources into DIR, builds both presets there and packs; the packages in DIR/out.
build() {
    dir=$1
    mkdir -p "$dir/out"
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -P -t "$dir" 2>/dev/null) ||
        (cd "$source" && git ls-files -z | xargs -0 cp --parents -P -t "$dir")
    log=$dir/build.log
    {
        cmake -S "$dir" --preset package &&
            cmake --build "$dir/build-package" --parallel "$jobs" &&
            (cd "$dir/build-package" && cpack -G DEB -B "$dir/out/deb")
    } >"$log" 2>&1 || { cat "$log"; fault "the package build in $dir failed"; return; }
    [ "$windows" = yes ] || return 0
    {
        cmake -S "$dir" --preset windows &&
            cmake --build "$dir/build-windows" --parallel "$jobs" --target zifferon zifferon-keys &&
            (cd "$dir/build-windows" && cpack -B "$dir/out/windows")
    } >>"$log" 2>&1 || { cat "$log"; fault "the Windows package build in $dir failed"; }
}

build "$scratch/first"
sleep 3  # later by more than a ZIP's two-second step: times that slipped into a package would differ
build "$scratch/a folder of another name"
[ "$faults" -eq 0 ] || exit 1

compared=0
for kind in deb/*.deb deb/*.ddeb windows/*.exe windows/*.zip; do
    [ "$windows" = yes ] || case $kind in windows/*) continue ;; esac
    for one in "$scratch"/first/out/$kind; do
        [ -f "$one" ] || { fault "no $kind was made"; continue; }
        other="$scratch/a folder of another name/out/${one#"$scratch"/first/out/}"
        if cmp -s "$one" "$other"; then
            echo "the same: $(basename "$one"), $(stat -c %s "$one") bytes"
            compared=$((compared + 1))
        else
            fault "$(basename "$one") differs between the two builds: $(cmp "$one" "$other" | head -n 1)"
        fi
    done
done
[ "$faults" -eq 0 ] || exit 1
echo "$compared packages the same, byte for byte"
