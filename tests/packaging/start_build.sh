#!/bin/sh
# tools/start on a machine that has GoogleTest but not the real-window tests' libXdamage (its find result
# forced off): the sources copied into a throwaway folder, it configures and builds the window, opens
# nothing and succeeds, since it builds neither tests nor packages. Skipped (77) where tools/start would
# have to install packages, which a test must not do. Its build is left in SCRATCH for the install test.
# Usage: start_build.sh SOURCE_DIR SCRATCH
set -eu
source=$1
scratch=$2
for package in $("$source/tools/install-deps" --list start); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
        { echo "$package is not installed: tools/start would install it"; exit 77; }
done
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "$source is no git checkout"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch/src"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -P -t "$scratch/src")
. "$(dirname "$0")/faults.sh"
log=$scratch/start.log
if ! env -u DISPLAY "$scratch/src/tools/start" --no-open -DX11_Xdamage_INCLUDE_PATH=OFF -DX11_Xdamage_LIB=OFF \
    >"$log" 2>&1 </dev/null; then
    cat "$log"
    fault "tools/start failed without libXdamage"
fi
for program in zifferon zifferon-keys; do
    [ -x "$scratch/src/build-start/app/$program" ] || fault "tools/start built no $program"
done
cache=$scratch/src/build-start/CMakeCache.txt
grep -q '^X11_Xdamage_INCLUDE_PATH:[A-Z]*=OFF$' "$cache" || fault "the find result of libXdamage was not forced off"
[ ! -d "$scratch/src/build-start/tests" ] || fault "tools/start configured the tests"
got=$(env -u DISPLAY "$scratch/src/build-start/app/zifferon" --version) || fault "the built zifferon fails --version"
[ "$faults" -eq 0 ] || exit 1
echo "tools/start builds without libXdamage, with GoogleTest present: $got"
