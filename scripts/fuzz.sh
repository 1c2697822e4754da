#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs each for a bounded
# time from the seed corpus in fuzz/corpus/. Exits non-zero when a harness finds a crash, a
# sanitizer report or a wrong answer; the input that did it is left in build-fuzz/artifacts/.
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh      # longer runs: seconds per harness (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz

mkdir -p build-fuzz/artifacts
failed=()
for harness in sim_report numbers cli; do
    # New inputs go to build-fuzz/corpus/, which later runs start from; the repository's seeds
    # stay as they are.
    mkdir -p "build-fuzz/corpus/$harness"
    log="build-fuzz/fuzz_$harness.log"
    status=0
    # Absolute paths: the command-line harness works inside its scratch folder.
    "build-fuzz/fuzz_$harness" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
        -artifact_prefix="$PWD/build-fuzz/artifacts/$harness-" \
        "$PWD/build-fuzz/corpus/$harness" "$PWD/fuzz/corpus/$harness" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$harness: ${executions:-?} executions in up to $seconds s, exit code $status"
    if [ "$status" -ne 0 ]; then
        grep -E -A12 '==[0-9]+==ERROR|runtime error|deadly signal|Test unit written' "$log" | head -n 40 || tail -n 40 "$log"
        failed+=("fuzz_$harness")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (logs in build-fuzz/)" >&2
    exit 1
fi
