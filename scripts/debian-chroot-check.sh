#!/usr/bin/env bash
# Checks the .deb on a fresh, minimal Debian 12: installs it with apt into a debootstrap chroot,
# runs tk880-cli --version, starts the program offscreen, removes it again and lists anything the
# package left behind. Optionally (--test-suite) also runs README's `bash scripts/test.sh` from a
# clean clone inside a second fresh chroot.
#
#   sudo bash scripts/debian-chroot-check.sh [--deb build/package/tk880_*.deb] [--keep] [--test-suite]
#
# Needs root (debootstrap and chroot) and the Debian mirror; installs debootstrap when missing.
# The chroot lives in $TK880_CHROOT_DIR (default /var/tmp/tk880-chroot) and is deleted at the end
# unless --keep is given. Nothing of the host's build is bind-mounted: the package, or the clone,
# is copied in.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deb=""
keep=0
suite=0
while [ $# -gt 0 ]; do
  case $1 in
    --deb) deb=$2; shift ;;
    --keep) keep=1 ;;
    --test-suite) suite=1 ;;
    *) echo "usage: $0 [--deb FILE.deb] [--keep] [--test-suite]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$deb" ]; then
  deb=$(ls "$here"/build/package/tk880_*.deb 2>/dev/null | head -n1 || true)
fi
[ -f "$deb" ] || { echo "no package: build it with (cd build && cpack), or give --deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)" >&2; exit 2; }

mirror=${TK880_DEBIAN_MIRROR:-http://deb.debian.org/debian}
base=${TK880_CHROOT_DIR:-/var/tmp/tk880-chroot}
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  if [ "$keep" -eq 0 ]; then rm -rf --one-file-system "$base"; fi
}
trap cleanup EXIT

# A fresh minimal Debian 12 in $1 with /proc mounted.
make_chroot() {
  local root=$1
  rm -rf --one-file-system "$root"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -20 "$root.log"; return 1; }
  # What a container has too: its own pseudo-terminals (the serial simulator's), shared memory
  # and a read-only /sys.
  mount -t proc proc "$root/proc"
  mounted+=("$root/proc")
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  mounted+=("$root/dev/pts")
  rm -f "$root/dev/ptmx"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mounted+=("$root/dev/shm")
  mount -t sysfs -o ro sysfs "$root/sys"
  mounted+=("$root/sys")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# The files of the system, less the places apt, dpkg and logs write to by themselves.
snapshot() {
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./var/cache -o -path ./var/lib/apt \
      -o -path ./var/lib/dpkg -o -path ./var/log -o -path ./root \) -prune -o -print | sort)
}

root=$base/package
mkdir -p "$base"
echo "== debootstrap bookworm (minbase) into $root"
make_chroot "$root"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
snapshot "$root" >"$base/before.txt"

echo "== apt install ./$name"
in_root "$root" apt-get install -y -q "./tmp/$name" 2>&1 | tail -3
in_root "$root" dpkg -s tk880 | grep -E '^(Status|Version):'

echo "== tk880-cli --version"
in_root "$root" tk880-cli --version
in_root "$root" tk880-cli new --model KVS-600QT -o /tmp/x.chg
echo "tk880-cli new wrote $(stat -c %s "$root/tmp/x.chg") bytes"
echo "== manual pages, completion, metainfo in place"
ls "$root/usr/share/man/man1/" | grep tk880
ls "$root/usr/share/bash-completion/completions/tk880-cli" "$root"/usr/share/metainfo/*.metainfo.xml

echo "== tk880 starts offscreen (alive after 5 s, waiting on the model selection)"
set +e
mkdir -m 700 "$root/tmp/runtime"
in_root "$root" env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime timeout 5 tk880 /tmp/x.chg \
  >"$base/tk880.out" 2>&1
rc=$?
set -e
cat "$base/tk880.out"
if [ "$rc" -eq 124 ]; then
  echo "tk880 was still running after 5 s (ended by timeout)"
else
  echo "tk880 ended by itself with exit code $rc" >&2
  exit 1
fi

echo "== apt remove tk880, then autoremove"
in_root "$root" apt-get remove -y -q tk880 2>&1 | tail -2
in_root "$root" apt-get autoremove --purge -y -q 2>&1 | tail -1
rm -rf "$root/tmp/x.chg" "$root/tmp/runtime"
snapshot "$root" >"$base/after.txt"
# What the package itself put there must be gone; the dependencies' own leftovers (caches their
# triggers built, files their scripts made) are listed but are not the package's.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|/$||' | grep -v '^\.$' | sort >"$base/package-files.txt"
comm -13 "$base/before.txt" "$base/after.txt" >"$base/left.txt" || true
own=$(comm -12 "$base/package-files.txt" "$base/left.txt" | while read -r f; do
  [ -d "$root/$f" ] || echo "$f"
done)
named=$(grep -i tk880 "$base/left.txt" || true)
if in_root "$root" dpkg -s tk880 >/dev/null 2>&1; then
  echo "tk880 is still known to dpkg" >&2
  exit 1
fi
if [ -n "$own$named" ]; then
  echo "left behind by the package:" >&2
  printf '%s\n' "$own" "$named" >&2
  exit 1
fi
echo "nothing of the package left behind; dpkg no longer knows tk880"
echo "other paths new since before the install (made by dependencies): $(wc -l <"$base/left.txt")"
sed 's/^/  /' "$base/left.txt" | head -n 15

if [ "$suite" -eq 1 ]; then
  root=$base/suite
  echo "== README's test command from a clean clone in a second fresh chroot"
  make_chroot "$root"
  git -C "$here" bundle create "$root/tmp/tk880.bundle" HEAD >/dev/null 2>&1
  in_root "$root" apt-get install -y -q git ca-certificates 2>&1 | tail -1
  in_root "$root" git clone -q /tmp/tk880.bundle /root/tk880
  set +e
  in_root "$root" bash -c 'cd /root/tk880 && bash scripts/test.sh' >"$base/suite.log" 2>&1
  rc=$?
  set -e
  tail -25 "$base/suite.log"
  echo "bash scripts/test.sh exit code: $rc (log: $base/suite.log)"
  [ "$rc" -eq 0 ] || exit 1
fi
