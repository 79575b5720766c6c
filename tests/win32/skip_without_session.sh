#!/bin/sh
# The Wine tests where there is no Wine session (a machine without Wine or Xvfb): every one of them skips or
# passes, none fails, in its TearDown either, and none runs Wine, which would reach the user's own prefix.
# Usage: skip_without_session.sh TEST_PROGRAM...
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
printf '#!/bin/sh\ntouch "%s/wine-ran"\nexit 1\n' "$scratch" >"$scratch/bin/wine"
chmod +x "$scratch/bin/wine"
for program in "$@"; do
  if ! env -u WINEPREFIX ZIFFERON_WINE_SESSION="$scratch/no-session" PATH="$scratch/bin:$PATH" \
    "$program" >"$scratch/log" 2>&1 || grep -q '^\[  FAILED  \]' "$scratch/log"; then
    grep -B2 -A8 'Failure\|FAILED\|exception' "$scratch/log" | head -40
    echo "FAULT: $(basename "$program") fails without a Wine session"
    exit 1
  fi
done
if [ -e "$scratch/wine-ran" ]; then
  echo "FAULT: a test without a Wine session ran wine"
  exit 1
fi
echo "every Wine test skips without a session, and none runs wine"
