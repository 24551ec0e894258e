#!/bin/sh
# Pictures of the data browser and the optimisation window for docs/screenshots, taken under a
# virtual X server. Usage: tools/screenshots_windows.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
mkdir -p "$out"
cmake --build "$build" --target tst_browsedata tst_optimization tst_datahealth -j2
for test in tst_browsedata tst_optimization tst_datahealth; do
  PELMORA_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x900x24" "$build/tests/$test" screenshots
done
ls -l "$out"
