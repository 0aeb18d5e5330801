#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs of it: the executable,
# a valid desktop entry and AppStream file named after the identifier, the icons in their sizes.
set -euo pipefail
build_dir=$1
version=$2  # the one the build was configured with
app_id=works.tamberly.quillhaven
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }

[[ -x $prefix/bin/quillhaven ]] || fail "bin/quillhaven is missing or not executable"
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" | grep -E 'error|warning' && fail "desktop entry not clean"
grep -qx 'Exec=quillhaven' "$desktop" || fail "the desktop entry does not start quillhaven"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo does not validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo does not carry version $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch the desktop entry"

for size in 32 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] || fail "$icon is not ${size}x${size}"
done
echo "install_test: the install layout is complete"
