#!/bin/sh
# Lighthouse's report on the page (web_lighthouse.js): builds the web preset's page, installs the page
# tests' node modules with Lighthouse (a development dependency of tests/web, from npm's cache) into the
# default build, then runs it. Not a test: it only prints.
# Usage: bench/web_lighthouse.sh
set -eu
cd "$(dirname "$0")/.."
[ -f build-web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build build-web >/dev/null
node_folder=build/bench/web-lighthouse
mkdir -p "$node_folder"
if ! cmp -s tests/web/package-lock.json "$node_folder/package-lock.json"; then
  cp tests/web/package.json tests/web/package-lock.json "$node_folder/"
  (cd "$node_folder" && npm ci --offline --no-audit --no-fund --loglevel=error --ignore-scripts) || {
    rm -f "$node_folder/package-lock.json"
    echo "Lighthouse is not in npm's cache: tests/web/npm_ci.sh --fill tests/web puts it there"
    exit 1
  }
fi
version=$(sed -n 's/^project(zifferon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NODE_PATH="$PWD/$node_folder/node_modules" node bench/web_lighthouse.js "build-web/zifferon-web-$version"
