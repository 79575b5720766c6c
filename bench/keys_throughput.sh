#!/bin/sh
# zifferon-keys throughput: a megabyte of mixed keys (all four bases, the lamps among them) worked with the
# paint after each key, without it (--no-paint), and with --trace into /dev/null; the median of 7 runs of
# each in seconds, and the paint's cost as a ratio to --no-paint. Also the peak resident memory of a
# --trace run over ten megabytes. Usage: bench/keys_throughput.sh [build directory, default build].
# Not a test: it only prints.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
keys=$build/app/zifferon-keys
runs=7
[ -x "$keys" ] || cmake --build "$build" --target zifferon-keys

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
row='12+3=B5H7*O3-D~<>t r m_ 4/0=9S2='
# 2^15 copies of the 32-byte row is 1 MiB.
printf '%s' "$row" >"$work/keys"
i=0
while [ "$i" -lt 15 ]; do
  cat "$work/keys" "$work/keys" >"$work/double" && mv "$work/double" "$work/keys"
  i=$((i + 1))
done

nanoseconds() { date +%s%N; }
# run NAME ARGS...: the seconds of each run of the driver over the megabyte, one a line, into $work/NAME.
run() {
  name=$1
  shift
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(nanoseconds)
    "$keys" "$@" <"$work/keys" >/dev/null
    end=$(nanoseconds)
    echo "$(((end - start) / 1000))" >>"$work/$name"
    i=$((i + 1))
  done
}
median() { sort -n "$work/$1" | sed -n "$(((runs + 1) / 2))p"; }

"$keys" <"$work/keys" >/dev/null  # warm-up
run paint
run no-paint --no-paint
run trace --trace
paint=$(median paint)
no_paint=$(median no-paint)
printf '%-26s %10s\n' "1 MiB of keys" "seconds"
printf '%-26s %10s\n' "with the paint" "$(echo "$paint" | awk '{printf "%.3f", $1 / 1e6}')"
printf '%-26s %10s\n' "--no-paint" "$(echo "$no_paint" | awk '{printf "%.3f", $1 / 1e6}')"
printf '%-26s %10s\n' "--trace" "$(median trace | awk '{printf "%.3f", $1 / 1e6}')"
printf '%-26s %10s\n' "paint / --no-paint" "$(echo "$paint $no_paint" | awk '{printf "%.2f", $1 / $2}')"

# Peak memory from the kernel's own count, VmHWM, read while the last of ten megabytes is being worked.
for i in 1 2 3 4 5 6 7 8 9 10; do cat "$work/keys"; done >"$work/ten"
mkfifo "$work/fifo"
"$keys" --trace <"$work/fifo" >/dev/null &
driver=$!
{ cat "$work/ten"; sed -n "/^VmHWM/p" "/proc/$driver/status" >"$work/hwm" 2>/dev/null || true; } >"$work/fifo"
wait "$driver"
printf '%-26s %10s\n' "10 MiB --trace, peak RSS" "$(awk '{print $2 " " $3}' "$work/hwm" | grep . || echo "not read")"
