#!/usr/bin/env bash
# Builds the program and starts it in this terminal. Without ZELKOMAT_CARD in
# the environment it runs with the virtual tester card holding a 7400, so every
# flow works without hardware; ZELKOMAT_CARD= (empty) uses the real hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
zelkomat_install_deps
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target zelkomat zelkomat-card
# The device library lives beside the binary; a first run starts it with the
# descriptions shipped in lib/ (an existing build/LIB is left as it is).
[ -d build/LIB ] || cp -r lib build/LIB
export ZELKOMAT_CARD="${ZELKOMAT_CARD-virtual:7400}"
exec ./build/zelkomat "$@"
