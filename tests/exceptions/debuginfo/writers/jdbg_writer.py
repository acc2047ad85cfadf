"""JDBG data from a module's debug facts: units, source files, procedures and lines as
delta-coded packed integers, names packed in 6 bits where they can be, check sum set."""
import struct

TABLE_END = 0x7FFFFFFF
PACKABLE = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"


def packed_integer(value):
    value &= 0xFFFFFFFF
    out = bytearray()
    while True:
        byte, value = value & 0x7F, value >> 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def packed_name(name):
    bits, count = 0, 0
    for c in name:
        bits |= (PACKABLE.index(c) + 1) << count
        count += 6
    count += 6  # the terminating code 0
    return bits.to_bytes((count + 7) // 8, "little")


def encoded_name(name):
    if name and len(name) <= 254 and all(c in PACKABLE for c in name):
        data = packed_name(name)
        if data[0] not in (1, 2):  # those first bytes announce the other two forms
            return data
    return b"\x01" + bytes(b if b == 0xAA else b ^ 0xAA for b in name.encode()) + b"\x00"


class NameArea:
    def __init__(self):
        self.data, self.values = bytearray(), {}

    def value(self, name):
        if name not in self.values:
            self.values[name] = len(self.data) + 1
            self.data += encoded_name(name)
        return self.values[name]


def table(rows):
    out, previous = bytearray(), None
    for row in rows:
        previous = previous or [0] * len(row)
        out += b"".join(packed_integer(v - p) for v, p in zip(row, previous))
        previous = list(row)
    return bytes(out + packed_integer(TABLE_END))


def write_jdbg(module):
    names = NameArea()
    units = table([(s.start, names.value(s.unit)) for s in module.sequences])
    sources = table([(r.rows[0][0], names.value(r.source)) for s in module.sequences for r in s.runs])
    procedures = table([(p.start, names.value(p.name), 0) for p in module.procedures])
    lines = table([row for s in module.sequences for r in s.runs for row in r.rows])
    body, offsets = bytearray(), []
    for part in (units, sources, procedures, lines, bytes(names.data)):
        offsets.append(36 + len(body))
        body += part
    data = bytearray(b"JDBG\x01" + struct.pack("<5I", *offsets) + bytes(4) + bytes(4) + b"\x01" + bytes(2) + body)
    data += bytes(-len(data) % 4)
    # The sum straddles two words and so enters the words' sum rotated; the check
    # ror8(sum - stored) == stored then holds for the sum of the other words.
    struct.pack_into("<I", data, 29, sum(struct.unpack(f"<{len(data) // 4}I", data)) & 0xFFFFFFFF)
    return bytes(data)
