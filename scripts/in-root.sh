#!/usr/bin/env bash
# Usage: in-root.sh ROOT COMMAND...
# Runs COMMAND as root inside the root file system ROOT, in mount and PID namespaces of its own.
# ROOT becomes "/" through pivot_root, as in a booted system: the web engine's sandbox
# (bubblewrap) makes mount namespaces of its own there, which it cannot under a plain chroot.
# /proc, /sys, /dev (with /dev/pts and /dev/shm) and /tmp are mounted anew inside the namespace,
# so nothing stays mounted once COMMAND ends. COMMAND starts with a clean environment: a path,
# HOME, a UTF-8 locale, the certificate bundle for Node.js, CI and the QH_* variables.
set -euo pipefail

if [[ ${1-} != --in-namespace ]]; then
  (($# >= 2)) || { echo "usage: $0 ROOT COMMAND..." >&2; exit 2; }
  ((EUID == 0)) || { echo "in-root: needs root" >&2; exit 1; }
  exec unshare --mount --propagation private --pid --fork -- "$0" --in-namespace "$@"
fi
shift
root=$(realpath "$1")
shift

# pivot_root needs the new root to be a mount point of its own.
mount --bind "$root" "$root"
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"

# A /dev of the usual devices only, with its own pseudo-terminals and shared memory.
mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
for device in null zero full random urandom tty; do
  touch "$root/dev/$device"
  mount --bind "/dev/$device" "$root/dev/$device"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"

mkdir -p "$root/.old-root"
cd "$root"
pivot_root . .old-root
cd /
umount -l /.old-root
rmdir /.old-root

environment=(
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
  HOME="$(getent passwd 0 | cut -d: -f6)"
  TERM="${TERM:-dumb}" NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
)
[[ -z ${CI-} ]] || environment+=(CI="$CI")
while IFS= read -r name; do
  environment+=("$name=${!name}")
done < <(compgen -e | grep '^QH_' || true)
exec env -i "${environment[@]}" "$@"
