#!/usr/bin/env bash
# Makes the Debian package BUILD/kesto_VERSION_ARCH.deb with CPack from a build folder: the one
# given (./test.sh gives the tree it has just tested, built with Debian's hardening flags), or
# build-package, configured with those flags and built here. Installs nothing but the tools it
# needs (see packages.sh).
#   scripts/build-package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
source scripts/hardening.sh

build=${1:-build-package}
if [ ! -f "$build/CPackConfig.cmake" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DKESTO_BUILD_TESTS=OFF -DKESTO_BUILD_BENCH=OFF "${HARDENING_CMAKE_ARGS[@]}" >/dev/null
fi
# Nothing to do when the tree is built already.
cmake --build "$build" -j2
rm -f "$build"/kesto_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kesto_*.deb
