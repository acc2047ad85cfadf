#!/usr/bin/env bash
# Installs everything Quillory needs to build and test on Debian 12, from Debian's
# packages only, and fetches the minizip sources that come with Debian's zlib source
# package. Safe to run again: it only does what is still missing. The source packages
# come from the package archive the machine itself is configured with.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/system-path.sh"
deps="$root/build/deps"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
sources_dir=/etc/apt/sources.list.d
# Only the files that exist: a machine may have no sources.list or nothing in its folder,
# and the tools below would read their standard input without a file.
shopt -s nullglob
one_line_lists=()
for list in /etc/apt/sources.list "$sources_dir"/*.list; do [ -f "$list" ] && one_line_lists+=("$list"); done
deb822_lists=("$sources_dir"/*.sources)
shopt -u nullglob

packages=(
  g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 fonts-wine xvfb xauth x11-utils imagemagick
  googletest cmake ninja-build g++ make python3 python3-pil dpkg-dev zlib1g-dev unzip
  clang libclang-rt-14-dev
  giflib-tools libgif-dev gifsicle pngcheck libxml2-utils
  python3-aiosmtpd python3-pyftpdlib dnsmasq-base iproute2 openssl ca-certificates
  apache2 libapache2-mod-php
  python3-dateutil
)

# Root's commands run as root, through sudo, or not at all with a message saying what to do.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "tools/setup.sh must install Debian packages, which needs root, and sudo is not installed." >&2
    echo "Run it once as root (for example: su -c '$root/tools/setup.sh'), or install sudo and run it again." >&2
    exit 1
  fi
}

# What this script writes into the clone is written as the clone's owner: run as root in an
# ordinary user's clone (su -c, as as_root advises), root installs packages and nothing else.
as_owner() {
  local owner
  owner=$(stat -c %u "$root")
  if [ "$(id -u)" -eq 0 ] && [ "$owner" -ne 0 ]; then
    setpriv --reuid="$owner" --regid="$(stat -c %g "$root")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

# The deb822 stanzas (blank-line separated) of the given type for this release, printed as
# a deb-src stanza; "exists" only tells whether one is there.
deb822_entry() {
  local wanted=$1 action=$2
  [ ${#deb822_lists[@]} -gt 0 ] || return 1
  awk -v suite="$codename" -v wanted="$wanted" -v action="$action" '
    BEGIN { RS = ""; FS = "\n"; found = 1 }
    {
      types = uris = suites = comps = signed = ""; enabled = "yes"
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^[ \t]*#/ || index(line, ":") == 0) continue
        key = tolower(substr(line, 1, index(line, ":") - 1)); value = substr(line, index(line, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value)
        if (key == "types") types = value; else if (key == "uris") uris = value
        else if (key == "suites") suites = value; else if (key == "components") comps = value
        else if (key == "signed-by") signed = value; else if (key == "enabled") enabled = tolower(value)
      }
      if (enabled == "no" || index(" " types " ", " " wanted " ") == 0 || index(" " suites " ", " " suite " ") == 0) next
      found = 0
      if (action == "derive") {
        print "Types: deb-src"; print "URIs: " uris; print "Suites: " suite; print "Components: " comps
        if (signed != "") print "Signed-By: " signed
      }
      exit
    }
    END { exit found }' "${deb822_lists[@]}" 2>/dev/null
}

has_source_entry() {
  [ ${#one_line_lists[@]} -gt 0 ] && grep -qsE "^[[:space:]]*deb-src([[:space:]]+\[[^]]*\])?[[:space:]]+[^[:space:]]+[[:space:]]+$codename[[:space:]]" \
    "${one_line_lists[@]}" || deb822_entry deb-src exists
}

# Writes a deb-src entry beside the machine's own deb entry for this release.
add_source_entry() {
  local stanza line=""
  if stanza=$(deb822_entry deb derive); then
    printf '%s\n' "$stanza" | as_root tee "$sources_dir/quillory-src.sources" >/dev/null
    return
  fi
  [ ${#one_line_lists[@]} -gt 0 ] &&
    line=$(sed -nE "s/^[[:space:]]*deb(([[:space:]]+\[[^]]*\])?[[:space:]]+[^[:space:]]+[[:space:]]+$codename[[:space:]].*)$/deb-src\1/p" \
      "${one_line_lists[@]}" | sed -n 1p)
  if [ -z "$line" ]; then
    echo "tools/setup.sh: no Debian package archive for $codename is configured in /etc/apt; add one, then run again." >&2
    exit 1
  fi
  printf '%s\n' "$line" | as_root tee "$sources_dir/quillory-src.list" >/dev/null
}

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_update=1
fi
if ! has_source_entry; then
  add_source_entry
  need_update=1
fi
# Containers often come without package lists.
compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null || need_update=1
[ -f "$deps/minizip/zip.c" ] || compgen -G '/var/lib/apt/lists/*_Sources*' >/dev/null || need_update=1
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  as_root apt-get -o DPkg::Lock::Timeout=600 update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
  # The tests start apache2 themselves, on a free loopback port with their own configuration;
  # the system service that installing it starts on systemd machines (port 80, at every boot)
  # is turned off again when this script was what installed it.
  if [[ " ${missing[*]} " == *" apache2 "* ]] && [ -d /run/systemd/system ]; then
    as_root systemctl disable --now apache2 >/dev/null 2>&1 || true
  fi
fi

# minizip: built from the zlib source package at build time, never committed. Written as
# the clone's owner.
if [ ! -f "$deps/minizip/zip.c" ]; then
  as_owner mkdir -p "$deps/src"
  (cd "$deps/src" && as_owner apt-get source -q --download-only zlib >/dev/null &&
    as_owner dpkg-source -x --skip-patches zlib_*.dsc zlib >/dev/null 2>&1)
  as_owner rm -rf "$deps/minizip"
  as_owner cp -r "$deps/src/zlib/contrib/minizip" "$deps/minizip"
  as_owner rm -rf "$deps/src"
fi
