#!/usr/bin/env bash
# Formats the C++ sources in place with the pinned clang-format (tools/format), the one that the
# form check asks for on every Debian release.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
clang_format=tools/format/node_modules/.bin/clang-format
[[ -x $clang_format ]] || (cd tools/format && npm ci --no-audit --no-fund --loglevel=error)
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -n 40 -P "$(nproc)" "$clang_format" -i
