#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# once with warnings as errors, once under AddressSanitizer + UBSan; then each
# fuzz target for VREM_FUZZ_SECONDS (default 60); then the Windows build, its
# tests under wine and the replay traces compared across the two systems; then
# the web build, its tests in headless Chromium and its replay traces compared
# with Linux's; then the packages a player installs, checked as Debian checks them and installed
# into a bare Debian 12 root (as root only: debootstrap and chroot need it).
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

bash scripts/web.sh --test

if [ "$(id -u)" = 0 ]; then
  bash scripts/package.sh
  bash scripts/package-test.sh
else
  echo "test: the packages are built and tried only as root" >&2
fi
