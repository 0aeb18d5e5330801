#!/usr/bin/env bash
# Fails on a form finding: C++ sources that clang-format would change, and any error or warning of
# svelte-check in the page. Run by the test command; runs alone as well.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -n 40 -P "$(nproc)" clang-format --dry-run -Werror

if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent check -- --fail-on-warnings)
fi
