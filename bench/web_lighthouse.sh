#!/bin/sh
# Lighthouse's report on the page (web_lighthouse.js): builds the web preset's page, installs the page
# tests' node modules with Lighthouse (a development dependency of tests/web, from the npm cache that
# tools/npm-cache fills) into the default build, then runs it. Not a test: it only prints.
# Usage: bench/web_lighthouse.sh
set -eu
cd "$(dirname "$0")/.."
[ -f build-web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build build-web >/dev/null
node_folder=build/bench/web-lighthouse
tools/npm-cache ci --dev tests/web "$node_folder"
version=$(sed -n 's/^project(zifferon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NODE_PATH="$PWD/$node_folder/node_modules" node bench/web_lighthouse.js "build-web/zifferon-web-$version"
