#!/usr/bin/env bash
# Runs the release script with a key pair made here and checks its manifest: the version, the
# package's address, and a signature that minisign verifies for the package. A key that does not
# match the configured public key must stop the release.
set -euo pipefail
source_dir=$1
version=$2  # the one the build was configured with
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release_test: $*" >&2; exit 1; }

# Keys without a password: deriving the key of a protected one takes seconds of CPU each time.
minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null 2>&1
minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null 2>&1
printf 'new program' > "$work/quillhaven"

release() {
  QH_SIGNING_KEY_FILE=$work/$1.key QH_RELEASE_BINARY=$work/quillhaven \
    QH_RELEASE_PUBKEY=$(base64 -w0 "$work/test.pub") QH_RELEASE_DIR=$work/dist \
    QH_RELEASE_NOTES='Neue Funktionen' "$source_dir/scripts/release.sh" >/dev/null 2>&1
}

release test || fail "the release script failed"
manifest=$work/dist/latest.json
field() { node -e "const m=require('$manifest'); process.stdout.write(String($1))"; }
[[ $(field m.version) == "$version" ]] || fail "the manifest's version is not $version"
[[ $(field m.notes) == 'Neue Funktionen' ]] || fail "the manifest lost its notes"
[[ $(field "m.platforms['linux-x86_64'].url") == \
   https://tamberly.works/downloads/quillhaven/quillhaven-$version-linux-x86_64 ]] ||
  fail "the package address is wrong"
field "m.platforms['linux-x86_64'].signature" | base64 -d > "$work/package.minisig"
minisign -V -q -p "$work/test.pub" -m "$work/dist/quillhaven-$version-linux-x86_64" \
  -x "$work/package.minisig" || fail "the manifest's signature does not verify"
cmp -s "$work/quillhaven" "$work/dist/quillhaven-$version-linux-x86_64" || fail "the package differs"

rm -rf "$work/dist"
if release other; then fail "a key other than the configured one was accepted"; fi
[[ ! -f $work/dist/latest.json ]] || fail "a manifest was written for a wrong key"
echo "release_test: the release is signed and described"
