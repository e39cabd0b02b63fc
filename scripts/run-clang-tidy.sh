#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's own sources (app, engine,
# history, cli, web, serial, framework, ui, sim, and their headers), compiled as the build in the given folder
# compiles them (its compile_commands.json): a few sources at a time, in the build's unity units,
# so that the Qt headers are parsed and walked once per unit rather than once per source. Any
# warning fails the run. Tests, benchmarks and fuzz targets are left out to keep the run short on
# a two-core machine.
#   scripts/run-clang-tidy.sh [build folder]     (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "$build/compile_commands.json is missing: configure with" \
         "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 2
fi
log=$build/clang-tidy.log
# The build's commands less its precompiled headers: they are GCC's, which clang cannot read, and
# without them each source must include what it uses.
commands=$build/clang-tidy
mkdir -p "$commands"
sed -E -e 's/ -Winvalid-pch//g' -e 's/ -include [^ "]*cmake_pch\.hxx//g' \
    "$build/compile_commands.json" >"$commands/compile_commands.json"
status=0
# The units of every target outside tests/. .clang-tidy's header filter takes in the sources they
# include; the line filter leaves out what is said of the generated units themselves (that they
# include .cpp files).
run-clang-tidy -p "$commands" -j 2 -quiet -line-filter='[{"name":".cpp"},{"name":".h"}]' \
    "^$PWD/$build/((app|cli|sim|ui|web)/)?CMakeFiles/[^/]+/Unity/unity_[0-9]+_cxx\.cxx\$" \
    >"$log" 2>&1 || status=$?
# The findings, without the counts of warnings clang-tidy was told to leave alone.
grep -v -E '^([0-9]+ warnings?.* generated\.|Suppressed [0-9]+ warnings|Use -header-filter)' \
    "$log" || true
exit "$status"
