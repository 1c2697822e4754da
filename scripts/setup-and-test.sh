#!/usr/bin/env bash
# Installs the packages, builds, and runs every test. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure
bash scripts/test-sanitizers.sh
bash scripts/fuzz.sh
