#!/bin/sh
# Brings the Windows build the Wine tests run up to date with the sources before they run, so they never
# test a stale program: configures the folder with the windows preset when it has never been configured,
# then builds it (a build with nothing new to do costs a second) and packs the installer and the archive
# from what it built. Refuses, naming the reason, when the cross compiler is missing.
# Usage: windows_build.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  echo "the MinGW-w64 cross compiler is not installed, so the Windows program cannot be built for the" \
    "Wine tests (tools/install-deps installs it)"
  exit 1
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build_dir" --preset windows
fi
cmake --build "$build_dir"
(cd "$build_dir" && cpack >/dev/null)
