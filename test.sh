#!/usr/bin/env bash
# Installs what is missing, builds with the tests and runs them all, again under the address and
# undefined-behaviour sanitizers, runs clang-tidy, then builds the Debian package and checks it
# (without installing it); non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
started=$SECONDS

echo "== Release build, all tests"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_BUILD_TESTS=ON \
      -DKESTO_BUILD_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test -j2 --output-on-failure --timeout 120

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build, all tests again"
# Every report is fatal (the tree is built with -fno-sanitize-recover=all). Leaks are checked at
# each test program's exit; what Qt keeps for the life of the process is suppressed. The
# options hold for the build too, which runs each test program to list its tests.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -O1 with line tables only: quick to build, and reports still name the file and line.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
      -DKESTO_BUILD_TESTS=ON \
      -DKESTO_BUILD_BENCH=OFF -DKESTO_SANITIZE=ON >/dev/null
cmake --build build-asan -j2
ctest --test-dir build-asan -j2 --output-on-failure --timeout 300
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== clang-tidy over the program's own sources"
scripts/run-clang-tidy.sh build-test

echo "== Debian package: build it and check what it holds"
scripts/build-package.sh
scripts/check-package.sh build-package/kesto_*.deb

echo "== all passed in $((SECONDS - started)) s"
