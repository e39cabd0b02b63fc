#!/usr/bin/env bash
# Installs what is missing, builds with the tests and runs them all, then builds the Debian
# package and checks it (without installing it); non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# 1. Build and run the tests.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_BUILD_TESTS=ON \
      -DKESTO_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test -j2 --output-on-failure --timeout 120

# 2. Build the Debian package and check what it holds.
scripts/build-package.sh
scripts/check-package.sh build-package/kesto_*.deb
