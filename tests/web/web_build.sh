#!/bin/sh
# Brings the web preset's build the page tests load up to date with the sources before they run, so they never
# test a stale page: configures the folder with the web preset when it has never been configured, builds it
# (a build with nothing new to do costs a second) and packs the folder's ZIP. Refuses, naming the reason,
# when clang's WebAssembly libraries are missing.
# Usage: web_build.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
if [ ! -f /usr/lib/wasm32-wasi/libc.a ] || ! command -v clang++-14 >/dev/null 2>&1; then
  echo "clang-14 or the WASI C library is not installed, so the page cannot be built (tools/install-deps" \
    "installs them)"
  exit 1
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build_dir" --preset web
fi
cmake --build "$build_dir"
(cd "$build_dir" && cpack >/dev/null)
