#!/usr/bin/env bash
# Builds the core, chart and command-line tests and the fuzz targets' replays with the address
# and undefined-behaviour sanitizers in build-sanitize/ (or $PELMORA_SANITIZE_DIR) and runs them;
# any report fails the run. The window tests and the checks of the installed tree (which need the
# application) are left to ./test. Extra arguments go to ctest (e.g. -R Settings).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
build="${PELMORA_SANITIZE_DIR:-$root/build-sanitize}"
launcher=()
# With ccache, paths below the checkout count relative to it, so a fresh clone elsewhere reuses
# what an earlier one compiled.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON \
  -DPELMORA_WERROR="${PELMORA_WERROR:-OFF}" -DPELMORA_BENCHMARKS=OFF -DPELMORA_PICTURES=OFF \
  "${launcher[@]}" >/dev/null
# The fuzz targets replay their seeds and crash files (fuzz/CMakeLists.txt) as the tests fuzz.*.
replays=()
for f in "$root"/fuzz/fuzz_*.cpp; do replays+=("$(basename "$f" .cpp)_replay"); done
cmake --build "$build" --parallel "$(nproc)" --target pelmora_core_tests pelmora_chart_tests pelmora_cli_tests \
  "${replays[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -E '^(gui|layering|install)\.' "$@"
