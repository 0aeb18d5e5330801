#!/usr/bin/env bash
# Usage: test-debian13.sh [prepare | test]
# The Debian 13 (trixie) pass, as root: a fresh root file system made with debootstrap from the
# archive that this machine's apt uses, trusting this machine's certificate authorities; this
# working tree copied into it; then, inside it (scripts/in-root.sh), the set-up, the form check,
# the page's tests, every preset built, the dev preset's native tests (the window's included) and
# the browser tests. The sanitizer suite and the fuzzers run on Debian 12 only (scripts/test.sh).
# `prepare` does the first half (the root, the copy, the set-up inside), which waits mostly on
# the archive and can run beside another pass; `test` the rest, on the root that `prepare` made of
# this same tree (it prepares one first where there is none). Without a word, both in turn.
# The root is made anew under out/debian13/ each time and removed once its tests passed; only the
# downloaded packages are kept (out/debian13/apt-archives), which apt checks against the fresh
# package lists before use.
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
if [[ ${1-} == --inside-set-up ]]; then
  stage "set-up" scripts/setup.sh
  exit 0
fi
if [[ ${1-} == --inside-tests ]]; then
  # Quick where the set-up ran already; it is the test command's first step all the same.
  stage "set-up again" scripts/setup.sh
  source scripts/node-path.sh
  stage "form check" scripts/check-form.sh
  stage "page tests and build" bash -c 'cd ui && npm test --silent && npm run --silent build'
  stage "fake services and script helpers" node --test tests/fakes/ tests/lib/ tools/node/
  stage "dev build" bash -c 'cmake --preset dev >/dev/null && cmake --build --preset dev'
  stage "dev native tests" scripts/with-keyring.sh ctest --preset dev -j"$(nproc)"
  stage "browser tests" tests/e2e/run.sh
  for preset in release bench-window asan fuzz; do
    stage "$preset build" bash -c "cmake --preset $preset >/dev/null && cmake --build --preset $preset"
  done
  stage "release check" ctest --test-dir out/release -R '^automation_build$' --output-on-failure
  exit 0
fi

mode=${1:-all}
case $mode in
  all | prepare | test) ;;
  *) echo "usage: $0 [prepare | test]" >&2; exit 2 ;;
esac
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
exec 9>"$work/lock"
flock -n 9 || { echo "test-debian13: another Debian 13 pass runs in this clone" >&2; exit 1; }
started=$SECONDS

make_root() {
  # Nothing of the old root may be mounted here (a /dev bound in it would go with it).
  if awk -v root="$root" '$5 == root || index($5, root "/") == 1 { found = 1 } END { exit !found }' \
    /proc/self/mountinfo; then
    echo "test-debian13: something is mounted in $root; unmount it first" >&2
    return 1
  fi
  rm -rf "$root"
  # In a mount namespace of its own, so that no mount of debootstrap's outlives it.
  unshare --mount --propagation private \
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

# What the copy in the root was made of: the commit and the working tree's changes on it.
tree_state() {
  {
    git rev-parse HEAD
    git diff HEAD
    git ls-files -z --others --exclude-standard | xargs -0 -r sha256sum
  } | sha256sum | cut -d' ' -f1
}

prepared=$work/prepared
prepare() {
  rm -f "$prepared"
  stage "root file system ($suite from $mirror)" make_root
  stage "copy of the tree" copy_tree
  # Packages downloaded by an earlier run are offered to apt again; apt checks each against the
  # fresh lists' hashes, and fetches what is missing or changed.
  mkdir -p "$root/var/cache/apt/archives"
  cp -a "$archives/." "$root/var/cache/apt/archives/"
  local status=0
  scripts/in-root.sh "$root" bash -c "cd $inside && scripts/test-debian13.sh --inside-set-up" ||
    status=$?
  cp -a "$root/var/cache/apt/archives/." "$archives/"
  ((status == 0)) || return "$status"
  tree_state >"$prepared"
}

status=0
if [[ $mode != test || ! -f $prepared || $(<"$prepared") != "$(tree_state)" ]]; then
  prepare || status=$?
fi
if ((status == 0)) && [[ $mode != prepare ]]; then
  # A root is tested once: a second run of the tests starts from a fresh one.
  rm -f "$prepared"
  scripts/in-root.sh "$root" bash -c "cd $inside && scripts/test-debian13.sh --inside-tests" ||
    status=$?
  # A passed root is some ten gigabytes of no further use; a failed one stays to be looked into.
  ((status != 0)) || rm -rf "$root"
fi
echo "debian13: $mode $( ((status == 0)) && echo passed || echo failed) in $((SECONDS - started)) s"
exit "$status"
