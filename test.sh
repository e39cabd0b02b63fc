#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests (Debian's hardening flags, as the
# package is built) and runs them all, makes the Debian package of that same build and checks it
# (without installing it), builds and runs the tests again under the address and
# undefined-behaviour sanitizers, and runs clang-tidy; non-zero on any failure. At the end it
# prints the seconds each step took.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

started=$SECONDS
timings=()
# step NAME COMMAND...: runs the command and keeps its seconds under the name.
step() {
    local name=$1 begun=$SECONDS
    shift
    echo "== $name"
    "$@"
    timings+=("$(printf '  %-44s %5d s' "$name" $((SECONDS - begun)))")
}
# Runs a command without its standard output (cmake's configure report).
quiet() { "$@" >/dev/null; }
report() {
    local status=$?
    echo "== seconds per step"
    printf '%s\n' "${timings[@]}"
    printf '  %-44s %5d s\n' "$([ "$status" -eq 0 ] && echo "all passed in" || echo "failed after")" \
        $((SECONDS - started))
}
trap report EXIT

step "install what is missing" scripts/ensure-packages.sh \
    "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
source scripts/hardening.sh

step "release: configure" quiet cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTO_BUILD_TESTS=ON -DKESTO_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    "${HARDENING_CMAKE_ARGS[@]}"
step "release: build" cmake --build build-test -j2

# Most tests wait on real time (a simulator answering, a run's seconds), not on the processor:
# more of them run at once than there are cores (eight use about half of two). Those that measure
# pacing run alone.
step "release: tests" ctest --test-dir build-test -j8 --output-on-failure --timeout 120

step "package: from the tested tree, checked" \
    bash -c 'scripts/build-package.sh build-test && scripts/check-package.sh build-test/kesto_*.deb'

# Every report is fatal (the tree is built with -fno-sanitize-recover=all). Leaks are checked at
# each test program's exit; what Qt keeps for the life of the process is suppressed. The
# options hold for the build too, which runs each test program to list its tests.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -O1 with line tables only: quick to build, and reports still name the file and line. (-O0
# builds a quarter faster, but its heap use under the sanitizer breaks the memory bounds the
# flood tests hold the program to.)
step "sanitizers: configure" quiet cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" -DKESTO_BUILD_TESTS=ON -DKESTO_BUILD_BENCH=OFF \
    -DKESTO_SANITIZE=ON
step "sanitizers: build" cmake --build build-asan -j2
step "sanitizers: tests" ctest --test-dir build-asan -j8 --output-on-failure --timeout 300
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

step "clang-tidy over the program's own sources" scripts/run-clang-tidy.sh build-test
