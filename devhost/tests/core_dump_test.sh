#!/usr/bin/env bash
# Runs devhost through a session full of secrets (a new vault, entries with passwords, notes and
# hidden fields, a one-time-code secret, a stored sign-in session, a wrong and a right unlock, a
# change of the master password) and locks it. Then takes a core dump of the running process
# and searches it for every secret, byte for byte. A lock must leave none of them behind.
#
#   core_dump_test.sh DEVHOST
#
# Exits 77 (skipped) only when gdb's gcore is missing.
set -euo pipefail

devhost=$1
if ! command -v gcore >/dev/null; then
  echo "SKIP: gcore (Debian package gdb) is not installed, so no core dump can be taken"
  exit 77
fi

work=$(mktemp -d)
# The dump, gigabytes, goes to one folder of the build under test, named after this run: a run
# killed before its exit trap leaves it there, and the next run removes it.
dumps="$(dirname "$(dirname "$(realpath "$devhost")")")/test-dumps"
mkdir -p "$dumps"
for left in "$dumps"/core-*.*; do
  [[ -e $left ]] || continue
  taker=${left##*/core-}
  kill -0 "${taker%%.*}" 2>/dev/null || rm -f "$left"
done
pid=
cleanup() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work" "$dumps/core-$$".*
}
trap cleanup EXIT

# Fresh random text for each run, so that no copy can come from anywhere but this session.
# Lower-case only, so that the lowered copies the listing makes of titles count as well.
# Short ones fit inside a string object (15 bytes at most), long ones need a heap block.
random_hex() { head -c "$1" /dev/urandom | od -An -tx1 | tr -d ' \n'; }
declare -A secret=(
  [master_password_short]="mp$(random_hex 6)"
  [master_password_long]="mpl$(random_hex 24)"
  [wrong_password]="wr$(random_hex 6)"
  [title_short]="ti$(random_hex 5)"
  [title_long]="til$(random_hex 20)"
  [password_short]="pw$(random_hex 6)"
  [password_long]="pwl$(random_hex 24)"
  [notes_short]="no$(random_hex 6)"
  [notes_long]="nol$(random_hex 30)"
  [note_text_long]="nt$(random_hex 40)"
  [hidden_field_short]="hf$(random_hex 6)"
  [hidden_field_long]="hfl$(random_hex 20)"
  [access_token_short]="at$(random_hex 6)"
  [refresh_token_long]="rtl$(random_hex 30)"
)
# A one-time-code secret is Base32: letters and the digits 2 to 7.
secret[totp_secret]=$(head -c 400 /dev/urandom | tr -dc 'A-Z2-7' | head -c 32)

data="$work/data"
mkdir -m 700 "$data"
# A stored sign-in with plain tokens, as the session file may hold them.
cat >"$data/sync_session.json" <<JSON
{"sub":"account-1","name":"Test","access_token":"${secret[access_token_short]}","refresh_token":"${secret[refresh_token_long]}","expires_at":4102444800,"last_revision":0}
JSON
chmod 600 "$data/sync_session.json"

coproc DEVHOST { exec "$devhost" --data-dir "$data"; }
pid=$DEVHOST_PID
read -r -t 30 line <&"${DEVHOST[0]}" || { echo "FAIL: devhost printed no ready line"; exit 1; }
token=$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' <<<"$line")
base=$(sed -n 's/.*"url":"\(http:[^#"]*\)\/#.*/\1/p' <<<"$line")
[[ -n $token && -n $base ]] || { echo "FAIL: unexpected ready line: $line"; exit 1; }

