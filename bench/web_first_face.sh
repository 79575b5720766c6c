#!/bin/sh
# Time to the first face of the page against an empty canvas page (web_first_face.js), on the loopback
# address and under emulated 4G: builds the web preset's page and installs the page tests' node modules
# into the default build, then measures. ZIFFERON_BROWSER=firefox measures Firefox (loopback only).
# Usage: bench/web_first_face.sh [runs, default 21]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
[ -f build-web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build build-web >/dev/null
node_folder=build/tests/web/node
tools/npm-cache ci tests/web "$node_folder"
version=$(sed -n 's/^project(zifferon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NODE_PATH="$PWD/$node_folder/node_modules" node bench/web_first_face.js "build-web/zifferon-web-$version" "${1:-21}"
