#!/usr/bin/env bash
# The end-to-end tests: the packed page in Debian's Chromium against the real devhost.
set -euo pipefail
cd "$(dirname "$0")/../.."
QH_DEVHOST=${QH_DEVHOST:-out/dev/bin/devhost} node --test tests/e2e/
