#!/usr/bin/env python3
"""Writes, for a Windows module built with DWARF, the debug data the component's readers
read, made from the module's own debug facts, and what addr2line says of its code:

  <name>.map  <name>.jdbg  <name>.tds   beside a copy of the module (<out>/<name>.dll)
  <name>Jdbg.dll                        the module with a "JCLDEBUG" section
  <name>Td32.dll                        the module with TD32 data behind its debug directory
  <name>.lookups                        address, addr2line's procedure, file and line, unit

Usage: write_debug_data.py <module.dll> <out folder> [name]"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from debug_facts import CODE_START, mingw_binutil, read_module  # noqa: E402
from jdbg_writer import write_jdbg  # noqa: E402
from map_writer import write_map  # noqa: E402
from pe_sections import write_jdbg_section, write_td32_directory  # noqa: E402
from td32_writer import write_td32  # noqa: E402


def query_offsets(module):
    """Every line row's start and a point inside it, with the unit of its sequence."""
    for s in module.sequences:
        rows = [row for run in s.runs for row in run.rows]
        for i, (offset, _) in enumerate(rows):
            end = rows[i + 1][0] if i + 1 < len(rows) else s.end
            yield offset, s.unit
            if end - offset >= 2:
                yield offset + (end - offset) // 2, s.unit


def addr2line_lookups(path, module):
    """addr2line's answer for each query: the line of the innermost inlined code and the
    procedure that holds it all (the last of the inline chain)."""
    queries = list(query_offsets(module))
    base = module.image_base + CODE_START
    text = "".join(f"{base + o:#x}\n" for o, _ in queries)
    out = subprocess.run([mingw_binutil("addr2line"), "-a", "-f", "-i", "-e", path], input=text, check=True,
                         capture_output=True, text=True).stdout
    answers = []
    for line in out.splitlines():
        if re.fullmatch(r"0x[0-9a-f]+", line):
            answers.append([])
        else:
            answers[-1].append(line)
    for (offset, unit), answer in zip(queries, answers):
        innermost, outermost = answer[1], answer[-2]
        file, _, line = innermost.split(" ")[0].rpartition(":")
        if outermost != "??" and line.isdigit() and line != "0":
            yield f"{base + offset:#x}\t{outermost}\t{os.path.basename(file)}\t{line}\t{unit}\n"


def main(path, folder, name):
    module = read_module(path)
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name)
    if os.path.abspath(path) != os.path.abspath(target + ".dll"):
        shutil.copyfile(path, target + ".dll")
    jdbg, td32 = write_jdbg(module), write_td32(module)
    for extension, content in ((".map", write_map(module)), (".jdbg", jdbg), (".tds", td32)):
        with open(target + extension, "wb") as out:
            out.write(content)
    write_jdbg_section(path, target + "Jdbg.dll", module, jdbg)
    write_td32_directory(path, target + "Td32.dll", module, td32)
    with open(target + ".lookups", "w") as out:
        out.writelines(addr2line_lookups(path, module))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    module_path = sys.argv[1]
    main(module_path, sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else os.path.splitext(os.path.basename(module_path))[0])
