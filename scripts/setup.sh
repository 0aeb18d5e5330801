#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages, then the page's
# npm packages. Quiet when everything is there; runs `apt-get update` only when it must install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config git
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
  # The drop tests drag from a small GTK 4 window of their own, written in Python; the
  # accessibility test reads the page's tree from the accessibility bus, from Python too.
  python3-gi gir1.2-gtk-4.0 gir1.2-atspi-2.0 at-spi2-core
  # The desktop's text size reaches the window through an XSETTINGS daemon.
  xsettingsd
  # The page's icons and its full-width plus signs need fonts that carry them, or the browser
  # tests and screenshots see empty boxes.
  fonts-noto-color-emoji fonts-droid-fallback
  # Updates are signed with minisign; installed files are checked with the validators.
  minisign desktop-file-utils appstream
  # The memory test dumps devhost with gdb's gcore and drives it with curl.
  gdb curl
  # npm reaches its registry over TLS.
  ca-certificates
)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
lists_updated=false
update_lists() {
  $lists_updated || "${sudo_cmd[@]}" apt-get update -qq
  lists_updated=true
}
installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]; }
offered() { apt-cache show --no-all-versions "$1" >/dev/null 2>&1; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

# Node.js may come from another packaging that bundles npm; Debian's needs both packages.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)

# The fuzzers need clang 16 or later with its libFuzzer (clang 14 cannot compile std::expected
# with libstdc++ 12), and each release offers other versions. One already installed serves (the
# fuzz preset's toolchain file finds it); otherwise the release's own clang where it is new
# enough (19 on Debian 13), else the oldest newer one the release offers (16 on Debian 12).
oldest_fuzz_clang=16
fuzz_clang_installed() {
  local package version
  for package in $(dpkg-query -W -f='${Package}\n' 'clang-[0-9]*' 2>/dev/null); do
    version=${package#clang-}
    [[ $version =~ ^[0-9]+$ ]] && ((version >= oldest_fuzz_clang)) || continue
    installed "clang-$version" && installed "libclang-rt-$version-dev" && return 0
  done
  return 1
}
fuzz_clang_offered() {
  local version
  version=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9]\+\)$/\1/p')
  if [[ $version =~ ^[0-9]+$ ]] && ((version >= oldest_fuzz_clang)) &&
    offered "libclang-rt-$version-dev"; then
    echo "$version"
    return
  fi
  for version in $(apt-cache pkgnames clang- | sed -n 's/^clang-\([0-9]\+\)$/\1/p' | sort -n); do
    ((version >= oldest_fuzz_clang)) || continue
    offered "clang-$version" && offered "libclang-rt-$version-dev" && echo "$version" && return
  done
  return 1
}
if ! fuzz_clang_installed; then
  update_lists
  version=$(fuzz_clang_offered) || {
    echo "setup: this release offers no clang $oldest_fuzz_clang or later with libFuzzer" >&2
    exit 1
  }
  missing+=("clang-$version" "libclang-rt-$version-dev")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  update_lists
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# A folder's npm packages from its committed lock file, whenever the lock changed since the last
# run.
install_locked() {
  local folder=$1 stamp=$1/node_modules/.package-lock.json
  if [[ ! -f $stamp || $folder/package-lock.json -nt $stamp ]]; then
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Where the release's Node.js is older than the page's tools need (Debian 12's), the pinned one
# of tools/node runs them instead; the release's npm installs it.
source scripts/node-path.sh
if ! node_fits || [[ $(command -v node) == "$pinned_node_folder/node" ]]; then
  install_locked tools/node
  source scripts/node-path.sh
  node_fits || {
    echo "setup: Node.js $(node --version) is too old for the page's tools, and so is the pinned one" >&2
    exit 1
  }
fi

# The page's packages and the pinned formatter's.
for folder in ui tools/format; do
  if [[ -f $folder/package-lock.json ]]; then install_locked "$folder"; fi
done
