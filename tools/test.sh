#!/usr/bin/env bash
# Builds the program and runs every test: the unit tests, the end-to-end tests
# in a pseudo-terminal, and the fuzz corpus replay.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
zelkomat_install_deps
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DZELKOMAT_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
