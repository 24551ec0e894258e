#!/usr/bin/env bash
# Configures (once) and builds Pelmora in build/ (or $PELMORA_BUILD_DIR). With PELMORA_WERROR=ON
# in the environment (CI sets it) compiler warnings fail the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELMORA_BUILD_DIR:-$root/build}"
options=()
[[ -n "${PELMORA_WERROR:-}" ]] && options+=("-DPELMORA_WERROR=$PELMORA_WERROR")
# Where ccache is installed it keeps what was compiled, paths below the checkout counted
# relative to it, so a fresh clone elsewhere builds from the cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
if [[ ! -f "$build/CMakeCache.txt" || ${#options[@]} -gt 0 ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"
