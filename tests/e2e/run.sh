#!/usr/bin/env bash
# The end-to-end tests: the packed page in Debian's Chromium against the real devhost.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/node-path.sh
export QH_DEVHOST=${QH_DEVHOST:-out/dev/bin/devhost}

# The cloud sync test signs in, which keeps a key in the keyring and binds the fixed loopback
# port: it runs on its own, inside a private keyring session, after the others.
page_tests=()
for file in tests/e2e/*.test.mjs; do
  [[ $file == */cloud_sync.test.mjs ]] || page_tests+=("$file")
done
node --test "${page_tests[@]}"
scripts/with-keyring.sh node --test tests/e2e/cloud_sync.test.mjs
