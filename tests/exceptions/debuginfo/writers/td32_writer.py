"""TD32 data from a module's debug facts: global names, a module and a source-module
subsection per compile unit, one symbols subsection of procedures, one directory, and
the "FB09" trailer."""
import struct

from debug_facts import run_ends

MODULE, SYMBOLS, SOURCE_MODULE, GLOBAL_NAMES = 0x0120, 0x0125, 0x0127, 0x0130
GLOBAL_PROC = 0x0205


class Names:
    def __init__(self):
        self.names, self.index = [], {}

    def of(self, name):
        if name not in self.index:
            self.names.append(name)
            self.index[name] = len(self.names)
        return self.index[name]

    def subsection(self):
        return struct.pack("<I", len(self.names)) + b"".join(
            bytes([len(n)]) + n.encode() + b"\0" for n in (n[:255] for n in self.names))


def units_of(module):
    units = {}
    for s in module.sequences:
        units.setdefault(s.unit, []).append(s)
    return units


def module_subsection(name_index, sequences):
    head = struct.pack("<HHII", 0, len(sequences), 0, name_index) + bytes(16)
    return head + b"".join(struct.pack("<HHII", 1, 0, s.start, s.end - s.start) for s in sequences)


def source_module_subsection(names, sequences):
    files = {}
    for s in sequences:
        for run, end in run_ends(s):
            files.setdefault(run.source, []).append((run, end))
    entries, tables = [], []
    header_size = 4 + 4 * len(files)
    offset = header_size
    for source, runs in files.items():
        entry_size = 6 + 4 * len(runs) + 8 * len(runs)
        table_offset = offset + entry_size
        table_offsets, table_bytes = [], b""
        for run, _ in runs:
            table_offsets.append(table_offset + len(table_bytes))
            rows = run.rows
            table_bytes += struct.pack("<HH", 1, len(rows)) + struct.pack(f"<{len(rows)}I", *(o for o, _ in rows))
            table_bytes += struct.pack(f"<{len(rows)}H", *(min(line, 0xFFFF) for _, line in rows))
            table_bytes += bytes(-len(table_bytes) % 4)
        entry = struct.pack("<HI", len(runs), names.of(source)) + struct.pack(f"<{len(runs)}I", *table_offsets)
        entry += b"".join(struct.pack("<II", run.rows[0][0], end) for run, end in runs)
        entries.append((offset, entry + table_bytes))
        offset += len(entry) + len(table_bytes)
    head = struct.pack("<HH", len(files), 1) + b"".join(struct.pack("<I", o) for o, _ in entries)
    return head + b"".join(e for _, e in entries)


def symbols_subsection(names, procedures):
    out = bytearray(4)
    for p in procedures:
        record = bytearray(44)
        struct.pack_into("<HH", record, 0, len(record) - 2, GLOBAL_PROC)
        struct.pack_into("<I", record, 16, p.end - p.start)
        struct.pack_into("<I", record, 28, p.start)
        struct.pack_into("<I", record, 40, names.of(p.name))
        out += record
    return bytes(out)


def write_td32(module):
    names = Names()
    subsections = []
    for index, (unit, sequences) in enumerate(units_of(module).items(), start=1):
        subsections.append((MODULE, index, module_subsection(names.of(unit), sequences)))
        subsections.append((SOURCE_MODULE, index, source_module_subsection(names, sequences)))
    subsections.append((SYMBOLS, 0, symbols_subsection(names, module.procedures)))
    subsections.append((GLOBAL_NAMES, 0xFFFF, names.subsection()))
    data = bytearray(b"FB09" + bytes(4))
    entries = []
    for kind, index, content in subsections:
        data += bytes(-len(data) % 4)
        entries.append(struct.pack("<HHII", kind, index, len(data), len(content)))
        data += content
    data += bytes(-len(data) % 4)
    struct.pack_into("<I", data, 4, len(data))
    data += struct.pack("<HHIII", 16, 12, len(entries), 0, 0) + b"".join(entries)
    data += b"FB09" + struct.pack("<I", len(data) + 8)
    return bytes(data)
