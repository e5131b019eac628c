#!/usr/bin/python3
"""A macOS program, read as data with macholib, as nothing here can run
it; one check a run:

  macho.py header BINARY arm64|x86_64   a 64-bit PIE executable for the processor
  macho.py minimum BINARY VERSION       for macOS VERSION and later
  macho.py libraries BINARY             linked to libSystem alone (and libc++, if not linked in)
  macho.py stack-protector OBJECT       main's code, in its object file, calls ___stack_chk_fail
  macho.py signature BINARY             an ad-hoc signature whose page hashes are the file's
"""
import hashlib
import struct
import sys

from macholib import mach_o
from macholib.MachO import MachO

from check_command import CheckFailed, run

# The processors by the header's numbers: 64-bit Arm and x86.
CPU_TYPES = {"arm64": 0x0100000C, "x86_64": 0x01000007}
LIBRARY_COMMANDS = {mach_o.LC_LOAD_DYLIB, mach_o.LC_LOAD_WEAK_DYLIB, mach_o.LC_REEXPORT_DYLIB,
                    mach_o.LC_LAZY_LOAD_DYLIB, mach_o.LC_LOAD_UPWARD_DYLIB}
N_TYPE, N_SECT, N_STAB = 0x0E, 0x0E, 0xE0
SUPERBLOB, CODE_DIRECTORY = 0xFADE0CC0, 0xFADE0C02
CS_ADHOC, CS_HASHTYPE_SHA256 = 0x2, 2


def header_of(path):
    try:
        return MachO(path).headers[0]
    except Exception as error:  # macholib raises what its parser meets
        raise CheckFailed(f"cannot read {path}: {error}") from error


def commands(header, kind):
    return [(command, data) for load, command, data in header.commands if load.cmd == kind]


def header(path, architecture):
    read = header_of(path).header
    if (read.magic != mach_o.MH_MAGIC_64 or read.cputype != CPU_TYPES.get(architecture) or
            read.filetype != mach_o.MH_EXECUTE or not read.flags & mach_o.MH_PIE):
        raise CheckFailed(f"{path} is no {architecture} PIE executable")


def version_text(packed):
    major, minor, patch = packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF
    return f"{major}.{minor}" + (f".{patch}" if patch else "")


def minimum(path, version):
    builds = commands(header_of(path), mach_o.LC_BUILD_VERSION)
    found = version_text(builds[0][0].minos) if builds else "unknown"
    if found != version:
        raise CheckFailed(f"{path} is for macOS {found}, not {version} and later")


def libraries(path):
    read = header_of(path)
    names = [data.rstrip(b"\0").decode() for load, command, data in read.commands
             if load.cmd in LIBRARY_COMMANDS]
    others = [name for name in names if name != "/usr/lib/libc++.1.dylib"]
    if others != ["/usr/lib/libSystem.B.dylib"]:
        raise CheckFailed(f"{path} links to {' '.join(others)}")


def stack_protector(path):
    """A relocation against ___stack_chk_fail within _main, in main's
    object file: the call, wherever the linker sends it."""
    read = header_of(path)
    with open(path, "rb") as stream:
        data = stream.read()
    order = "<" if read.endian == "<" else ">"
    sections = [section for command, segment_sections in commands(read, mach_o.LC_SEGMENT_64)
                for section in segment_sections]
    symtab = commands(read, mach_o.LC_SYMTAB)[0][0]
    symbols = []
    for index in range(symtab.nsyms):
        strx, kind, section, _, value = struct.unpack_from(order + "IBBHQ", data,
                                                           symtab.symoff + 16 * index)
        end = data.index(b"\0", symtab.stroff + strx)
        symbols.append((data[symtab.stroff + strx:end].decode(), kind, section, value))
    mains = [symbol for symbol in symbols if symbol[0] == "_main" and symbol[1] & N_TYPE == N_SECT]
    if not mains:
        raise CheckFailed(f"{path} defines no _main")
    _, _, number, start = mains[0]
    section = sections[number - 1]
    later = [value for name, kind, other, value in symbols
             if not kind & N_STAB and kind & N_TYPE == N_SECT and other == number and value > start]
    end = min(later, default=section.addr + section.size)
    for index in range(section.nreloc):
        address, info = struct.unpack_from(order + "iI", data, section.reloff + 8 * index)
        external = (info >> 27) & 1
        if address < 0 or not external:
            continue
        if (symbols[info & 0xFFFFFF][0] == "___stack_chk_fail" and
                start <= section.addr + address < end):
            return
    raise CheckFailed(f"{path} has no stack protector in _main")


def big_endian(data, offset, size=4):
    if offset + size > len(data):
        raise CheckFailed(f"the file ends before offset {offset}")
    return int.from_bytes(data[offset:offset + size], "big")


def signature(path):
    signed = commands(header_of(path), mach_o.LC_CODE_SIGNATURE)
    if not signed:
        raise CheckFailed(f"{path} is not signed")
    offset = signed[0][0].dataoff
    with open(path, "rb") as stream:
        data = stream.read()
    if big_endian(data, offset) != SUPERBLOB:
        raise CheckFailed(f"{path} has no signature superblob")
    directory = None
    for slot in range(big_endian(data, offset + 8)):
        if big_endian(data, offset + 12 + 8 * slot) == 0:
            directory = offset + big_endian(data, offset + 16 + 8 * slot)
    if directory is None or big_endian(data, directory) != CODE_DIRECTORY:
        raise CheckFailed(f"{path}'s signature has no code directory")
    flags = big_endian(data, directory + 12)
    hashes = directory + big_endian(data, directory + 16)
    slots = big_endian(data, directory + 28)
    limit = big_endian(data, directory + 32)
    hash_size = big_endian(data, directory + 36, 1)
    hash_type = big_endian(data, directory + 37, 1)
    page_size = 1 << big_endian(data, directory + 39, 1)
    if not flags & CS_ADHOC:
        raise CheckFailed(f"{path}'s signature is not ad hoc")
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        raise CheckFailed(f"{path}'s signature does not hash with SHA-256")
    if limit != offset:
        raise CheckFailed(f"{path}'s signature covers {limit} bytes, not the {offset} before it")
    if slots != (limit + page_size - 1) // page_size:
        raise CheckFailed(f"{path}'s signature hashes {slots} pages of {limit} bytes")
    for page in range(slots):
        stored = data[hashes + 32 * page:hashes + 32 * page + 32]
        actual = hashlib.sha256(data[page * page_size:min(limit, (page + 1) * page_size)]).digest()
        if stored != actual:
            raise CheckFailed(f"page {page} of {path} does not match its signature")


CHECKS = {"header": (header, 2), "minimum": (minimum, 2), "libraries": (libraries, 1),
          "stack-protector": (stack_protector, 1), "signature": (signature, 1)}


if __name__ == "__main__":
    run(__doc__, CHECKS, sys.argv[1:])
