#!/usr/bin/env bash
# Configures and builds everything (programs, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Unity batches: the sources of a target are compiled a few at a time as one file, so the Qt,
# GoogleTest and CLI11 headers are read once per batch rather than once per file (a cold build
# takes about two thirds of the time).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON
cmake --build build
