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
# Fuzz corpus replay: every committed device file through the reader under
# AddressSanitizer and UndefinedBehaviorSanitizer (once each, no fuzzing).
if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DZELKOMAT_FUZZ=ON -DZELKOMAT_TESTS=OFF >/dev/null
    cmake --build build-fuzz --target fuzz_device_reader
    build-fuzz/tests/fuzz/fuzz_device_reader "$PWD"/tests/fuzz/corpus/* 2>&1 | tail -n 3
else
    echo "clang++ not found: fuzz corpus replay skipped"
fi
