#!/usr/bin/env bash
# The web engine in the program's own process allocates through malloc, whose free() wipes, and
# the program gets there in one launch:
#  - under gdb, from the start to the page's first load, the program executes no new image, and
#    every question of the engine for its heap switch is answered "1" by the program's getenv
#    (and libpas's first choice, where it makes one by then, is the system heap);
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

# The X server ends with this script.
coproc DISPLAY_SERVER { exec "$(dirname "$0")/../../../tests/private_display.sh"; }
read -r DISPLAY <&"${DISPLAY_SERVER[0]}" || fail "Xvfb did not start"
export DISPLAY

# The engine's question for its heap, getenv("Malloc"), whichever part of the engine asks it and
# whenever (libpas's pas_system_heap_is_enabled on its first allocation, in a constructor before
# main, in 2.50; bmalloc's Environment on the way through Gigacage, once the toolkit is up, in
# 2.54): every question and the answer it got is printed, and so is every choice that
# pas_system_heap_is_enabled reports (where it is asked by then) and each new image, up to the
# page's first load.
cat >"$work/first-choice.gdb" <<'EOF'
set debuginfod enabled off
set breakpoint pending on
python
import os

def text_at(address):
    return "(none)" if address == 0 else gdb.parse_and_eval("(const char*)%d" % address).string()

class Answer(gdb.FinishBreakpoint):
    def __init__(self, frame, line):
        super().__init__(frame, internal=True)
        self.line = line
    def stop(self):
        gdb.write(self.line % text_at(int(gdb.parse_and_eval("$rax")) & 0xffffffffffffffff))
        return False
    def out_of_scope(self):
        pass

class Question(gdb.Breakpoint):
    def stop(self):
        if text_at(int(gdb.parse_and_eval("$rdi"))) != "Malloc":
            return False
        caller = gdb.newest_frame().older()
        asker = os.path.basename(gdb.solib_name(caller.pc()) or "the program")
        Answer(gdb.newest_frame(), "Malloc asked by " + asker + ", answered %s\n")
        return False

class Choice(gdb.FinishBreakpoint):
    def stop(self):
        gdb.write("system heap chosen: %d\n" % (int(gdb.parse_and_eval("$al")) & 0xff))
        return False
    def out_of_scope(self):
        pass

class Decision(gdb.Breakpoint):
    def stop(self):
        Choice(gdb.newest_frame(), internal=True)
        return False

Question("getenv")
Decision("pas_system_heap_is_enabled")
end
catch exec
commands
  silent
  printf "executed again\n"
  continue
end
break webkit_web_view_load_uri
run
kill
EOF
trace=$(env -u Malloc XDG_DATA_HOME="$work/data-gdb" timeout 150 gdb -q -nx -batch -x "$work/first-choice.gdb" --args "$program" 2>&1 || true)
grep -q "Breakpoint .* webkit_web_view_load_uri" <<<"$trace" || fail "the page was never loaded under gdb: $trace"
! grep -q "^executed again" <<<"$trace" || fail "the program executed itself again at the start"
asked=$(grep "^Malloc asked by " <<<"$trace" || true)
[[ -n $asked ]] ||
  fail "the engine never asked for its heap switch before the page loaded, so the switch no longer reaches it: $trace"
! grep -v "answered 1$" <<<"$asked" || fail "the engine's question for its heap got another answer"
! grep -v "^Malloc asked by lib\(javascriptcore\|webkit\)gtk" <<<"$asked" ||
  fail "a question for the switch came from outside the engine"
# The first choice is the one for the engine's general heap; later ones are for heaps that never
# switch (the code's).
chosen=$(sed -n 's/^system heap chosen: //p' <<<"$trace" | head -1)
[[ -z $chosen || $chosen == 1 ]] || fail "the engine chose its own heap first"
echo "engine_allocator: one launch, and every question of the engine for its heap is answered 1"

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
