#!/usr/bin/env bash
# Whether a build of the program carries the automation mode, judged from the binary itself: the
# flag's text that start-up compares arguments with, and the web engine's call that allows
# automation. A release build must have neither (no argument can switch the mode on); a
# development build must have both, or the WebDriver tests drive nothing.
#   automation_build.sh path/to/quillhaven present|absent
set -euo pipefail
program=$1 expected=$2
flag=$(grep -c -a -F -e '--automation' "$program" || true)
call=$(nm -D --undefined-only "$program" | grep -c -w 'webkit_web_context_set_automation_allowed' || true)
echo "automation_build: $program: flag text found $flag times, automation call imported $call times"
case $expected in
  present) ((flag > 0 && call > 0)) || { echo "automation_build: FAIL: the mode is missing"; exit 1; } ;;
  absent) ((flag == 0 && call == 0)) || { echo "automation_build: FAIL: the mode is compiled in"; exit 1; } ;;
  *) echo "automation_build: expected 'present' or 'absent', not '$expected'" >&2; exit 2 ;;
esac
echo "automation_build: the mode is $expected, as it must be"
