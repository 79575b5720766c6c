#!/bin/sh
# Runs a page test under node's test runner once what it needs is there, else says what is missing and ends
# with 77, which ctest counts as skipped: the node modules (tools/npm-cache ci installs them) and the browser.
# and each PROGRAM named after the script (Xvfb for a headful browser).
# Usage: run_node_test.sh NODE SCRIPT [PROGRAM...]
set -eu
node=$1
script=$2
shift 2
for needed in "$@"; do
  if ! command -v "$needed" >/dev/null 2>&1; then
    echo "skipped: $needed is not installed (tools/install-deps installs it)"
    exit 77
  fi
done
if [ ! -f "${NODE_PATH:-}/puppeteer-core/package.json" ]; then
  echo "skipped: the page tests' node modules are not installed (${NODE_PATH:-no NODE_PATH})"
  exit 77
fi
browser=${ZIFFERON_BROWSER:-chromium}
case $browser in
  chromium) program=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)} ;;
  firefox) program=${FIREFOX:-$(command -v firefox-esr || command -v firefox || true)} ;;
  *) echo "no browser called $browser"; exit 2 ;;
esac
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "skipped: $browser is not installed (tools/install-deps installs it)"
  exit 77
fi
# Each test reported in TAP, whose lines the test log keeps as they come.
exec "$node" --test --test-reporter=tap "$script"
