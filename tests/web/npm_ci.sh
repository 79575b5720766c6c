#!/bin/sh
# Installs the page tests' node modules (puppeteer-core, pngjs) from the committed package-lock.json into the
# build tree, with npm's cache there too, so the tests change nothing outside it. An install that already
# matches the lock is kept.
# Usage: npm_ci.sh SOURCE_FOLDER NODE_FOLDER
set -eu
source_folder=$1
node_folder=$2
mkdir -p "$node_folder"
if [ -f "$node_folder/node_modules/.package-lock.json" ] &&
  cmp -s "$source_folder/package-lock.json" "$node_folder/package-lock.json"; then
  exit 0
fi
cp "$source_folder/package.json" "$source_folder/package-lock.json" "$node_folder/"
cd "$node_folder"
npm_config_cache="$node_folder/npm-cache" npm ci --no-audit --no-fund --loglevel=error
