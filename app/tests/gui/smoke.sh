#!/usr/bin/env bash
# The real program under a private Xvfb: it must open one window titled "Quillhaven" at
# 1040 x 720 showing the embedded page, and the page's start-up calls must reach the native side
# and come back. That is shown by what the window renders: the program runs twice, once with an
# empty data folder and once with a vault file in it; only the native side's answer to the
# page's vault_exists differs between the runs, so the two settled pictures differ only if the
# round trip happened.
#   smoke.sh path/to/quillhaven
set -euo pipefail
program=$1
work=$(mktemp -d)
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  if [[ ${keep:-0} == 1 ]]; then echo "smoke: pictures kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "smoke: FAIL: $*"
  keep=1
  exit 1
}

# The X server ends with this script.
coproc DISPLAY_SERVER { exec "$(dirname "$0")/../../../tests/private_display.sh"; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

# Starts the program with XDG_DATA_HOME=$1 and leaves the settled picture of its window in $2.
shoot() {
  local data=$1 picture=$2 window="" previous=""
  XDG_DATA_HOME=$data "$program" >"$work/program.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Quillhaven$' 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    if ! kill -0 "$app_pid" 2>/dev/null; then
      cat "$work/program.log"
      xprop -root >/dev/null 2>&1 || fail "the program ended early; $DISPLAY does not answer either"
      fail "the program ended early; $DISPLAY answers"
    fi
    sleep 0.1
  done
  [[ -n $window ]] || fail "no window titled Quillhaven"
  # Mapped is not yet laid out: give the first configure a moment.
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ $WIDTH -gt 1 ]] && break
    sleep 0.1
  done
  [[ $WIDTH == 1040 && $HEIGHT == 720 ]] || fail "window is ${WIDTH}x${HEIGHT}, not 1040x720"
  local hints
  hints=$(xprop -id "$window" WM_NORMAL_HINTS _NET_WM_ICON)
  grep -q "minimum size: 880 by 560" <<<"$hints" || fail "no minimum size of 880 x 560: $hints"
  ! grep -q "maximum size" <<<"$hints" || fail "the window has a maximum size: $hints"
  grep -q "Icon (16 x 16)" <<<"$hints" || fail "the window shows no 16 x 16 icon"
  # Settled on a screen the start-up round trip chose: two pictures in a row alike, showing a
  # card with its fields and button. Until the page has its answers it shows the brand alone on
  # the background, some 300 colours, which a slow start may keep up for any time; a card brings
  # the count to about a thousand.
  local colours=0
  for i in $(seq 80); do
    import -window "$window" "$work/shot$i.png" 2>/dev/null || { sleep 0.25; continue; }
    colours=$(convert "$work/shot$i.png" -format %k info:)
    if [[ -n $previous && $colours -gt 600 ]] &&
      [[ $(compare -metric AE "$previous" "$work/shot$i.png" null: 2>&1 || true) == 0 ]]; then
      cp "$work/shot$i.png" "$picture"
      break
    fi
    previous=$work/shot$i.png
    sleep 0.25
  done
  [[ -f $picture ]] || fail "the window never settled on a screen of the page ($colours colours)"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

mkdir -p "$work/empty" "$work/with-vault/works.tamberly.quillhaven"
: >"$work/with-vault/works.tamberly.quillhaven/vault.qhaven"
shoot "$work/empty" "$work/no-vault.png"
echo "smoke: window \"Quillhaven\" 1040x720 (at least 880x560, with its icon) rendered the page without a vault"
shoot "$work/with-vault" "$work/vault.png"
echo "smoke: window rendered the page with a vault file present"

different=$(compare -metric AE "$work/no-vault.png" "$work/vault.png" null: 2>&1 || true)
[[ $different =~ ^[0-9]+$ ]] || fail "compare failed: $different"
((different > 500)) || fail "the page looks the same with and without a vault ($different pixels differ)"
echo "smoke: the start-up round trip reached the native side ($different pixels differ)"
