#!/usr/bin/env bash
# The Debian 13 (trixie) pass, as root: a fresh root file system made with debootstrap from the
# archive that this machine's apt uses, trusting this machine's certificate authorities; this
# working tree copied into it; then, inside it (scripts/in-root.sh), the set-up, the form check,
# the page's tests, every preset built, the dev preset's native tests (the window's included) and
# the browser tests. The sanitizer suite and the fuzzers run on Debian 12 only (scripts/test.sh).
# The root is made anew under out/debian13/ on every run; only the downloaded packages are kept
# (out/debian13/apt-archives), which apt checks against the fresh package lists before use.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
suite=trixie
inside=/src/quillhaven

stage() {
  local name=$1 started=$SECONDS
  shift
  echo "debian13: $name"
  "$@"
  echo "debian13: $name took $((SECONDS - started)) s"
}

# The steps inside the root, run from the copied tree there.
if [[ ${1-} == --inside ]]; then
  stage "set-up" scripts/setup.sh
  stage "form check" scripts/check-form.sh
  stage "page tests and build" bash -c 'cd ui && npm test --silent && npm run --silent build'
  stage "fake services and script helpers" node --test tests/fakes/ tests/lib/
  stage "dev build" bash -c 'cmake --preset dev >/dev/null && cmake --build --preset dev'
  stage "dev native tests" scripts/with-keyring.sh ctest --preset dev -j"$(nproc)"
  stage "browser tests" tests/e2e/run.sh
  for preset in release bench-window asan fuzz; do
    stage "$preset build" bash -c "cmake --preset $preset >/dev/null && cmake --build --preset $preset"
  done
  stage "release check" ctest --test-dir out/release -R '^automation_build$' --output-on-failure
  echo "debian13: all stages passed"
  exit 0
fi

((EUID == 0)) || { echo "test-debian13: needs root (debootstrap, namespaces)" >&2; exit 1; }
for tool in debootstrap unshare; do
  command -v "$tool" >/dev/null || { echo "test-debian13: needs $tool" >&2; exit 1; }
done

# The Debian archive and its security archive as this machine's apt names them: the URI of the
# entry for this release's own suite, and of the one for its -security suite.
archive_uri() {
  local wanted=$1
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  shopt -s nullglob
  {
    # One-line entries: deb [options] URI SUITE COMPONENTS...
    grep -h -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
      2>/dev/null | sed -E 's/\[[^]]*\]//' | awk '{ print $2, $3 }'
    # deb822 entries: each URI with each suite of its stanza.
    for file in /etc/apt/sources.list.d/*.sources; do
      awk 'function flush() { if (deb) for (u in uris) for (s in suites) print uris[u], suites[s];
                              deb = 0; delete uris; delete suites }
           /^[[:space:]]*$/ { flush(); next }
           /^Types:/ { deb = / deb( |$)/ }
           /^URIs:/ { split(substr($0, 6), list, " "); for (i in list) if (list[i] != "") uris[i] = list[i] }
           /^Suites:/ { split(substr($0, 8), list, " "); for (i in list) if (list[i] != "") suites[i] = list[i] }
           END { flush() }' "$file"
    done
  } | awk -v suite="$codename$wanted" '$2 == suite { print $1; exit }'
}
mirror=$(archive_uri "")
security_mirror=$(archive_uri -security)
[[ -n $mirror ]] || { echo "test-debian13: no Debian archive in this machine's apt sources" >&2; exit 1; }

work=$repo/out/debian13
root=$work/root
archives=$work/apt-archives
mkdir -p "$work" "$archives"
started=$SECONDS

make_root() {
  rm -rf "$root"
  debootstrap --variant=minbase --include=ca-certificates "$suite" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -30 "$work/debootstrap.log"; return 1; }
  rm -f "$root/etc/apt/sources.list"
  {
    echo "Types: deb"
    echo "URIs: $mirror"
    echo "Suites: $suite $suite-updates"
    echo "Components: main"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    if [[ -n $security_mirror ]]; then
      echo
      echo "Types: deb"
      echo "URIs: $security_mirror"
      echo "Suites: $suite-security"
      echo "Components: main"
      echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
  } >"$root/etc/apt/sources.list.d/debian.sources"
  # This machine's own certificate authorities beside Debian's.
  if [[ -d /usr/local/share/ca-certificates ]]; then
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # A root thrown away after the run needs no safe writes from dpkg, which cost minutes.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
  scripts/in-root.sh "$root" update-ca-certificates >>"$work/debootstrap.log" 2>&1
}

copy_tree() {
  # A clone of the committed tree, so that git answers inside, with the working tree's changes
  # on top; nothing ignored (builds, node_modules) comes along.
  git clone -q --no-hardlinks "$repo" "$root$inside"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -c 2>/dev/null | tar -x -C "$root$inside"
}

stage "root file system ($suite from $mirror)" make_root
stage "copy of the tree" copy_tree
# Packages already downloaded by an earlier run are offered to apt again; apt checks each against
# the fresh lists' hashes, and fetches what is missing or changed.
mkdir -p "$root/var/cache/apt/archives"
cp -a "$archives/." "$root/var/cache/apt/archives/" 2>/dev/null || true
status=0
scripts/in-root.sh "$root" bash -c "cd $inside && scripts/test-debian13.sh --inside" || status=$?
cp -a "$root/var/cache/apt/archives/." "$archives/" 2>/dev/null || true
echo "debian13: $( ((status == 0)) && echo passed || echo failed) in $((SECONDS - started)) s"
exit "$status"
