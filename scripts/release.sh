#!/usr/bin/env bash
# Builds a release of the program, signs it with minisign and writes the update manifest that the
# endpoint serves. The signing key never lies in the repository; it comes from the environment:
#
#   QH_SIGNING_KEY_FILE      the minisign secret-key file (required)
#   QH_SIGNING_KEY_PASSWORD  its password (leave unset for a key without one)
#   QH_RELEASE_NOTES         the release notes shown with the update (default: empty)
#   QH_RELEASE_BASE_URL      where the package will be published
#                            (default: the folder of the configured update endpoint)
#   QH_RELEASE_BINARY        a program built already, in place of a fresh release build
#   QH_RELEASE_PUBKEY        the public key the signature must verify with, as Base64 of the key
#                            file (default: the configured one)
#   QH_RELEASE_DIR           where the files go (default: dist)
#
# Writes quillhaven-VERSION-linux-x86_64, its .minisig and latest.json; upload the package first
# and the manifest last, so that no copy is offered a package that is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."

: "${QH_SIGNING_KEY_FILE:?set QH_SIGNING_KEY_FILE to the minisign secret-key file}"
config=app/quillhaven.json
json() { node -e "const c=require('./$config'); process.stdout.write(String($1))"; }
version=$(json c.version)
endpoint=$(json c.plugins.updater.endpoints[0])
base_url=${QH_RELEASE_BASE_URL:-${endpoint%/*}}
pubkey=${QH_RELEASE_PUBKEY:-$(json c.plugins.updater.pubkey)}
platform=linux-x86_64
[[ $base_url == https://* ]] || { echo "release: $base_url is not an https URL" >&2; exit 1; }

binary=${QH_RELEASE_BINARY:-}
if [[ -z $binary ]]; then
  scripts/setup.sh
  source scripts/node-path.sh
  (cd ui && npm run --silent build)
  cmake --preset release >/dev/null
  cmake --build --preset release --target quillhaven
  binary=out/release/bin/quillhaven
fi

out=${QH_RELEASE_DIR:-dist}
mkdir -p "$out"
name=quillhaven-$version-$platform
package=$out/$name
cp "$binary" "$package"
chmod 0755 "$package"
rm -f "$package.minisig"
# The password as a here-string, not through a pipe: minisign reads none for a key without one
# and may be gone before a writer at a pipe's other end could write it, which ended the release.
minisign -S -s "$QH_SIGNING_KEY_FILE" -m "$package" -x "$package.minisig" \
  -t "quillhaven $version $platform" >/dev/null <<<"${QH_SIGNING_KEY_PASSWORD:-}"

# The signature must hold for the key every installed copy carries, or no copy would install it.
key_line=$(printf '%s' "$pubkey" | base64 -d | sed -n 2p)
minisign -V -q -P "$key_line" -m "$package" -x "$package.minisig" ||
  { echo "release: the signature does not verify with the configured public key" >&2; exit 1; }

QH_VERSION=$version QH_URL="$base_url/$name" QH_PLATFORM=$platform \
  QH_SIGNATURE=$(base64 -w0 "$package.minisig") QH_NOTES=${QH_RELEASE_NOTES:-} \
  node -e '
    const e = process.env;
    const manifest = {
      version: e.QH_VERSION,
      notes: e.QH_NOTES,
      pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
      platforms: { [e.QH_PLATFORM]: { url: e.QH_URL, signature: e.QH_SIGNATURE } },
    };
    process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");
  ' > "$out/latest.json"
echo "release: $package, $package.minisig and $out/latest.json"
