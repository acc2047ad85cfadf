"""Copies of a module with debug data inside the image: a "JCLDEBUG" section, or a
section holding a debug directory entry and its TD32 data, pointed to by the optional
header's debug directory. objcopy adds the section above the current SizeOfImage."""
import struct
import subprocess
import tempfile

from debug_facts import mingw_binutil

DEBUG_ENTRY_SIZE = 28


def add_section(source, target, name, content, address):
    with tempfile.NamedTemporaryFile() as data:
        data.write(content)
        data.flush()
        subprocess.run([mingw_binutil("objcopy"), "--add-section", f"{name}={data.name}",
                        "--set-section-flags", f"{name}=alloc,load,readonly,data",
                        "--change-section-address", f"{name}={address:#x}", source, target], check=True)


def next_section_address(module):
    rva = -(-module.size_of_image // module.section_alignment) * module.section_alignment
    return module.image_base + rva, rva


def write_jdbg_section(source, target, module, jdbg):
    address, _ = next_section_address(module)
    add_section(source, target, "JCLDEBUG", jdbg, address)


def write_td32_directory(source, target, module, td32):
    address, rva = next_section_address(module)
    entry = struct.pack("<IIHHIIII", 0, 0, 0, 0, 0, len(td32), rva + DEBUG_ENTRY_SIZE, 0)
    add_section(source, target, ".tdsdbg", entry + td32, address)
    with open(target, "r+b") as image:
        header = bytearray(image.read(4096))
        debug_directory = struct.unpack_from("<I", header, 60)[0] + 24 + 96 + 6 * 8
        struct.pack_into("<II", header, debug_directory, rva, DEBUG_ENTRY_SIZE)
        image.seek(0)
        image.write(header)
