#!/usr/bin/env python3
"""Writes the sources of the readers' benchmark library: <units> files of <procedures>
small procedures each, every procedure a few lines long.
Usage: make_bench_sources.py <out folder> <units> <procedures per unit>"""
import os
import sys

folder, units, procedures = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
for u in range(units):
    lines = [f"namespace unit{u} {{"]
    for p in range(procedures):
        lines += [f"int Step{p}(int x) {{",
                  f"  int y = x * {p + 3};",
                  "  if (y > 1000)",
                  f"    y -= {u + 7};",
                  "  return y + 1;",
                  "}"]
    lines += ["}", f'extern "C" __declspec(dllexport) int Unit{u}(int x) {{',
              "  int total = 0;"]
    lines += [f"  total += unit{u}::Step{p}(x);" for p in range(procedures)]
    lines += ["  return total;", "}"]
    path = os.path.join(folder, f"BenchUnit{u:02d}.cpp")
    content = "\n".join(lines) + "\n"
    if not os.path.exists(path) or open(path).read() != content:
        with open(path, "w") as out:
            out.write(content)
