#!/usr/bin/env bash
# Sets up what is missing, builds the page and the program, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/node-path.sh
if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent build)
fi
cmake --preset release >/dev/null
cmake --build --preset release
exec out/release/bin/quillhaven "$@"
