#!/usr/bin/env bash
# The web engine in the program's own process allocates through malloc, whose free() wipes, and
# the program gets there in one launch:
#  - under gdb, from the start to the toolkit's, the program executes no new image, and the
#    engine's first choice of its heap (made in a constructor of its library, before main) is the
#    system heap;
#  - the engine's helper processes do not inherit the switch, unless the user set it: then they
#    get the user's value, as the program's own engine does.
#   engine_allocator.sh path/to/quillhaven
set -euo pipefail
program=$1
work=$(mktemp -d)
app_pid=""
cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "engine_allocator: FAIL: $*"
  exit 1
}

# The engine's question, asked on its first allocation and answered once for the process's life
# (pas_system_heap_is_enabled): the first answer of each image is printed, and so is each new
# image, up to the toolkit's start.
cat >"$work/first-choice.gdb" <<'EOF'
set debuginfod enabled off
set breakpoint pending on
python
class Answer(gdb.FinishBreakpoint):
    def stop(self):
        gdb.write("system heap chosen: %d\n" % (int(gdb.parse_and_eval("$al")) & 0xff))
        return False

class Question(gdb.Breakpoint):
    def stop(self):
        Answer(gdb.newest_frame(), internal=True)
        self.enabled = False
        return False

question = Question("pas_system_heap_is_enabled")
end
catch exec
commands
  silent
  printf "executed again\n"
  python question.enabled = True
  continue
end
break gtk_init_check
run
kill
EOF
trace=$(env -u Malloc timeout 120 gdb -q -nx -batch -x "$work/first-choice.gdb" --args "$program" 2>&1 || true)
grep -q "Breakpoint .* gtk_init_check" <<<"$trace" || fail "the toolkit never started under gdb: $trace"
chosen=$(sed -n 's/^system heap chosen: //p' <<<"$trace" | tr '\n' ' ')
[[ -n $chosen ]] || fail "the engine chose no heap before the toolkit started: $trace"
! grep -q "^executed again" <<<"$trace" ||
  fail "the program executed itself again at the start (the heap each image chose: $chosen)"
[[ $chosen == "1 " ]] || fail "the engine chose its own heap"
echo "engine_allocator: one launch, and the engine's first allocation goes to malloc"

# The X server ends with this script.
coproc DISPLAY_SERVER { exec "$(dirname "$0")/../../../tests/private_display.sh"; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# The switch in the environment of each of the engine's processes, one line each: the value
# after "Malloc=", or "unset".
helpers_switch() {
  local pid helpers=0
  for _ in $(seq 300); do
    for pid in $(descendants "$app_pid"); do
      [[ $(cat "/proc/$pid/comm" 2>/dev/null) == WebKitWebProces ]] && helpers=1
    done
    ((helpers)) && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  ((helpers)) || fail "the program started no web process"
  for pid in $(descendants "$app_pid"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == WebKit* ]] || continue
    tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^Malloc=//p' | grep . || echo unset
  done | sort -u
}

# The user's value of the switch ("none": not set); what each helper process must then hold.
cases=(
  "none:unset"
  "mine:mine"
)
for case in "${cases[@]}"; do
  users=${case%%:*} expected=${case#*:}
  switch=(-u Malloc)
  [[ $users == none ]] || switch=("Malloc=$users")
  mkdir -p "$work/data-$users"
  env "${switch[@]}" XDG_DATA_HOME="$work/data-$users" "$program" >"$work/program.log" 2>&1 &
  app_pid=$!
  found=$(helpers_switch)
  [[ $found == "$expected" ]] ||
    fail "with the user's switch $users the engine's helpers hold: $(tr '\n' ' ' <<<"$found")"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "engine_allocator: with the user's switch $users the engine's helpers hold: $expected"
done
