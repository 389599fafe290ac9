#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# once with warnings as errors, once under AddressSanitizer + UBSan; then each
# fuzz target for VREM_FUZZ_SECONDS (default 60); then the Windows build, its
# tests under wine and the replay traces compared across the two systems.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

bash scripts/check-format.sh

cmake -S . -B build -DVREM_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S . -B build-asan -DVREM_WERROR=ON -DVREM_SANITIZE=ON -DVREM_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 600)

bash scripts/fuzz.sh "${VREM_FUZZ_SECONDS:-60}"

bash scripts/windows.sh --test
