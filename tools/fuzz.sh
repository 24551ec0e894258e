#!/usr/bin/env bash
# Builds every fuzz/fuzz_*.cpp as a libFuzzer program (clang, address and undefined-behaviour
# sanitizers) over the core sources, then runs each for SECONDS (default 180).
# Not part of ./test. Usage: tools/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh" fuzz
seconds="${1:-180}"; shift || true
out="$root/fuzz-build"
mkdir -p "$out"

cmake -S "$root" -B "$out/core" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_GUI=OFF -DPELMORA_TESTS=OFF -DPELMORA_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$out/core" --target pelmora_core -j2

libs=$(pkg-config --libs libzip)
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for name in "${targets[@]}"; do
  clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined \
    -I"$root/src" "$root/fuzz/$name.cpp" "$out/core/libpelmora_core.a" $libs -lpugixml -licuuc \
    -o "$out/$name"
  corpus="$root/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/$name"
  [[ -d "$seeds" ]] || seeds=""
  echo "== $name for ${seconds}s"
  "$out/$name" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 "$corpus" $seeds
done
