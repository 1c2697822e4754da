#!/usr/bin/env bash
# Installs the packages, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
demo="${TMPDIR:-/tmp}/dizaruvad-demo.sim"
./build/cli/dizaruvad-cli run --games 10000 --setting 6 --seed 1 --out "$demo"
./build/cli/dizaruvad-cli show "$demo"
