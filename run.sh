#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it, with the instrument simulator
# on the virtual port /tmp/ttyKESTO0.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKESTO_BUILD_TESTS=OFF -DKESTO_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "The program is a window and needs a display, and none is set (DISPLAY is empty)." >&2
    echo "Run it from a desktop session, or with a virtual display: xvfb-run ./run.sh" >&2
    echo "(xvfb-run comes with the package xvfb)." >&2
    exit 1
fi

simulator_pid=""
if [ -x build-release/sim/kesto-sim ]; then
    build-release/sim/kesto-sim --link /tmp/ttyKESTO0 &
    simulator_pid=$!
    trap '[ -n "$simulator_pid" ] && kill "$simulator_pid" 2>/dev/null; wait 2>/dev/null' EXIT
    for _ in $(seq 50); do [ -e /tmp/ttyKESTO0 ] && break; sleep 0.1; done
fi

build-release/app/Kesto
