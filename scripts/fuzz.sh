#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs each for a bounded
# time from the seed corpus in fuzz/corpus/. Exits non-zero when a harness finds a crash, a
# sanitizer report or a wrong answer (the input that did it is left in build-fuzz/artifacts/), or
# leaves a file behind in its temporary folder.
#   FUZZ_SECONDS=1800 bash scripts/fuzz.sh   # longer runs: seconds per harness (default 20)
#   FUZZ_RUNS=10000000                       # stop a harness after this many inputs (default: no cap)
#   FUZZ_HARNESSES="cli summarize"           # run only these harnesses
#   FUZZ_MERGE=1                             # then merge what was found into fuzz/corpus/ (-merge=1)
#   FUZZ_TIMEOUT=600                         # seconds one input may take (default 30); raise it where
#                                            # the harnesses share a busy machine, as the limit is wall time
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
runs=${FUZZ_RUNS:--1}
timeout=${FUZZ_TIMEOUT:-30}
harnesses=${FUZZ_HARNESSES:-sim_report numbers cli summarize sim_commands}

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz

mkdir -p build-fuzz/artifacts
failed=()
for harness in $harnesses; do
    # New inputs go to build-fuzz/corpus/, which later runs start from; the repository's seeds
    # stay as they are unless FUZZ_MERGE is set.
    mkdir -p "build-fuzz/corpus/$harness"
    log="build-fuzz/fuzz_$harness.log"
    # A temporary folder of the harness's own, which must be empty again when it ends.
    tmp="$PWD/build-fuzz/tmp-$harness"
    rm -rf "$tmp" && mkdir -p "$tmp"
    status=0
    # Absolute paths: the command-line harnesses work inside their scratch folder, and a merge
    # starts the harness again from there.
    TMPDIR="$tmp" "$PWD/build-fuzz/fuzz_$harness" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
        -timeout="$timeout" -artifact_prefix="$PWD/build-fuzz/artifacts/$harness-" \
        "$PWD/build-fuzz/corpus/$harness" "$PWD/fuzz/corpus/$harness" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 edges, \2 features/')
    echo "fuzz_$harness: ${executions:-?} executions in up to $seconds s, ${coverage:-? coverage}, exit code $status"
    if [ "$status" -ne 0 ]; then
        grep -E -A12 '==[0-9]+==ERROR|runtime error|deadly signal|Test unit written' "$log" | head -n 40 || tail -n 40 "$log"
        failed+=("fuzz_$harness")
        continue
    fi
    if [ -n "$(ls -A "$tmp")" ]; then
        echo "fuzz_$harness left files behind in its temporary folder: $(ls -A "$tmp" | head -n 5)" >&2
        failed+=("fuzz_$harness")
        continue
    fi
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        # Adds to the repository's corpus the inputs that reach something it does not; the seeds stay.
        TMPDIR="$tmp" "$PWD/build-fuzz/fuzz_$harness" -merge=1 -timeout="$timeout" "$PWD/fuzz/corpus/$harness" \
            "$PWD/build-fuzz/corpus/$harness" >"build-fuzz/merge_$harness.log" 2>&1
        echo "fuzz_$harness: corpus merged into fuzz/corpus/$harness, $(ls "fuzz/corpus/$harness" | wc -l) inputs"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (logs in build-fuzz/)" >&2
    exit 1
fi
