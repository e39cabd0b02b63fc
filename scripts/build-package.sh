#!/usr/bin/env bash
# Builds the Debian package build-package/kesto_VERSION_ARCH.deb from a build of its own, with
# Debian's hardening flags. Installs nothing but the tools it needs (see packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKESTO_BUILD_TESTS=OFF -DKESTO_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j2
rm -f build-package/kesto_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/kesto_*.deb
