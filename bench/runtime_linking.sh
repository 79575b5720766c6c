#!/bin/sh
# The C++ runtime linked into the window or shared: Zifferon as built (ZIFFERON_STATIC_RUNTIME, on unless
# the build says otherwise) against the same sources built the other way, and the bare Xlib window, on a
# desktop where the shared libstdc++ is already in use: nine other programs that map it and use the very
# pages the window uses (copies of the shared-runtime window under other names, so that they share the
# runtime's pages and not the program's own) run on an X server of their own. Each is started 15 times in
# turn by bench/startup_probe under a session bus that starts the accessibility launcher, the desktop's
# case, and measured 1.5 s after the map: exec to mapped and to first paint, resident, proportional and
# private memory. The other build goes into <build>/other-runtime. One command: bench/runtime_linking.sh
# [build directory, default build]. Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
runs=15
sharers=9
cmake --build "$build" --target zifferon raw_window startup_probe x_server >/dev/null
linked=$(sed -n 's/^ZIFFERON_STATIC_RUNTIME:BOOL=//p' "$build/CMakeCache.txt")
case $linked in OFF | off | 0 | FALSE | false) linked=OFF other=ON ;; *) linked=ON other=OFF ;; esac
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
cmake -S . -B "$build/other-runtime" -G Ninja -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" \
  -DZIFFERON_STATIC_RUNTIME=$other -DBUILD_TESTING=OFF -DZIFFERON_BENCH=OFF -DZIFFERON_PACKAGING=OFF >/dev/null
cmake --build "$build/other-runtime" --target zifferon >/dev/null

work=$(mktemp -d)
server=
started=
stop() {
  for pid in $started $server; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT INT TERM
if [ $linked = ON ]; then static=$build/app/zifferon shared=$build/other-runtime/app/zifferon
else static=$build/other-runtime/app/zifferon shared=$build/app/zifferon; fi
mkdir "$work/static" "$work/shared"
cp "$static" "$work/static/zifferon"
cp "$shared" "$work/shared/zifferon"
sync "$work/static/zifferon" "$work/shared/zifferon" "$build/bench/raw_window"

"$build/tests/window_support/x_server" --no-window-manager --ready "$work/ready" &
server=$!
while [ ! -s "$work/ready" ]; do
  kill -0 "$server" 2>/dev/null || { echo "runtime_linking: no X server for the other programs" >&2; exit 1; }
  sleep 0.1
done
for i in $(seq $sharers); do
  cp "$shared" "$work/sharer$i"
  env "$(cat "$work/ready")" NO_AT_BRIDGE=1 "$work/sharer$i" &
  started="$started $!"
done
sleep 2
mapping=$(for pid in $started; do grep -l 'libstdc++' "/proc/$pid/maps" 2>/dev/null; done | wc -l)

"$build/bench/startup_probe" --desktop bus "$runs" "$work/static/zifferon" "$work/shared/zifferon" \
  "$build/bench/raw_window" >"$work/runs"
median() { grep "^$1 " "$work/runs" | cut -d' ' -f"$2" | sort -n | sed -n "$(((runs + 1) / 2))p"; }
echo "The C++ runtime linked in or shared, with libstdc++ mapped by $mapping other programs:"
printf '  %-16s %9s %9s %8s %8s %9s %9s %9s\n' program "mapped ms" "paint ms" "RSS KiB" "Pss KiB" "priv cln" \
  "priv drt" "private"
for program in "$work/static/zifferon" "$work/shared/zifferon" "$build/bench/raw_window"; do
  name=$(basename "$(dirname "$program")")/$(basename "$program")
  printf '  %-16s %9s %9s %8s %8s %9s %9s %9s\n' "$name" \
    "$(median "$program" 2 | awk '{printf "%.2f", $1 / 1000}')" "$(median "$program" 3 | awk '{printf "%.2f", $1 / 1000}')" \
    "$(median "$program" 4)" "$(median "$program" 5)" "$(median "$program" 6)" "$(median "$program" 7)" \
    "$(grep "^$program " "$work/runs" | awk '{print $6 + $7}' | sort -n | sed -n "$(((runs + 1) / 2))p")"
done
echo "(median of $runs runs each, alternating, under one Xvfb without a window manager, with a session bus;"
echo " memory 1.5 s after the map; private: clean and dirty together, what the program alone costs)"
