#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs each for a bounded
# time from the seed corpus in fuzz/corpus/. Exits non-zero when a harness finds a crash, a
# sanitizer report or a wrong answer (the input that did it is left in build-fuzz/artifacts/), or
# leaves a file behind in its temporary folder.
#   FUZZ_SECONDS=1800 bash scripts/fuzz.sh   # longer runs: seconds per harness (default 20)
#   FUZZ_RUNS=10000000                       # stop a harness after this many inputs (default: no cap)
#   FUZZ_HARNESSES="cli summarize"           # run only these harnesses
#   FUZZ_MERGE=1                             # then merge what was found into fuzz/corpus/ (-merge=1)
#   FUZZ_JOBS=1                              # harnesses run at once (default: one per core)
#   FUZZ_TIMEOUT=600                         # seconds one input may take (default 30); raise it where
#                                            # the harnesses share a busy machine, as the limit is wall time
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
runs=${FUZZ_RUNS:--1}
timeout=${FUZZ_TIMEOUT:-30}
harnesses=${FUZZ_HARNESSES:-sim_report numbers cli summarize sim_commands}
jobs=${FUZZ_JOBS:-$(nproc)}

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON
cmake --build build-fuzz

mkdir -p build-fuzz/artifacts
# Runs one harness: its lines for the log go to build-fuzz/fuzz_<harness>.report, and the file
# build-fuzz/fuzz_<harness>.failed exists when it found a fault.
fuzz_one() {
    local harness=$1
    # New inputs go to build-fuzz/corpus/, which later runs start from; the repository's seeds
    # stay as they are unless FUZZ_MERGE is set.
    mkdir -p "build-fuzz/corpus/$harness"
    local log="build-fuzz/fuzz_$harness.log" report="build-fuzz/fuzz_$harness.report"
    local failed="build-fuzz/fuzz_$harness.failed"
    rm -f "$failed"
    # A temporary folder of the harness's own, which must be empty again when it ends.
    local tmp="$PWD/build-fuzz/tmp-$harness"
    rm -rf "$tmp" && mkdir -p "$tmp"
    local status=0
    # Absolute paths: the command-line harnesses work inside their scratch folder, and a merge
    # starts the harness again from there.
    TMPDIR="$tmp" "$PWD/build-fuzz/fuzz_$harness" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
        -timeout="$timeout" -artifact_prefix="$PWD/build-fuzz/artifacts/$harness-" \
        "$PWD/build-fuzz/corpus/$harness" "$PWD/fuzz/corpus/$harness" >"$log" 2>&1 || status=$?
    local executions coverage
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 edges, \2 features/' || true)
    {
        echo "fuzz_$harness: ${executions:-?} executions in up to $seconds s, ${coverage:-? coverage}, exit code $status"
        if [ "$status" -ne 0 ]; then
            grep -E -A12 '==[0-9]+==ERROR|runtime error|deadly signal|Test unit written' "$log" | head -n 40 ||
                tail -n 40 "$log"
            touch "$failed"
        elif [ -n "$(ls -A "$tmp")" ]; then
            echo "fuzz_$harness left files behind in its temporary folder: $(ls -A "$tmp" | head -n 5)"
            touch "$failed"
        elif [ "${FUZZ_MERGE:-0}" = 1 ]; then
            # Adds to the repository's corpus the inputs that reach something it does not; the seeds stay.
            TMPDIR="$tmp" "$PWD/build-fuzz/fuzz_$harness" -merge=1 -timeout="$timeout" "$PWD/fuzz/corpus/$harness" \
                "$PWD/build-fuzz/corpus/$harness" >"build-fuzz/merge_$harness.log" 2>&1
            echo "fuzz_$harness: corpus merged into fuzz/corpus/$harness, $(ls "fuzz/corpus/$harness" | wc -l) inputs"
        fi
    } >"$report" 2>&1
}

# The harnesses run side by side, one per core (each gets its full time); their reports are
# printed in order once all have ended.
running=0
for harness in $harnesses; do
    fuzz_one "$harness" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait
failed=()
for harness in $harnesses; do
    cat "build-fuzz/fuzz_$harness.report"
    [ ! -e "build-fuzz/fuzz_$harness.failed" ] || failed+=("fuzz_$harness")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (logs in build-fuzz/)" >&2
    exit 1
fi
