#!/usr/bin/env python3
"""The component's own line tables against binutils' addr2line (through c++filt).

usage: own_tables_oracle.py PROBE.exe QUILLORY_UNSTRIPPED.exe QUILLORY_SHIPPED.exe

1. The probe faults inside a chain of its own procedures, one of them called through a
   routine of the component; the call stack built at the fault must name unit, procedure
   and line as addr2line does for each address, and show the component's frame with the
   module only.
2. Return addresses of calls in the calculator's code of Quillory.exe, minus one, looked
   up in the shipped (stripped) program's tables, against addr2line on its unstripped twin;
   so are calls in procedures of the C++ library's class templates, whose class loses its
   namespaces as the program's own classes do.
3. Every call in the component's own code of Quillory.exe, and every procedure of its
   generated unit list, shows the module only.
"""
import bisect
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from system_tools import mingw_binutil  # noqa: E402

WINE_RUN = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "wine-run.sh")


def run(*command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, text=True, check=True).stdout


SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def wine(*arguments):
    return run(WINE_RUN, *arguments)


# The scopes of a demangled name that are no class: the anonymous namespace and the names
# of the namespaces the program's debug information declares (namespaces()).
NAMESPACES = {"(anonymous namespace)"}


def namespaces(program):
    listing = subprocess.run("'%s' --dwarf=info '%s' | grep -A3 -F '(DW_TAG_namespace)'" % (mingw_binutil("objdump"), program),
                             shell=True, capture_output=True, text=True).stdout
    names, entry = set(), False
    for line in listing.splitlines():
        if ">: Abbrev Number" in line:
            entry = "(DW_TAG_namespace)" in line
        elif entry and "DW_AT_name" in line:
            names.add(line.rsplit(": ", 1)[1].strip())
            entry = False
    return names


def top_level(text):
    """The positions of text's characters outside brackets and parentheses."""
    depth = 0
    for i, c in enumerate(text):
        if c in "<({[":
            depth += 1
        elif c in ">)}]" and depth:
            depth -= 1
            continue
        if depth == 0:
            yield i


def split_name(demangled):
    """(class, procedure) of a demangled function name: "void A::TB::C(int) const" gives
    ("A::TB", "C") when A is a class, ("TB", "C") when it is a namespace; return type,
    parameters and namespaces are dropped, template arguments kept."""
    scopes, procedure = split_scopes(demangled)
    while scopes and scopes[0] in NAMESPACES:
        scopes.pop(0)
    return "::".join(scopes), procedure


def split_scopes(demangled):
    """The scopes and the procedure of a demangled function name."""
    name = re.sub(r" \[clone [^\]]*\]", "", demangled)
    name = re.sub(r"@[0-9]+$", "", name)  # a C name's argument size
    if (name.endswith(")") or name.endswith(" const")) and not name.endswith("operator()"):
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
    parts, start = [], 0
    outside = set(top_level(name))
    i = 0
    while i < len(name):
        if i in outside and name.startswith("::", i):
            parts.append(name[start:i])
            start = i = i + 2
        else:
            i += 1
    parts.append(name[start:])
    for k in range(len(parts) - 1, -1, -1):
        part = parts[k]
        at = part.rfind("operator")
        limit = at if at == 0 or (at > 0 and part[at - 1] == " ") else len(part)
        blanks = [i for i in top_level(part[:limit]) if part[i] == " "]
        if blanks:
            parts = [part[blanks[-1] + 1:]] + parts[k + 1:]
            break
    return parts[:-1], parts[-1]


def addr2line(program, addresses):
    """For each address: the frames addr2line -i gives, innermost first, as
    (procedure, file, line)."""
    output = run(mingw_binutil("addr2line"), "-a", "-f", "-i", "-e", program,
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
    names = run(mingw_binutil("c++filt"), "--no-strip-underscore", stdin="".join(f[0] + "\n" for r in results for f in r)).splitlines()
    k = 0
    for frames in results:
        for j, (function, file, line) in enumerate(frames):
            frames[j] = (split_name(names[k]), file, line)
            k += 1
    return results


def parse_entries(text):
    entries = []
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) == 7:
            entries.append({"address": int(fields[0], 16), "kind": int(fields[1]), "unit": fields[2],
                            "class": fields[3], "procedure": fields[4], "line": int(fields[5]),
                            "offset": int(fields[6])})
    return entries


failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


compared = {"full": 0, "inlined": 0}


def compare(entry, frames, klass=None, first_line=None):
    """Unit, procedure and line against addr2line's outermost frame (inside inlined code
    the line in the procedure that the inlined code stands for); given the class of the
    procedure's symbol and its first line as the reader counts it, class and line offset."""
    where = "%08x" % entry["address"]
    expect(entry["kind"] == 4, where + ": not located (kind %d)" % entry["kind"])
    compared["inlined" if len(frames) > 1 else "full"] += 1
    (_, procedure), file, line = frames[-1]
    expect(entry["unit"] == os.path.basename(file), where + ": unit %s, addr2line %s" % (entry["unit"], file))
    if klass is not None:
        expect(entry["class"] == klass[:64], where + ": class %s, symbol %s" % (entry["class"], klass))
    expect(entry["procedure"] == procedure[:64],
           where + ": procedure %s, addr2line %s" % (entry["procedure"], procedure))
    expect(entry["line"] == line, where + ": line %d, addr2line %d" % (entry["line"], line))
    if first_line is not None:
        offset = max(0, line - first_line)
        expect(entry["offset"] == offset, where + ": line offset %d, expected %d" % (entry["offset"], offset))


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


def return_addresses(unstripped):
    listing = run(mingw_binutil("objdump"), "-d", "--no-show-raw-insn", "-j", ".text", unstripped)
    returns, previous_was_call = [], False
    for line in listing.splitlines():
        match = re.match(r"\s+([0-9a-f]+):\s+(\S+)", line)
        if not match:
            continue
        if previous_was_call:
            returns.append(int(match.group(1), 16))
        previous_was_call = match.group(2) == "call"
    random.Random(1).shuffle(returns)
    return returns


def procedures(program):
    """The code symbols by address, each with its demangled name (addr2line names a
    procedure of an anonymous namespace without its scopes)."""
    symbols = {}
    for line in run(mingw_binutil("nm"), "-n", "--defined-only", program).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt" and not fields[2].startswith("."):
            symbols.setdefault(int(fields[0], 16), fields[2])
    names = run(mingw_binutil("c++filt"), stdin="".join(n + "\n" for n in symbols.values())).splitlines()
    return dict(zip(symbols, names))


def library_template(demangled):
    """Whether the name is a procedure of a class template of the C++ library."""
    scopes, _ = split_scopes(demangled)
    klass = split_name(demangled)[0]
    return bool(scopes) and scopes[0] in ("std", "__gnu_cxx") and "<" in klass


def code_reader(program):
    """The bytes of the program's file at an address of its image."""
    data = open(program, "rb").read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional = struct.unpack_from("<H", data, header + 6)[0], struct.unpack_from("<H", data, header + 20)[0]
    base = struct.unpack_from("<I", data, header + 24 + 28)[0]
    sections = [struct.unpack_from("<III", data, header + 24 + optional + 40 * i + 12) for i in range(count)]

    def at(address, size):
        rva = address - base
        for start, raw_size, raw in sections:
            if start <= rva and rva + size <= start + raw_size:
                return data[raw + rva - start:raw + rva - start + size]
        return b""
    return at


def in_calculator(path):
    """Whether the source lies in the calculator's folder. The debug information names the
    folder the objects were compiled in (another clone's, when a shared compiler cache
    gave them): the path below a "calculator" folder must name a calculator source here,
    which a clone in a folder called "calculator" does not make true of every source."""
    path = os.path.normpath(path)
    at = path.rfind(os.sep + "calculator" + os.sep)
    return at >= 0 and os.path.exists(os.path.join(SOURCE_ROOT, path[at + 1:]))


def in_component(path):
    """Whether the source is one of the component's, made from a template in the build
    tree included."""
    return (os.sep + "exceptions" + os.sep) in os.path.normpath(path)


def resolve(shipped, addresses):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
        listing.write("".join("%x\n" % a for a in addresses))
    try:
        entries = parse_entries(wine(sys.argv[1], "resolve", "Z:" + shipped, "Z:" + listing.name))
    finally:
        os.unlink(listing.name)
    expect(len(entries) == len(addresses), "the probe answered %d of %d addresses" % (len(entries), len(addresses)))
    return entries


