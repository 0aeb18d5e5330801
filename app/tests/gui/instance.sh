#!/usr/bin/env bash
# The real program as one instance per desktop session and per data folder, under a private
# Xvfb and a private session bus of its own (so that no other window test's instance answers):
#  - a data home that cannot hold the data folder ends the start with a clear text, and so does
#    a data folder of another user; one of ours that others could use is closed to them;
#  - a second start hands over: it ends at once and the running window comes to the front;
#  - a start that finds no session bus cannot hand over and is stopped by the folder's lock.
#   instance.sh path/to/quillhaven
set -euo pipefail
program=$1
work=$(mktemp -d)
app_pid=""
bus_pid=""
cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [[ -n $bus_pid ]]; then kill "$bus_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "instance: FAIL: $*"
  for log in "$work"/*.log; do [[ -s $log ]] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# The bus and the services it starts write to a file of their own, not to this script's output:
# whoever waits for that output to end must not wait for them.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" \
  4>"$work/bus.pid" </dev/null >"$work/bus-daemon.txt" 2>&1
bus_pid=$(head -1 "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
# No accessibility bus: it would be started on the private bus and outlive it.
export GTK_A11Y=none

# The X server ends with this script.
coproc DISPLAY_SERVER { exec "$(dirname "$0")/../../../tests/private_display.sh"; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

# Runs the program to its end (at most 60 s); leaves its exit code in $status.
run_to_end() {
  local log=$1
  shift
  status=0
  timeout 60 "$@" "$program" >"$work/$log" 2>&1 || status=$?
}

: >"$work/not-a-folder"
run_to_end unusable.log env XDG_DATA_HOME="$work/not-a-folder"
[[ $status == 101 ]] || fail "a data home that is a file gave exit code $status, not 101"
expected="Quillhaven kann nicht starten: Der Datenordner „$work/not-a-folder/works.tamberly.quillhaven“ lässt sich nicht anlegen: Not a directory (os error 20)"
grep -qxF "$expected" "$work/unusable.log" || fail "no clear text for a data home that is a file"
echo "instance: a data home that is a file ends the start with: $expected"

# Only the superuser can give a folder to another user.
if [[ $(id -u) == 0 ]]; then
  mkdir -p "$work/theirs/works.tamberly.quillhaven"
  chown 65534:65534 "$work/theirs/works.tamberly.quillhaven"
  run_to_end theirs.log env XDG_DATA_HOME="$work/theirs"
  [[ $status == 101 ]] || fail "a data folder of another user gave exit code $status, not 101"
  expected="Quillhaven kann nicht starten: Der Datenordner „$work/theirs/works.tamberly.quillhaven“ gehört einem anderen Benutzer und wird nicht benutzt."
  grep -qxF "$expected" "$work/theirs.log" || fail "no clear text for a data folder of another user"
  echo "instance: a data folder of another user ends the start with: $expected"
fi

mkdir -p "$work/data/works.tamberly.quillhaven"
chmod 0777 "$work/data/works.tamberly.quillhaven"
export XDG_DATA_HOME=$work/data
"$program" >"$work/first.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Quillhaven$' 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the first start ended early"
  sleep 0.1
done
[[ -n $window ]] || fail "the first start opened no window"
mode=$(stat -c %a "$work/data/works.tamberly.quillhaven")
[[ $mode == 700 ]] || fail "the data folder that others could use is left at $mode"
echo "instance: a data folder that others could use is closed to them (777 to 700)"

# Away from the window, so that coming to the front shows as taking the focus.
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
[[ $(xdotool getwindowfocus) != "$window" ]] || fail "the focus cannot be moved away from the window"
run_to_end second.log
[[ $status == 0 ]] || fail "the second start gave exit code $status, not 0"
focused=""
for _ in $(seq 100); do
  focused=$(xdotool getwindowfocus)
  [[ $focused == "$window" ]] && break
  sleep 0.1
done
[[ $focused == "$window" ]] || fail "the running window did not come to the front"
windows=$(xdotool search --onlyvisible --name '^Quillhaven$' | wc -l)
[[ $windows == 1 ]] || fail "$windows windows are open after the second start"
echo "instance: a second start handed over; the running window came to the front"

run_to_end no-bus.log env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
[[ $status == 101 ]] || fail "a start without a session bus gave exit code $status, not 101"
expected="Quillhaven kann nicht starten: Der Datenordner „$work/data/works.tamberly.quillhaven“ wird schon von einem anderen Quillhaven-Prozess benutzt."
grep -qxF "$expected" "$work/no-bus.log" || fail "no clear text for a folder in use"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended"
echo "instance: a start without a session bus is stopped by the folder's lock"
