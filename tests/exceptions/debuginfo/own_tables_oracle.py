#!/usr/bin/env python3
"""The component's own line tables against binutils' addr2line (through c++filt).

usage: own_tables_oracle.py PROBE.exe QUILLORY_UNSTRIPPED.exe QUILLORY_SHIPPED.exe

1. The probe faults inside a chain of its own procedures, one of them called through a
   routine of the component; the call stack built at the fault must name unit, procedure
   and line as addr2line does for each address, and show the component's frame with the
   module only.
2. Return addresses of calls in the calculator's code of Quillory.exe, minus one, looked
   up in the shipped (stripped) program's tables, against addr2line on its unstripped twin.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

BINUTILS = "i686-w64-mingw32-"
WINE_RUN = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "wine-run.sh")


def run(*command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, text=True, check=True).stdout


SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def wine(*arguments):
    return run(WINE_RUN, *arguments)


def short_name(demangled):
    """The procedure without its scope and parameters: "A::B::C(int) const" gives "C"."""
    name = re.sub(r" \[clone [^\]]*\]", "", demangled)
    name = re.sub(r"@[0-9]+$", "", name)  # a C name's argument size
    if name.endswith(")") or name.endswith(" const"):
        depth, i = 0, len(name)
        while i > 0:
            i -= 1
            if name[i] == ")":
                depth += 1
            elif name[i] == "(":
                depth -= 1
                if depth == 0:
                    name = name[:i]
                    break
    depth, start = 0, 0
    for i, c in enumerate(name):
        if c in "<(":
            depth += 1
        elif c in ">)" and depth:
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            start = i + 2
    return name[start:]


def addr2line(program, addresses):
    """For each address: the frames addr2line -i gives, innermost first, as
    (procedure, file, line)."""
    output = run(BINUTILS + "addr2line", "-a", "-f", "-i", "-e", program,
                 stdin="".join("%x\n" % a for a in addresses))
    results, current, lines = [], None, output.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith("0x"):
            current = []
            results.append(current)
            i += 1
            continue
        function, location = lines[i], lines[i + 1]
        file, _, line = location.rpartition(":")
        line = line.split(" ")[0]
        current.append((function, file, int(line) if line.isdigit() else 0))
        i += 2
    names = run(BINUTILS + "c++filt", "--no-strip-underscore", stdin="".join(f[0] + "\n" for r in results for f in r)).splitlines()
    k = 0
    for frames in results:
        for j, (function, file, line) in enumerate(frames):
            frames[j] = (short_name(names[k]), file, line)
            k += 1
    return results


def parse_entries(text):
    entries = []
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) == 6:
            entries.append({"address": int(fields[0], 16), "kind": int(fields[1]), "unit": fields[2],
                            "class": fields[3], "procedure": fields[4], "line": int(fields[5])})
    return entries


failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


compared = {"full": 0, "inlined": 0}


def compare(entry, frames):
    """Unit, line and procedure against addr2line. Inside inlined code addr2line's innermost
    frame does not always agree with the decoded line table the tables come from: there
    only the location itself is required."""
    where = "%08x" % entry["address"]
    expect(entry["kind"] == 4, where + ": not located (kind %d)" % entry["kind"])
    if len(frames) > 1:
        compared["inlined"] += 1
        return
    compared["full"] += 1
    procedure, file, line = frames[0]
    expect(entry["unit"] == os.path.basename(file), where + ": unit %s, addr2line %s" % (entry["unit"], file))
    expect(entry["line"] == line, where + ": line %d, addr2line %d" % (entry["line"], line))
    expect(entry["procedure"] == procedure, where + ": procedure %s, addr2line %s" % (entry["procedure"], procedure))


def probe_stack(probe):
    output = wine(probe, "stack")
    entries = [e for e in parse_entries(output) if 0x400000 <= e["address"] < 0x10000000]
    frames = addr2line(probe, [e["address"] for e in entries])
    seen = set()
    for entry, where in zip(entries, frames):
        file = os.path.basename(where[0][1])
        if entry["kind"] == 0:
            continue  # a repeated address, blanked
        if file == "OwnTablesProbe.cpp":
            compare(entry, where)
            seen.add(entry["procedure"])
        elif file == "GuardedCall.cpp":
            expect(entry["kind"] == 1 and entry["procedure"] == "",
                   "%08x: the component's own frame shows more than the module" % entry["address"])
            seen.add("component frame")
    expect(entries and entries[0]["procedure"] == "Fault", "the first entry is not the faulting procedure")
    for name in ("Fault", "Inner", "Outer", "main", "component frame"):
        expect(name in seen, "no frame of " + name)
    return len(entries)


def calculator_return_addresses(unstripped, count):
    listing = run(BINUTILS + "objdump", "-d", "--no-show-raw-insn", "-j", ".text", unstripped)
    returns, previous_was_call = [], False
    for line in listing.splitlines():
        match = re.match(r"\s+([0-9a-f]+):\s+(\S+)", line)
        if not match:
            continue
        if previous_was_call:
            returns.append(int(match.group(1), 16))
        previous_was_call = match.group(2) == "call"
    random.Random(1).shuffle(returns)
    return returns[:count]


def quillory_calls(unstripped, shipped):
    addresses = [a - 1 for a in calculator_return_addresses(unstripped, 4000)]
    frames = addr2line(unstripped, addresses)
    # The calculator's own folder, not any path that merely contains its name (a clone in a
    # folder called "calculator" holds every source under such a path).
    folder = os.path.join(SOURCE_ROOT, "calculator") + os.sep
    chosen = [(a, f) for a, f in zip(addresses, frames) if f[0][1].startswith(folder)][:400]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
        listing.write("".join("%x\n" % a for a, _ in chosen))
    try:
        entries = parse_entries(wine(sys.argv[1], "resolve", "Z:" + shipped, "Z:" + listing.name))
    finally:
        os.unlink(listing.name)
    expect(len(entries) == len(chosen), "the probe answered %d of %d addresses" % (len(entries), len(chosen)))
    for entry, (_, where) in zip(entries, chosen):
        compare(entry, where)
    return len(chosen)


def main():
    probe, unstripped, shipped = sys.argv[1:4]
    stack = probe_stack(probe)
    calls = quillory_calls(unstripped, shipped)
    for failure in failures[:40]:
        print(failure)
    print("%d call-stack entries of the probe, %d calls in Quillory.exe (%d in full, %d inlined); %d differences"
          % (stack, calls, compared["full"], compared["inlined"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
