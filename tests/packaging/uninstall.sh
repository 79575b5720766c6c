#!/bin/sh
# The uninstall target after `cmake --install --prefix` into a folder whose name has spaces: every file the
# install put there is gone, and so is every folder it made; a folder that was there before, with a file
# of someone else's in it, stays with that file; a second uninstall has nothing to do and says so. The
# build's own install notes are kept as they were.
# Usage: uninstall.sh BUILD_DIR SCRATCH
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
prefix="$scratch/home of a user/.local"
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/someone-else.desktop"
. "$(dirname "$0")/faults.sh"
saved=$scratch.saved
rm -rf "$saved"
mkdir -p "$saved"
for note in install_manifest.txt install_folders.txt; do
    [ ! -f "$build/$note" ] || cp -p "$build/$note" "$saved/$note"
    rm -f "$build/$note"
done
restore() {
    for note in install_manifest.txt install_folders.txt; do
        rm -f "$build/$note"
        [ ! -f "$saved/$note" ] || cp -p "$saved/$note" "$build/$note"
    done
    rm -rf "$saved"
}
trap restore EXIT

cmake --install "$build" --prefix "$prefix" >"$scratch.install.log" 2>&1 || { cat "$scratch.install.log"; fault "install failed"; }
installed=$(find "$prefix" -type f | wc -l)
[ "$installed" -gt 10 ] || fault "the install put only $installed files in place"
[ -f "$prefix/bin/zifferon" ] || fault "no $prefix/bin/zifferon"
cmake --build "$build" --target uninstall >"$scratch.uninstall.log" 2>&1 || { cat "$scratch.uninstall.log"; fault "uninstall failed"; }
left=$(cd "$scratch" && find . -mindepth 1 | LC_ALL=C sort)
expected=$(printf '%s\n' "./home of a user" "./home of a user/.local" "./home of a user/.local/share" \
    "./home of a user/.local/share/applications" "./home of a user/.local/share/applications/someone-else.desktop")
[ "$left" = "$expected" ] || fault "after uninstall there is:
$left"
# A second uninstall finds nothing to do, says so, and succeeds.
if cmake --build "$build" --target uninstall >"$scratch.again.log" 2>&1; then
    grep -q "Nothing to uninstall" "$scratch.again.log" || fault "a second uninstall does not say there is nothing to do:
$(cat "$scratch.again.log")"
else
    fault "a second uninstall failed:
$(cat "$scratch.again.log")"
fi
[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch" "$scratch.install.log" "$scratch.uninstall.log" "$scratch.again.log"
echo "uninstall removed the $installed files and the folders the install made under a prefix with spaces"