# Return addresses of calls in the calculator's code that are compared, every one in full,
# and the least number of calls in the library's class templates whose class is compared.
CALLS = 500
TEMPLATE_CALLS = 150


def quillory_calls(unstripped, shipped):
    NAMESPACES.update(namespaces(unstripped))
    addresses = [a - 1 for a in return_addresses(unstripped)]
    frames = addr2line(unstripped, addresses)
    names = procedures(unstripped)
    starts = sorted(names)
    procedure_of = {a: starts[bisect.bisect_right(starts, a) - 1] for a in addresses}
    chosen = [(a, f) for a, f in zip(addresses, frames) if in_calculator(f[-1][1])][:CALLS]
    expect(len(chosen) == CALLS, "only %d of the calls lie in the calculator's code" % len(chosen))
    # The procedure's first line as the reader counts it: one lower when its code does not
    # begin with a frame set-up or a push of EBX.
    classes = {a: split_name(n)[0] for a, n in names.items()}
    chosen_starts = [procedure_of[a] for a, _ in chosen]
    start_lines = dict(zip(sorted(set(chosen_starts)), addr2line(unstripped, sorted(set(chosen_starts)))))
    code = code_reader(unstripped)
    first_lines = []
    for start, (_, where) in zip(chosen_starts, chosen):
        framed = code(start, 3) in (b"\x55\x8b\xec", b"\x55\x89\xe5") or code(start, 1) == b"\x53"
        _, file, line = start_lines[start][-1]
        # A procedure (a part split out of one) whose first instruction is inlined code of
        # another file has no first line in its unit: its line offset is not compared.
        same_file = os.path.basename(file) == os.path.basename(where[-1][1])
        first_lines.append(line - (0 if framed else 1) if same_file else None)
    entries = resolve(shipped, [a for a, _ in chosen])
    for entry, (_, where), start, first_line in zip(entries, chosen, chosen_starts, first_lines):
        compare(entry, where, classes[start], first_line)
    templates = library_template_calls(shipped, addresses, frames, names, procedure_of)
    component = [a for a, f in zip(addresses, frames) if in_component(f[-1][1])]
    # Inside each procedure of the generated unit list, past its first byte.
    units = [a + 1 for a, n in names.items() if n.startswith("ComponentUnitNames")]
    expect(len(units) >= 2, "only %d procedures of the generated unit list" % len(units))
    for entry in resolve(shipped, component + units):
        expect(entry["kind"] in (0, 1) and entry["unit"] == entry["procedure"] == "",
               "%08x: the component's own code shows as %s %s %s" % (entry["address"], entry["unit"], entry["class"],
                                                                    entry["procedure"]))
    return len(chosen), templates, len(component), len(units)


def library_template_calls(shipped, addresses, frames, names, procedure_of):
    """The class of calls in procedures of the library's class templates, against their
    symbols: the template's name and arguments without its namespaces. Their lines are
    not compared (a template's rows mix the code of many headers). Code of the library's
    archive has no line table, and a template that the component's own code made is
    hidden with it."""
    chosen = [a for a, f in zip(addresses, frames)
              if library_template(names[procedure_of[a]]) and f[-1][2] and not in_component(f[-1][1])]
    located = 0
    for entry in resolve(shipped, chosen):
        if entry["kind"] != 4:
            continue
        klass = split_name(names[procedure_of[entry["address"]]])[0]
        expect(entry["class"] == klass[:64], "%08x: class %s, symbol %s" % (entry["address"], entry["class"], klass))
        located += 1
    expect(located >= TEMPLATE_CALLS, "only %d calls in the library's class templates located" % located)
    return located, len(chosen)


def main():
    probe, unstripped, shipped = sys.argv[1:4]
    stack = probe_stack(probe)
    calls, templates, component, units = quillory_calls(unstripped, shipped)
    for failure in failures[:400]:
        print(failure)
    print("%d call-stack entries of the probe, %d calls in Quillory.exe (%d in full, %d inlined), %d of %d in the "
          "library's class templates located, %d calls of the component and %d procedures of its unit list hidden; "
          "%d differences" % (stack, calls, compared["full"], compared["inlined"], *templates, component, units,
                              len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
