#!/usr/bin/env python3
"""Resolving return addresses through the component's own tables, in the 32-bit program
under Wine, beside addr2line -f -C on the same addresses: whole processes, each printing
its answers, in interleaved pairs; medians and their ratio from one run.

usage: own_tables_bench.py BUILD_DIR [COUNT] [PAIRS]

BUILD_DIR is the MinGW build (build/win32). The own tables are those of the shipped
program (Quillory/Bin/Quillory.exe), read by OwnTablesProbe, which links the component's
reader; addr2line reads the unstripped twin. The probe runs stripped, as the program
ships: Wine would otherwise load its 17 MB of debug sections at every start. The
addresses are the return addresses of every call in the program's code, minus one, in a
fixed random order, repeated up to COUNT (100000). Run it with the Wine session of
tools/wine-env.sh started.
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools")


def return_addresses(program, count):
    listing = subprocess.run(["i686-w64-mingw32-objdump", "-d", "--no-show-raw-insn", "-j", ".text", program],
                             capture_output=True, text=True, check=True).stdout
    returns, after_call = [], False
    for line in listing.splitlines():
        match = re.match(r"\s+([0-9a-f]+):\s+(\S+)", line)
        if not match:
            continue
        if after_call:
            returns.append(int(match.group(1), 16) - 1)
        after_call = match.group(2) == "call"
    random.Random(33).shuffle(returns)
    return [returns[i % len(returns)] for i in range(count)]


def timed(command, stdin=None):
    start = time.perf_counter()
    subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    unstripped = os.path.join(build, "Quillory", "Unstripped", "Quillory.exe")
    shipped = os.path.abspath(os.path.join(build, "Quillory", "Bin", "Quillory.exe"))
    wine = ["wine"] if os.environ.get("WINEPREFIX") else [os.path.join(TOOLS, "wine-run.sh")]
    addresses = return_addresses(unstripped, count)
    work = tempfile.mkdtemp(prefix="own-tables-bench-")
    try:
        probe = os.path.join(work, "OwnTablesProbe.exe")
        subprocess.run(["i686-w64-mingw32-strip", "-o", probe,
                        os.path.join(build, "tests", "exceptions", "debuginfo", "OwnTablesProbe.exe")], check=True)
        listing = os.path.join(work, "return.addresses")
        with open(listing, "w") as out:
            out.write("".join("%x\n" % a for a in addresses))
        own_command = wine + [probe, "resolve", "Z:" + shipped, "Z:" + listing]
        peer_command = ["i686-w64-mingw32-addr2line", "-f", "-C", "-e", unstripped]
        own, peer = [], []
        for _ in range(pairs):
            own.append(timed(own_command))
            with open(listing) as stdin:
                peer.append(timed(peer_command, stdin))
        lookups = subprocess.run(wine + [probe, "bench", "Z:" + shipped, "Z:" + listing],
                                 capture_output=True, text=True).stdout.strip()
    finally:
        shutil.rmtree(work)
    own_median, peer_median = statistics.median(own), statistics.median(peer)
    print("%d return addresses, %d interleaved pairs, load average %.1f" % (count, pairs, os.getloadavg()[0]))
    print("own tables under Wine (whole process)  median %7.3f s  (%s)" % (own_median, " ".join("%.3f" % t for t in own)))
    print("addr2line -f -C (whole process)        median %7.3f s  (%s)" % (peer_median, " ".join("%.3f" % t for t in peer)))
    print("lookups alone inside the process: " + lookups)
    print("ratio (addr2line / own tables): %.1f" % (peer_median / own_median))


if __name__ == "__main__":
    main()
