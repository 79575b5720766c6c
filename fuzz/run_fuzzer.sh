#!/bin/sh
# One bounded run of a fuzz target, as a test: run_fuzzer.sh TARGET SEEDS WORK SECONDS [DICTIONARY]
# Runs TARGET over the seed corpus SEEDS for ZIFFERON_FUZZ_SECONDS (else SECONDS) seconds, writing the inputs
# it finds into WORK/corpus and a crashing input as WORK/crash-*; SEEDS is only read. Exits non-zero when the
# target found a fault, with libFuzzer's report of it.
set -eu
target=$1 seeds=$2 work=$3 seconds=${ZIFFERON_FUZZ_SECONDS:-$4} dictionary=${5:-}
mkdir -p "$work/corpus"
set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/"
if [ -n "$dictionary" ]; then
    set -- "$@" -dict="$dictionary"
fi
exec "$target" "$@" "$work/corpus" "$seeds"
