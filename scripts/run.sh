#!/usr/bin/env bash
# Sets up what is missing, builds the page and the program, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent build)
fi
cmake --preset release >/dev/null
cmake --build --preset release
if [[ -x out/release/bin/quillhaven ]]; then
  exec out/release/bin/quillhaven "$@"
fi
echo "run: the desktop window is not built yet; start the development host instead:" >&2
echo "     out/release/bin/devhost --data-dir DIR" >&2
exit 1
