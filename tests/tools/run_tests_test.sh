#!/bin/sh
# tools/run-tests runs every suite whatever the ones before it gave, then names those that failed and exits
# 1; with none failing it says so and exits 0. It runs as a copy in a scratch tree, beside stand-ins for
# what it calls: an install-deps, an npm-cache and an engine_bench that succeed, and a cmake and a ctest on
# PATH that note each call; the ctest of the default preset fails where the plant asks for it.
# Usage: run_tests_test.sh RUN_TESTS SCRATCH
set -eu
run_tests=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/tree/tools" "$scratch/tree/build/bench" "$scratch/bin"
cp "$run_tests" "$scratch/tree/tools/run-tests"
calls=$scratch/calls
for stand_in in tree/tools/install-deps tree/tools/npm-cache tree/build/bench/engine_bench bin/cmake bin/ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "${stand_in##*/}" "$calls" >"$scratch/$stand_in"
    chmod 755 "$scratch/$stand_in"
done
printf 'case "$*" in *"--preset default"*) [ -z "${PLANT:-}" ] || exit 8 ;; esac\n' >>"$scratch/bin/ctest"
faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}

# run PLANT: runs the copy, the default suite's tests failing when PLANT is set; its exit status in status.
run() {
    : >"$calls"
    status=0
    env PLANT="$1" PATH="$scratch/bin:$PATH" ZIFFERON_JOBS=2 sh "$scratch/tree/tools/run-tests" >"$scratch/out" 2>&1 ||
        status=$?
}

run yes
[ "$status" -eq 1 ] || fault "with a failing default test it exited $status, not 1"
grep -qx "ctest --preset sanitize --parallel 2" "$calls" || fault "after a failing default test the sanitizer suite did not run:
$(cat "$calls")"
grep -qx "engine_bench --benchmark_min_time=0.05" "$calls" || fault "after a failing default test the benchmarks did not run"
sed -n '/these failed:/,$p' "$scratch/out" | grep -qx "  the default suite (GCC)" ||
    fault "it does not name the default suite as failed:
$(cat "$scratch/out")"
! sed -n '/these failed:/,$p' "$scratch/out" | grep -q "sanitizer" || fault "it names the sanitizer suite as failed"

run ""
[ "$status" -eq 0 ] || fault "with every suite passing it exited $status:
$(cat "$scratch/out")"
for call in "cmake --preset default" "cmake --build --preset default --parallel 2" "ctest --preset default --parallel 2" \
    "cmake --preset sanitize" "ctest --preset sanitize --parallel 2"; do
    grep -qx "$call" "$calls" || fault "it did not run: $call"
done
grep -q "every suite passed" "$scratch/out" || fault "it does not say that every suite passed"
[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "run-tests runs the sanitizer suite after a failing default suite, names the failure and exits 1"
