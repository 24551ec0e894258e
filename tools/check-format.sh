#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format's style. The formatter is Debian's
# clang-format 14 (debian-packages.txt), called by its versioned name, since another version
# formats some constructs differently. Fix a file with: clang-format-14 -i FILE
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! command -v clang-format-14 >/dev/null; then
  tools/install-deps.sh
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -n 64 -P "$(nproc)" clang-format-14 --dry-run --Werror
