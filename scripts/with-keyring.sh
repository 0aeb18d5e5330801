#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring under a fresh,
# temporary HOME, so that tests reach a real Secret Service and never touch the user's keyring.
set -euo pipefail
# The tests run node: the one that the page's tools need comes first on the path.
source "$(dirname "$0")/node-path.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
quoted=$(printf '%q ' "$@")
# Not exec: the trap above must still remove the temporary HOME when the command ends.
dbus-run-session -- bash -c "echo -n quillhaven-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; $quoted"
