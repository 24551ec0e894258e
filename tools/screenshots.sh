#!/usr/bin/env bash
# Pictures of the main window, the parameters window, the worksheet dialog, the agreement, the
# about box, the exact optimum of the optimisation window and its tooltip over the frontier, taken under a virtual X server
# into docs/screenshots/ (or the folder given). Needs the packages marked "screenshots" in
# debian-packages.txt; the exact optimum is shown on a workbook of 40 assets made by the
# generator of tools/verify_exact.py when the "fixtures" packages are there, else on the sample.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELMORA_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCHMARKS=OFF
fi
cmake --build "$build" --target tst_screenshots --parallel 2
mkdir -p "$out"
books="$(mktemp -d)"
trap 'rm -rf "$books"' EXIT
if /usr/bin/python3 - "$books/prices-40.xlsx" "$root/tools" <<'EOF' 2>/dev/null; then
import sys
sys.path.insert(0, sys.argv[2])
from verify_exact import write_workbook
write_workbook(sys.argv[1], 40, 1200, 1003)
EOF
  export PELMORA_SCREENSHOT_WORKBOOK="$books/prices-40.xlsx"
else
  echo "no workbook of 40 assets (tools/install-deps.sh fixtures): the exact optimum is shown on the sample"
fi
# The main window's status bar shows the workbook's path: the sample is opened from the
# Documents folder a user would keep it in, and removed again if it was not there before.
sample="$HOME/Documents/sample-prices.xlsx"
if [[ ! -e "$sample" ]]; then
  mkdir -p "$HOME/Documents"
  cp "$root/examples/sample-prices.xlsx" "$sample"
  trap 'rm -rf "$books"; rm -f "$sample"' EXIT
fi
export PELMORA_SCREENSHOT_SAMPLE="$sample"
PELMORA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x900x24" "$build/tests/tst_screenshots"
