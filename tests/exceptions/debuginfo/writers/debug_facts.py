"""What a Windows module's own debug data says, read through binutils: its procedures
(nm), its line rows grouped in address sequences per compile unit (objdump's decoded
line table) and the PE layout (objdump -p / -h). Code offsets count from the image base
+ 0x1000, as the readers count them."""
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from system_tools import mingw_binutil  # noqa: E402

CODE_START = 0x1000


def run(tool, *args):
    return subprocess.run([mingw_binutil(tool), *args], check=True, capture_output=True, text=True).stdout


@dataclass
class Procedure:
    name: str
    start: int  # code offset
    end: int


@dataclass
class Run:
    """Consecutive rows of one source file inside a sequence."""
    source: str
    rows: list = field(default_factory=list)  # (code offset, line)


@dataclass
class Sequence:
    unit: str
    runs: list = field(default_factory=list)
    end: int = 0

    @property
    def start(self):
        return self.runs[0].rows[0][0]


@dataclass
class Module:
    image_base: int
    size_of_image: int
    section_alignment: int
    code_size: int
    procedures: list
    sequences: list


def read_module(path):
    header = run("objdump", "-p", path)
    values = dict(re.findall(r"^(\w+)\s+([0-9a-fA-F]+)$", header, re.M))
    image_base = int(values["ImageBase"], 16)
    text = re.search(r"^\s*\d+\s+\.text\s+([0-9a-f]+)\s+([0-9a-f]+)", run("objdump", "-h", path), re.M)
    code_size, text_address = int(text.group(1), 16), int(text.group(2), 16)
    if text_address != image_base + CODE_START:
        raise SystemExit(f"{path}: .text does not start at the image base + 0x1000")
    code_base = image_base + CODE_START
    return Module(image_base, int(values["SizeOfImage"], 16), int(values["SectionAlignment"], 16), code_size,
                  read_procedures(path, code_base, code_size), read_sequences(path, code_base, code_size))


def read_procedures(path, code_base, code_size):
    starts = {}
    for line in run("nm", "-n", "--defined-only", path).splitlines():
        parts = line.split()
        if len(parts) != 3 or parts[1] not in "Tt":
            continue
        offset = int(parts[0], 16) - code_base
        name = parts[2][1:] if parts[2].startswith("_") else parts[2]
        if 0 <= offset < code_size and not name.startswith(".") and offset not in starts:
            starts[offset] = name
    offsets = sorted(starts)
    ends = offsets[1:] + [code_size]
    return [Procedure(starts[o], o, e) for o, e in zip(offsets, ends)]


def read_sequences(path, code_base, code_size):
    """Each sequence of the decoded line table that lies in the code (the linker leaves
    discarded duplicates at address 0), its rows deduplicated by address (the last row at
    an address is the one that covers code)."""
    lines = run("objdump", "-w", "--dwarf=decodedline", path).splitlines()
    sequences, unit, current = [], None, None
    for i, line in enumerate(lines):
        following = lines[i + 1] if i + 1 < len(lines) else ""
        if line.endswith(":") and following.startswith("File name"):
            name = line[:-1].removeprefix("CU: ")
            unit = os.path.splitext(os.path.basename(name))[0]
            continue
        parts = line.split()
        if len(parts) < 3 or not re.fullmatch(r"0x[0-9a-f]+|0", parts[2]) or unit is None:
            continue
        offset = int(parts[2], 16) - code_base
        if current is None:
            current = Sequence(unit)
        if parts[1] == "-":
            current.end = offset
            if current.runs and 0 <= current.start and current.end <= code_size:
                sequences.append(current)
            current = None
            continue
        add_row(current, parts[0], offset, int(parts[1]))
    return sorted(sequences, key=lambda s: s.start)


def add_row(sequence, source, offset, line):
    last_run = sequence.runs[-1] if sequence.runs else None
    if last_run and last_run.rows[-1][0] == offset:
        last_run.rows.pop()
        if not last_run.rows:
            sequence.runs.pop()
            last_run = sequence.runs[-1] if sequence.runs else None
    if last_run is None or last_run.source != source:
        last_run = Run(source)
        sequence.runs.append(last_run)
    last_run.rows.append((offset, line))


def run_ends(sequence):
    """Each run of the sequence with the offset where the next run (or the sequence) ends."""
    runs = sequence.runs
    return [(r, runs[i + 1].rows[0][0] if i + 1 < len(runs) else sequence.end) for i, r in enumerate(runs)]
