#!/bin/sh
# The menu entry passes desktop-file-validate without a word: it exits 0 after warnings and hints, so any
# line it prints is a fault here.
# Usage: check_desktop_entry.sh DESKTOP_FILE
set -eu
. "$(dirname "$0")/faults.sh"
needs desktop-file-validate:desktop-file-utils
said=$(desktop-file-validate "$1" 2>&1) || fault "desktop-file-validate fails $1"
[ -z "$said" ] || fault "desktop-file-validate says: $said"
[ "$faults" -eq 0 ] || exit 1
echo "desktop-file-validate passes $(basename "$1") without a word"
