#!/usr/bin/env bash
# Runs tools/setup.sh on a fresh Debian 12 (a debootstrap chroot) for the ways a machine's
# package archive may be configured: a one-line entry without package lists, a deb822
# entry that already has 'Types: deb deb-src', a deb822 entry of binaries only, a user
# without root and without sudo, and root in another user's clone (which must stay that
# user's). Package installs are only logged (the point is the
# archive entries and the package lists); the package lists and the zlib source package
# are fetched for real. Needs root and the package archive: run by hand, not in CI.
#   tools/check-setup.sh [chroot folder]   (default /tmp/quillory-setup-chroot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-/tmp/quillory-setup-chroot}
[ "$(id -u)" -eq 0 ] || { echo "tools/check-setup.sh needs root (it makes a chroot)" >&2; exit 1; }

# The machine's own archive for Debian 12, as apt knows it.
archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk '$2 == "bookworm" { print $1; exit }')
archive=${archive%/}
[ -n "$archive" ] || { echo "no archive for bookworm is configured on this machine" >&2; exit 1; }

if [ ! -x "$target/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y -q debootstrap
  debootstrap --variant=minbase bookworm "$target" "$archive"
fi
# dpkg-source unpacks the zlib sources; setup.sh's other packages are not needed here.
chroot "$target" sh -c 'dpkg -s dpkg-dev >/dev/null 2>&1 || apt-get install -y -q --no-install-recommends dpkg-dev' \
  >/dev/null

# apt-get as setup.sh sees it: every call logged, installs not carried out; dpkg-query
# answers "installed" for every package while /tmp/all-installed exists.
cat >"$target/usr/local/sbin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>/tmp/apt-calls
case " $* " in *" install "*) exit 0 ;; esac
exec /usr/bin/apt-get "$@"
EOF
cat >"$target/usr/local/sbin/dpkg-query" <<'EOF'
#!/bin/sh
[ -f /tmp/all-installed ] && { printf 'install ok installed'; exit 0; }
exec /usr/bin/dpkg-query "$@"
EOF
chmod 755 "$target/usr/local/sbin/apt-get" "$target/usr/local/sbin/dpkg-query"
mkdir -p "$target/quillory/tools"
cp "$root/tools/setup.sh" "$root/tools/system-path.sh" "$target/quillory/tools/"

passed=0 failed=0
check() {
  if eval "$2"; then
    echo "  ok: $1"
    passed=$((passed + 1))
  else
    echo "  FAILED: $1"
    failed=$((failed + 1))
  fi
}

# A fresh start for each case: the given archive entries, no package lists, no minizip.
prepare() {
  rm -f "$target"/etc/apt/sources.list "$target"/etc/apt/sources.list.d/* "$target"/tmp/{apt-calls,all-installed}
  find "$target/var/lib/apt/lists" -maxdepth 1 -type f -delete
  rm -rf "$target/quillory/build"
}

# setup.sh as the given user; its exit status in "status", its output shown when it failed.
run_setup() {
  status=0
  chroot --userspec="$1" "$target" env -i PATH=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp \
    bash /quillory/tools/setup.sh >"$target/tmp/setup.out" 2>&1 || status=$?
  [ $status -eq 0 ] || sed 's/^/    | /' "$target/tmp/setup.out"
}

minizip="[ -f '$target/quillory/build/deps/minizip/zip.c' ]"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

echo "one-line entry, no package lists:"
prepare
echo "deb $archive bookworm main" >"$target/etc/apt/sources.list"
run_setup 0:0
check "setup.sh succeeds" "[ $status -eq 0 ]"
check "deb-src entry derived from the machine's entry" \
  "grep -qx 'deb-src $archive bookworm main' '$target/etc/apt/sources.list.d/quillory-src.list'"
check "package lists fetched" "grep -q ' update' '$target/tmp/apt-calls'"
check "minizip unpacked from the zlib source package" "$minizip"

echo "deb822 entry with 'Types: deb deb-src', every package installed, no package lists:"
prepare
touch "$target/tmp/all-installed"
printf 'Types: deb deb-src\n# a comment\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
  "$archive" "$keyring" >"$target/etc/apt/sources.list.d/debian.sources"
run_setup 0:0
check "setup.sh succeeds" "[ $status -eq 0 ]"
check "no entry added" "! ls '$target/etc/apt/sources.list.d' | grep -q quillory"
check "package lists fetched" "grep -q ' update' '$target/tmp/apt-calls'"
check "minizip unpacked" "$minizip"

echo "deb822 entry of binaries only, among other suites:"
prepare
printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n' \
  "$archive" "$keyring" >"$target/etc/apt/sources.list.d/debian.sources"
run_setup 0:0
check "setup.sh succeeds" "[ $status -eq 0 ]"
check "deb-src stanza derived, keyring kept" \
  "printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' '$archive' '$keyring' |
     cmp -s - '$target/etc/apt/sources.list.d/quillory-src.sources'"
check "minizip unpacked" "$minizip"

echo "no root and no sudo:"
run_setup 65534:65534
check "setup.sh stops with a failure" "[ $status -ne 0 ]"
check "the message says what to run" "grep -q 'Run it once as root' '$target/tmp/setup.out'"

echo "root in an ordinary user's clone:"
prepare
touch "$target/tmp/all-installed"
printf 'Types: deb deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
  "$archive" "$keyring" >"$target/etc/apt/sources.list.d/debian.sources"
chown -R 65534:65534 "$target/quillory"
run_setup 0:0
check "setup.sh succeeds" "[ $status -eq 0 ]"
check "minizip unpacked" "$minizip"
check "everything in the clone belongs to its owner" "[ -z \"\$(find '$target/quillory' ! -user 65534)\" ]"
chown -R 0:0 "$target/quillory"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
