#!/usr/bin/env bash
# A private X server for one test: starts Xvfb (and, with --window-manager, openbox on it, without
# which a window never gets the keyboard focus; with --keyboard LAYOUT, that keyboard layout, so
# that typed letters such as umlauts have keys of their own), prints its display name (":N") as one line once
# clients can connect, and keeps both running until its standard input closes or it is told to
# end (SIGTERM, SIGINT). Whoever reads the line holds the other end of the input: when that
# caller ends, however it ends, the servers end with it. The one starter of private displays: the
# native window tests and benchmarks start it too (harness/xvfb.cpp).
#
#   coproc DISPLAY_SERVER { exec tests/private_display.sh [--window-manager] [--keyboard de]; }
#   read -r DISPLAY <&"${DISPLAY_SERVER[0]}"
set -euo pipefail

window_manager=0
layout=""
while (($#)); do
  case $1 in
    --window-manager) window_manager=1 ;;
    --keyboard) layout=$2; shift ;;
    *) echo "private_display: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

xvfb_pid=""
wm_pid=""
stop() {
  trap - EXIT TERM INT
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  exit 0
}
trap stop EXIT TERM INT

# Xvfb writes the number of the display it chose once it accepts clients; what it reports about
# the displays it skipped on its way goes nowhere.
# No key repeats: on a loaded machine the release that xdotool sends after a press can come later
# than the server's repeat delay, and the server would type the letter twice. No reset: by
# default the server starts over each time its last client leaves, closing every connection it
# holds then, so a program connecting just as a short-lived client (xdotool, xprop) leaves is
# turned away and cannot open the display.
exec {reported}< <(exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 \
  -ardelay 60000 -arinterval 60000 3>&1 >/dev/null 2>&1)
xvfb_pid=$!
read -r -t 30 number <&"$reported" || { echo "private_display: Xvfb did not start" >&2; exit 1; }
exec {reported}<&-
export DISPLAY=":$number"
# Reported is listening; a client is answered once the server has set up its screen.
answered=0
for _ in $(seq 200); do
  xprop -root >/dev/null 2>&1 && { answered=1; break; }
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
((answered)) || { echo "private_display: Xvfb on $DISPLAY does not answer" >&2; exit 1; }

if ((window_manager)); then
  openbox --sm-disable >/dev/null 2>&1 </dev/null &
  wm_pid=$!
  # Managing once it has put its check window on the root window.
  managing=0
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { managing=1; break; }
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  ((managing)) || { echo "private_display: openbox did not start" >&2; exit 1; }
fi

# Without a key of their own, xdotool remaps a spare key for each such letter while it types, and
# a program reading the keyboard at that moment loses the letter and the keys after it. Set after
# the window manager has started, or the layout does not hold.
[[ -z $layout ]] || setxkbmap -layout "$layout" ||
  { echo "private_display: no keyboard layout $layout" >&2; exit 1; }

echo "$DISPLAY"
# Until the caller closes its end; a signal ends the wait through the trap.
while read -r _; do :; done
