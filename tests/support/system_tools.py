"""Finds the programs the tests start wherever Debian installs them, whatever PATH the
user has: an ordinary user's (/usr/local/bin:/usr/bin:/bin) leaves out /usr/sbin, where
dnsmasq and apache2 live. A missing one is named with the Debian package that brings it."""
import os
import shutil

# Debian's own folders for programs, searched after the user's PATH.
DEBIAN_FOLDERS = ("/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin")

PACKAGES = {
    "apache2": "apache2",
    "convert-im6.q16": "imagemagick",
    "dnsmasq": "dnsmasq-base",
    "gifsicle": "gifsicle",
    "giftext": "giflib-tools",
    "mount": "mount",
    "openssl": "openssl",
    "pngcheck": "pngcheck",
    "unshare": "util-linux",
    "unzip": "unzip",
    "xmllint": "libxml2-utils",
}
MINGW_BINUTILS = "i686-w64-mingw32-"


class MissingTool(RuntimeError):
    pass


def package_of(name):
    if name.startswith(MINGW_BINUTILS):
        return "binutils-mingw-w64-i686"
    return PACKAGES.get(name)


def find_tool(name, *alternatives):
    """The full path of the first of the names that is installed."""
    search = os.pathsep.join([os.environ.get("PATH", ""), *DEBIAN_FOLDERS])
    for candidate in (name, *alternatives):
        path = shutil.which(candidate, path=search)
        if path:
            return path
    package = package_of(name)
    raise MissingTool(f"{name} is not installed" + (f": it comes with the Debian package {package}" if package else "")
                      + " (tools/setup.sh installs what the tests need)")


def mingw_binutil(tool):
    """One of the MinGW i686 binutils, such as objdump or addr2line."""
    return find_tool(MINGW_BINUTILS + tool)
