# Sourced (after wine-env.sh) by the scripts that run Windows programs in namespaces of
# their own (a network, a small file system): such a script runs again inside new
# namespaces, and its programs run in a copy of the project's Wine prefix under a
# wineserver of their own started inside, since Wine opens files and sockets in the
# wineserver, which must see what the namespaces hold.

# Runs the calling script again in new namespaces unless it runs in them already; an
# ordinary user gets a user namespace as well, in which it is root. A refusal is
# explained and ends the script.
# Usage: enter_private_namespaces "<who needs what>" <unshare flags...> -- "$0" "$@"
enter_private_namespaces() {
  if [ "${QUILLORY_NAMESPACES_ENTERED:-}" = 1 ]; then
    unset QUILLORY_NAMESPACES_ENTERED
    return 0
  fi
  local need=$1 namespaces=() refusal
  shift
  while [ "$1" != -- ]; do namespaces+=("$1"); shift; done
  shift
  [ "$(id -u)" -eq 0 ] || namespaces=(--map-root-user "${namespaces[@]}")
  if ! refusal=$(unshare "${namespaces[@]}" true 2>&1); then
    echo "$(basename "$1"): $need, and this machine" >&2
    echo "refused one (unshare ${namespaces[*]}: ${refusal#unshare: })." >&2
    if [ "$(id -u)" -ne 0 ]; then
      echo "As an ordinary user that takes unprivileged user namespaces: the kernel must allow them" >&2
      echo "(sysctl user.max_user_namespaces above 0, and kernel.unprivileged_userns_clone=1 where the" >&2
      echo "kernel has that setting). Or run the tests as root." >&2
    fi
    exit 1
  fi
  QUILLORY_NAMESPACES_ENTERED=1 exec unshare "${namespaces[@]}" "$@"
}

# An empty folder over the shared wineserver's sockets: no program started here can reach
# it, whatever prefix it names. Debian's Wine keeps them in a folder of the temporary folder
# that the prefix's "wineserver" file names (a copy names the same one), upstream Wine in
# one folder per user.
hide_shared_wineserver() {
  local sockets
  if [ -f "$WINEPREFIX/wineserver" ]; then
    sockets="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
  else
    sockets="/tmp/.wine-$(id -u)"
  fi
  mkdir -p -m 700 "$sockets"
  mount -t tmpfs -o mode=700 tmpfs "$sockets"
}

# Copies the project's prefix, when it is made, into the folder and makes it the prefix of
# this script's programs. The programs of the shared session make and delete files in the
# prefix's temporary folders meanwhile (a copy failed on a file gone before it was read):
# what those folders hold stays behind, and a file that goes meanwhile is passed over.
use_copy_of_wine_prefix() {
  local copy=$1
  rm -rf "$copy"
  mkdir -p "$copy"
  if [ -f "$WINEPREFIX/.quillory-ready" ]; then
    { tar -C "$WINEPREFIX" --exclude='./drive_c/users/*/Temp/*' --exclude='./drive_c/windows/temp/*' \
        --ignore-failed-read --warning=no-file-removed --warning=no-file-changed -cf - . || [ $? -eq 1 ]; } |
      tar -C "$copy" -xf -
  fi
  export QUILLORY_WINE_PREFIX=$copy WINEPREFIX=$copy
}
