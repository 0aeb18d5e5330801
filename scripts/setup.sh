#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages, then the page's
# npm packages. Quiet when everything is there; runs `apt-get update` only when it must install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config clang-format clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libargon2-dev libssl-dev libcurl4-openssl-dev libicu-dev
  libbrotli-dev brotli libsecret-1-dev gnome-keyring dbus
  libgtk-4-dev libwebkitgtk-6.0-dev xvfb xauth xdotool x11-apps x11-utils imagemagick
  # The keystroke benchmark types through the test extension and watches the damage extension.
  libxtst-dev libxdamage-dev
  chromium webkit2gtk-driver
  # Real input in the real window: a window manager to give it the focus, a keyboard layout with
  # umlauts, the clipboard read back.
  openbox x11-xkb-utils xclip
  # The desktop's text size reaches the window through an XSETTINGS daemon.
  xsettingsd
  # The page's icons and its full-width plus signs need fonts that carry them, or the browser
  # tests and screenshots see empty boxes.
  fonts-noto-color-emoji fonts-droid-fallback
  # Updates are signed with minisign; installed files are checked with the validators.
  minisign desktop-file-utils appstream
  # The memory test dumps devhost with gdb's gcore and drives it with curl.
  gdb curl
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# Node.js may come from another packaging that bundles npm; Debian's needs both packages.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The page's packages, from the committed lock file, whenever the lock changed since the last run.
if [[ -f ui/package-lock.json ]]; then
  stamp=ui/node_modules/.package-lock.json
  if [[ ! -f $stamp || ui/package-lock.json -nt $stamp ]]; then
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