# invoke NAME BODY EXPECTED_STATUS: prints the answer's body.
invoke() {
  local answer status
  answer=$(curl -sS -X POST -H "Authorization: Bearer $token" --data-binary "$2" \
    -w '\n%{http_code}' "$base/invoke/$1")
  status=${answer##*$'\n'}
  if [[ $status != "$3" ]]; then
    echo "FAIL: $1 answered $status, expected $3: ${answer%$'\n'*}" >&2
    exit 1
  fi
  printf '%s' "${answer%$'\n'*}"
}

login_item() {  # ID PASSWORD
  printf '{"item":{"id":"%s","kind":"login","title":"%s","login":{"username":"user","email":"","password":"%s","url":"https://example.org","notes":"%s","custom_fields":[{"name":"PIN","value":"%s","hidden":true},{"name":"Code","value":"%s","hidden":true}]}}}' \
    "$1" "${secret[title_short]}" "$2" "${secret[notes_short]}" \
    "${secret[hidden_field_short]}" "${secret[hidden_field_long]}"
}

invoke create_vault "{\"masterPassword\":\"${secret[master_password_short]}\"}" 200 >/dev/null
login_id=$(invoke save_item "$(login_item "" "${secret[password_short]}")" 200 | tr -d '"')
invoke save_item "{\"item\":{\"id\":\"\",\"kind\":\"note\",\"title\":\"${secret[title_long]}\",\"note\":\"${secret[note_text_long]}\",\"login\":{\"notes\":\"${secret[notes_long]}\"}}}" 200 >/dev/null
totp_id=$(invoke save_item "{\"item\":{\"id\":\"\",\"kind\":\"totp\",\"title\":\"Code\",\"totp\":{\"secret\":\"${secret[totp_secret]}\"}}}" 200 | tr -d '"')
invoke list_items '{}' 200 >/dev/null
invoke get_item "{\"id\":\"$login_id\"}" 200 | grep -qF "${secret[password_short]}" ||
  { echo "FAIL: get_item did not give the saved password"; exit 1; }
invoke totp_code "{\"id\":\"$totp_id\"}" 200 >/dev/null
invoke sync_status '{}' 200 | grep -qF '"connected":true' ||
  { echo "FAIL: sync_status did not read the planted session"; exit 1; }

invoke lock_vault '{}' 200 >/dev/null
invoke unlock_vault "{\"masterPassword\":\"${secret[master_password_short]}\"}" 200 >/dev/null
invoke save_item "$(login_item "$login_id" "${secret[password_long]}")" 200 >/dev/null
invoke get_item "{\"id\":\"$login_id\"}" 200 >/dev/null
invoke change_master_password "{\"newPassword\":\"${secret[master_password_long]}\"}" 200 >/dev/null
invoke lock_vault '{}' 200 >/dev/null
invoke unlock_vault "{\"masterPassword\":\"${secret[master_password_long]}\"}" 200 >/dev/null
invoke lock_vault '{}' 200 >/dev/null
# Last, so that nothing later happens to overwrite what they leave behind.
invoke unlock_vault "{\"masterPassword\":\"${secret[wrong_password]}\"}" 400 >/dev/null
invoke sync_status '{}' 200 >/dev/null

gcore -o "$dumps/core-$$" "$pid" >"$work/gcore.log" 2>&1 ||
  { echo "FAIL: gcore could not dump devhost:"; cat "$work/gcore.log"; exit 1; }
dump="$dumps/core-$$.$pid"
[[ -s $dump ]] || { echo "FAIL: no core dump written"; exit 1; }

# One pass over the dump for all secrets at once.
for name in "${!secret[@]}"; do printf '%s\n' "${secret[$name]}"; done >"$work/secrets"
grep -aoF -f "$work/secrets" "$dump" | sort -u >"$work/found" || true
if [[ -s $work/found ]]; then
  for name in "${!secret[@]}"; do
    if grep -qxF -- "${secret[$name]}" "$work/found"; then
      echo "FOUND in the core dump after the lock: $name (${#secret[$name]} bytes)"
    fi
  done
  echo "FAIL: secrets survive in devhost's memory"
  exit 1
fi
echo "ok: none of ${#secret[@]} secrets in a core dump of $(stat -c %s "$dump") bytes"
