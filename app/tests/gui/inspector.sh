#!/usr/bin/env bash
# The GTK Inspector over the program's window, asked for in each way the desktop can ask: the
# GTK_DEBUG=interactive start, and the Inspector's keys (Ctrl+Shift+I, Ctrl+Shift+D) with the
# desktop's setting that turns them on. The shipped program opens it for none of them
# ("absent"); a build with the automation mode keeps it for its developers ("present"), which
# also shows that each way does open it where nothing stops it.
#   inspector.sh path/to/quillhaven present|absent
set -euo pipefail
program=$1
expected=$2
work=$(mktemp -d)
app_pid=""
stop_program() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
  return 0
}
cleanup() {
  stop_program
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "inspector: FAIL: $*"
  [[ -f $work/program.log ]] && cat "$work/program.log"
  exit 1
}

# The X server and its window manager (for the keyboard focus) end with this script.
coproc DISPLAY_SERVER { exec "$(dirname "$0")/../../../tests/private_display.sh" --window-manager; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

# The desktop's settings, with the Inspector's keys turned on.
mkdir -p "$work/config/glib-2.0/settings"
printf '[org/gtk/gtk4/settings/debug]\nenable-inspector-keybinding=true\n' \
  >"$work/config/glib-2.0/settings/keyfile"

# Starts the program with the environment given and waits for its window, left in $window.
window=""
start() {
  env "$@" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" GSETTINGS_BACKEND=keyfile \
    "$program" >"$work/program.log" 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Quillhaven$' 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  [[ -n $window ]] || fail "no window titled Quillhaven"
}

# Whether a second window shows within a few seconds: the program's window is the only one on
# the display, and the Inspector is the only other one it could open. (The Inspector's window
# bears no title and no process id: the window manager's list of the windows it manages counts.)
inspector_shows() {
  for _ in $(seq 40); do
    local clients
    clients=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l)
    ((clients > 1)) && return 0
    sleep 0.1
  done
  return 1
}

check() {
  local way=$1
  if inspector_shows; then
    [[ $expected == present ]] || fail "the Inspector opened on $way"
  else
    [[ $expected == absent ]] || fail "the Inspector did not open on $way"
  fi
}

start GTK_DEBUG=interactive
check "GTK_DEBUG=interactive"
stop_program

for keys in ctrl+shift+i ctrl+shift+d; do
  start GTK_DEBUG=
  # Past the first frame: the keys reach the window once the page shows.
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" --clearmodifiers "$keys"
  sleep 0.3
  xdotool key "$keys"
  check "$keys"
  stop_program
done
echo "inspector: $expected as expected"
