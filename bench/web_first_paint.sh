#!/bin/sh
# First paint of the page against an empty canvas page in headless Chromium (web_first_paint.js): builds the
# web preset's page and installs the node modules the page tests use into the default build, then measures.
# Usage: bench/web_first_paint.sh [runs, default 41]. Not a test: it only prints, the ratio last.
set -eu
cd "$(dirname "$0")/.."
[ -f build-web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build build-web >/dev/null
node_folder=build/tests/web/node
tools/npm-cache ci tests/web "$node_folder"
version=$(sed -n 's/^project(zifferon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NODE_PATH="$PWD/$node_folder/node_modules" node bench/web_first_paint.js "build-web/zifferon-web-$version" "${1:-41}"
