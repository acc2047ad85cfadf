"""A detailed map file (CRLF lines; class table, segments, publics by name and by value,
line numbers per unit and source file) from a module's debug facts."""


def address(offset):
    return f"0001:{offset:08X}"


def write_map(module):
    out = ["", " Start         Length     Name                   Class",
           f" {address(0)} {module.code_size:08X}H .text                   CODE", "", "",
           "Detailed map of segments", ""]
    for s in module.sequences:
        out.append(f" {address(s.start)} {s.end - s.start:08X} C=CODE     S=.text    G=(none)   M={s.unit:<10} ACBP=A9")
    out += ["", "", "  Address         Publics by Name", ""]
    out += [f" {address(p.start)}       {p.name}" for p in sorted(module.procedures, key=lambda p: p.name)]
    out += ["", "", "  Address         Publics by Value", ""]
    out += [f" {address(p.start)}       {p.name}" for p in module.procedures]
    out += ["", ""]
    last = -1
    for s in module.sequences:
        for run in s.runs:
            out += [f"Line numbers for {s.unit}({run.source}) segment .text", ""]
            cells = []
            for offset, line in run.rows:
                if offset <= last:
                    raise SystemExit("line rows must rise strictly")
                last = offset
                cells.append(f"{line:6d} {address(offset)}")
            out += [" ".join(cells[i:i + 4]) for i in range(0, len(cells), 4)]
            out.append("")
    out += ["Bound resource files", ""]
    return "\r\n".join(out).encode("ascii")
