#!/bin/sh
# Redraws the golden pictures of the chart tests (tests/fixtures/golden/*.png) from the current
# drawing code. Run it after a deliberate change of the chart's look, look at the pictures, and
# commit them with the change. Usage: tools/update_golden.sh [build folder, default build]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target pelmora_chart_tests -j2
PELMORA_UPDATE_GOLDEN=1 ctest --test-dir "$build" -R Golden --output-on-failure
git -C "$root" status --short tests/fixtures/golden
