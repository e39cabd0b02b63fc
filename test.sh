#!/usr/bin/env bash
# Installs what is missing, builds with the tests and runs them all; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_BUILD_TESTS=ON \
      -DKESTO_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test -j2 --output-on-failure --timeout 120
