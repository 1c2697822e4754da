#!/usr/bin/env bash
# Installs the packages, builds, and runs every test. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each pass says when it starts, counted from the start of the command.
phase() {
  printf '== %s (at %d min %02d s)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60))
}
phase "install the packages"
bash scripts/install-deps.sh
phase "build (Release)"
bash scripts/build.sh
phase "tests (Release)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
phase "install and package checks"
bash scripts/check-install.sh build
phase "build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/test-sanitizers.sh
phase "fuzzing"
bash scripts/fuzz.sh
phase "all passed"
