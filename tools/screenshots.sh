#!/usr/bin/env bash
# Pictures of the main window, the parameters window, the worksheet dialog, the agreement and
# the about box, taken under a virtual X server into docs/screenshots/ (or the folder given).
# Needs the packages marked "screenshots" in debian-packages.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELMORA_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCHMARKS=OFF
fi
cmake --build "$build" --target tst_screenshots --parallel 2
mkdir -p "$out"
PELMORA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x900x24" "$build/tests/tst_screenshots"
