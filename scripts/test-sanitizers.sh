#!/usr/bin/env bash
# Builds the programs and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (no benchmarks, no screenshot programs; in unity batches, as scripts/build.sh
# says) and runs all tests there. A sanitizer report fails its test. Line tables (-g1) are all
# the reports need, at a fraction of full debug information's build time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DDIZARUVAD_SANITIZE=ON -DDIZARUVAD_BUILD_BENCHMARKS=OFF \
    -DDIZARUVAD_BUILD_SCREENSHOT_TOOLS=OFF -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
cmake --build build-sanitize
# Tests that ask for more memory than exists expect std::bad_alloc, not an ASan abort.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
