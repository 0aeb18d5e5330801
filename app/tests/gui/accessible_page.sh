#!/usr/bin/env bash
# The page is reachable from the desktop's accessibility bus: a screen reader finds the set-up
# screen's heading, its two password fields and its button by their roles and names in the
# program's accessible tree. GTK links the
# engine's tree of the page under the window from 4.14 on; before, the page is not reachable
# there and the test is skipped.
#   accessible_page.sh path/to/quillhaven
set -euo pipefail
program=$1
here=$(dirname "$0")
work=$(mktemp -d)
app_pid=""
cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "accessible_page: FAIL: $*"
  exit 1
}

gtk=$(pkg-config --modversion gtk4)
if [[ $(printf '%s\n' 4.14 "$gtk" | sort -V | head -1) != 4.14 ]]; then
  echo "accessible_page: GTK $gtk links no page's tree under its window (4.14 does): skipped"
  exit 77
fi
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || fail "no session bus (run under scripts/with-keyring.sh)"

# The X server ends with this script.
coproc DISPLAY_SERVER { exec "$here/../../../tests/private_display.sh"; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

# The session bus starts the accessibility bus on the first request for it; the program then
# registers with it as a desktop session's programs do.
XDG_DATA_HOME="$work/data" "$program" >"$work/program.log" 2>&1 &
app_pid=$!
python3 "$here/accessible_page.py" "$app_pid" 90 "heading=Vault einrichten" \
  "password text=Master-Passwort" "password text=Master-Passwort wiederholen" \
  "button=Vault erstellen" ||
  { cat "$work/program.log"; fail "the set-up screen is not reachable through AT-SPI"; }
echo "accessible_page: the set-up screen's fields and button are reachable by name"
