#!/usr/bin/env bash
# Installs everything Quillory needs to build and test on Debian 12, from Debian's
# packages only, and fetches the minizip sources that come with Debian's zlib source
# package. Safe to run again: it only does what is still missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 fonts-wine xvfb xauth x11-utils imagemagick
  googletest cmake ninja-build g++ make python3 python3-pil dpkg-dev zlib1g-dev unzip
  clang libclang-rt-14-dev
  giflib-tools gifsicle
  python3-aiosmtpd python3-pyftpdlib dnsmasq-base iproute2 openssl ca-certificates
)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    $sudo tee /etc/apt/sources.list.d/quillory-src.sources >/dev/null
  need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

# minizip: built from the zlib source package at build time, never committed.
if [ ! -f "$deps/minizip/zip.c" ]; then
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get source -q --download-only zlib >/dev/null && dpkg-source -x --skip-patches zlib_*.dsc zlib >/dev/null 2>&1)
  rm -rf "$deps/minizip"
  cp -r "$deps/src/zlib/contrib/minizip" "$deps/minizip"
  rm -rf "$deps/src"
fi
