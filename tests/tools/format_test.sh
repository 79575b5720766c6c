#!/bin/sh
# The tree is laid out as .clang-format says: tools/format --check passes every source file. The check
# itself catches a line laid out otherwise: a copy of a source file with one such line fails it.
# Usage: format_test.sh SOURCE_DIR SCRATCH
set -eu
source=$1
scratch=$2
command -v clang-format-14 >/dev/null 2>&1 || { echo "skipped: clang-format-14 is not installed (Debian package clang-format-14)"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}
"$source/tools/format" --check >"$scratch/tree.log" 2>&1 || fault "the tree is not laid out as .clang-format says:
$(grep 'clang-format-violations' "$scratch/tree.log" | head -n 40)"
tail -n 1 "$scratch/tree.log"

planted=$scratch/planted.cpp
{ cat "$source/engine/keys.cpp"; echo "int  planted( int x ){return x ;}"; } >"$planted"
if "$source/tools/format" --check "$planted" >"$scratch/planted.log" 2>&1; then
    fault "tools/format --check passes a misformatted line"
elif ! grep -q "planted.cpp:$(wc -l <"$planted"):" "$scratch/planted.log"; then
    fault "tools/format --check does not name the misformatted line:
$(cat "$scratch/planted.log")"
fi
[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch"
