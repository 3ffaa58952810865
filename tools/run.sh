#!/usr/bin/env bash
# Builds the program and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
zelkomat_install_deps
cmake -S . -B build -G Ninja -DZELKOMAT_TESTS=OFF >/dev/null
cmake --build build
exec ./build/zelkomat "$@"
