#!/usr/bin/env bash
# Fails on a form finding: C++ sources that the pinned clang-format (tools/format) would change,
# and any error or warning of svelte-check in the page. Run by the test command; runs alone as well.
# The system's clang-format is not asked: each Debian release has another one, and they disagree.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh

clang_format=tools/format/node_modules/.bin/clang-format
if [[ ! -x $clang_format ]]; then
  echo "check-form: the pinned clang-format is not installed; scripts/setup.sh installs it" >&2
  exit 1
fi
git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -r -n 40 -P "$(nproc)" "$clang_format" --dry-run -Werror

if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent check -- --fail-on-warnings)
fi
