#!/usr/bin/env bash
# Sets up what is missing, checks the form (clang-format, svelte-check) and runs every test suite:
# the page's tests, the fake services' tests, the native tests in the dev and asan presets (inside a
# private keyring session), the release build's check, the fuzzers, the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/node-path.sh

# The form first: it is quick, and a finding fails the run.
scripts/check-form.sh

# The page is built first: its output is packed into the native program.
if [[ -f ui/package.json ]]; then
  (cd ui && npm test --silent && npm run --silent build)
fi

# The fake services that the sign-in and sync tests talk to, the script helpers and the check of
# the Node.js release, each on their own first.
node --test tests/fakes/ tests/lib/ tools/node/

for preset in dev asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  scripts/with-keyring.sh ctest --preset "$preset" -j"$(nproc)"
done

# The shipped build must not carry the automation mode that the dev and asan builds drive.
cmake --preset release >/dev/null
cmake --build --preset release --target quillhaven
ctest --test-dir out/release -R '^automation_build$' --output-on-failure

scripts/fuzz.sh "${QH_FUZZ_SECONDS:-60}"

if [[ -x tests/e2e/run.sh ]]; then
  tests/e2e/run.sh
fi
echo "test: all suites passed"
