#!/bin/sh
# Installs the page tests' node modules (puppeteer-core, pngjs, axe-core) from the committed
# package-lock.json into the build tree, from npm's cache alone (npm ci --offline): the tests reach for no
# registry. The cache is npm's own (npm_config_cache, else ~/.npm), which the set-up fills: npm_ci.sh --fill
# does that, online, as tools/install-deps does. An install that already matches the lock is kept. Without
# the packages in the cache it says so and ends with 77, which ctest counts as skipped.
# Usage: npm_ci.sh SOURCE_FOLDER NODE_FOLDER
#        npm_ci.sh --fill SOURCE_FOLDER   (online: puts the lock's packages into npm's cache)
set -eu
if [ "$1" = --fill ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$2/package.json" "$2/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error --ignore-scripts)
  exit 0
fi
source_folder=$1
node_folder=$2
if ! command -v npm >/dev/null 2>&1; then
  echo "skipped: npm is not installed (tools/install-deps installs it)"
  exit 77
fi
mkdir -p "$node_folder"
if [ -f "$node_folder/node_modules/.package-lock.json" ] &&
  cmp -s "$source_folder/package-lock.json" "$node_folder/package-lock.json"; then
  exit 0
fi
rm -f "$node_folder/package-lock.json"
cp "$source_folder/package.json" "$source_folder/package-lock.json" "$node_folder/"
cd "$node_folder"
if ! npm ci --offline --omit=dev --no-audit --no-fund --loglevel=error --ignore-scripts >npm.log 2>&1; then
  rm -f package-lock.json
  echo "skipped: the page tests' node modules are not in npm's cache (${npm_config_cache:-$HOME/.npm});" \
    "tests/web/npm_ci.sh --fill tests/web puts them there"
  sed -n '1,5p' npm.log
  exit 77
fi
