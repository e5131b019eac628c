#!/usr/bin/python3
"""A Windows program, read from its PE file with pefile, one check a run:

  pe.py hardening EXE              ASLR with 64-bit addresses, DEP, relocations kept
  pe.py stack-protector OBJECT     main's code, in its COFF object, calls __stack_chk_fail
  pe.py static EXE                 no DLL but those every Windows has
  pe.py time-stamp EXE             no time of its link
  pe.py manifest EXE MANIFEST      MANIFEST byte for byte, asInvoker and UTF-8
  pe.py count OBJDUMP EXE          the count reads through msvcrt's inline getc
                                   under the stream's lock taken once
"""
import re
import struct
import subprocess
import sys

import pefile

from check_command import CheckFailed, run

DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT = 0x0040, 0x0020, 0x0100
RELOCS_STRIPPED = 0x0001
# ntdll: the native calls that entropy-scan walks folders with.
SYSTEM_DLLS = {"KERNEL32.DLL", "MSVCRT.DLL", "ADVAPI32.DLL", "NTDLL.DLL"}
RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID = 24, 1


def pe_file(path):
    try:
        return pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error


def hardening(path):
    exe = pe_file(path)
    dll_characteristics = exe.OPTIONAL_HEADER.DllCharacteristics
    for flag, name in ((DYNAMIC_BASE, "DYNAMIC_BASE (ASLR)"), (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"),
                       (NX_COMPAT, "NX_COMPAT (DEP)")):
        if not dll_characteristics & flag:
            raise CheckFailed(f"{path} is not marked {name}")
    # ASLR moves only an image that keeps its relocations.
    if exe.FILE_HEADER.Characteristics & RELOCS_STRIPPED:
        raise CheckFailed(f"{path} has its relocations stripped")
    relocations = exe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if relocations.Size == 0:
        raise CheckFailed(f"{path} has an empty base relocation directory")


def coff_symbol_name(data, entry, strings):
    if entry[:4] == b"\0\0\0\0":
        offset = strings + struct.unpack_from("<I", entry, 4)[0]
        return data[offset:data.index(b"\0", offset)].decode()
    return entry[:8].rstrip(b"\0").decode()


def stack_protector(path):
    """A relocation against __stack_chk_fail in the section of main, in
    main's COFF object: the C runtime holds its own calls, so the program's
    import alone would show nothing."""
    try:
        with open(path, "rb") as stream:
            data = stream.read()
        _, sections, _, symbols_at, symbol_count, optional, _ = struct.unpack_from("<HHIIIHH", data)
    except (OSError, struct.error) as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error
    strings = symbols_at + 18 * symbol_count
    symbols = {}
    index = 0
    while index < symbol_count:
        entry = data[symbols_at + 18 * index:symbols_at + 18 * index + 18]
        value, section, _, _, auxiliary = struct.unpack_from("<IhHBB", entry, 8)
        symbols[index] = (coff_symbol_name(data, entry, strings), section, value)
        index += 1 + auxiliary
    mains = [section for name, section, _ in symbols.values() if name == "main" and section > 0]
    if not mains:
        raise CheckFailed(f"{path} defines no main")
    header = 20 + optional + 40 * (mains[0] - 1)
    relocations_at, = struct.unpack_from("<I", data, header + 24)
    relocation_count, = struct.unpack_from("<H", data, header + 32)
    for relocation in range(relocation_count):
        _, symbol, _ = struct.unpack_from("<IIH", data, relocations_at + 10 * relocation)
        if symbols.get(symbol, ("",))[0] == "__stack_chk_fail":
            return
    raise CheckFailed(f"{path} has no stack protector in main")


def imports(exe):
    return {entry.dll.decode().upper(): [function.name.decode() for function in entry.imports
                                         if function.name]
            for entry in getattr(exe, "DIRECTORY_ENTRY_IMPORT", [])}


def static(path):
    dlls = set(imports(pe_file(path)))
    if not dlls:
        raise CheckFailed(f"{path} imports no DLL")
    if dlls - SYSTEM_DLLS:
        raise CheckFailed(f"{path} imports {' '.join(sorted(dlls - SYSTEM_DLLS))}")


def time_stamp(path):
    stamp = pe_file(path).FILE_HEADER.TimeDateStamp
    if stamp != 0:
        raise CheckFailed(f"{path} carries the time of its link: {stamp}")


def manifest(path, expected_path):
    exe = pe_file(path)
    embedded = None
    resources = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            if name.id == CREATEPROCESS_MANIFEST_RESOURCE_ID:
                data = name.directory.entries[0].data.struct
                embedded = exe.get_data(data.OffsetToData, data.Size)
    if embedded is None:
        raise CheckFailed(f"{path} carries no application manifest")
    with open(expected_path, "rb") as stream:
        if embedded != stream.read():
            raise CheckFailed(f"{path} carries another manifest than {expected_path}")
    text = embedded.decode("utf-8")
    if '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' not in text:
        raise CheckFailed(f"{path} asks for another execution level than asInvoker")
    if ('<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8'
            '</activeCodePage>') not in text:
        raise CheckFailed(f"{path} does not ask for UTF-8 as its code page")


def count(objdump, path):
    """msvcrt's inline getc, whose _filbuf refills the stream's buffer,
    under the stream's lock taken once: fgetc would take the lock for each
    byte and count 8 times slower. The imports are data; the count's calls,
    instructions, are read from its disassembly."""
    from_msvcrt = imports(pe_file(path)).get("MSVCRT.DLL", [])
    if "_filbuf" not in from_msvcrt:
        raise CheckFailed(f"{path} does not read through msvcrt's inline getc")
    if {"fgetc", "getc"} & set(from_msvcrt):
        raise CheckFailed(f"{path} takes a stream's lock for each byte read")
    disassembly = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                                 capture_output=True, text=True).stdout
    code = re.search(r"^[0-9a-f]+ <[^>]*count_occurrences[^>]*>:\n(.*?)\n\n", disassembly,
                     re.M | re.S)
    if not code:
        raise CheckFailed(f"{path} has no count_occurrences")
    # MinGW's _lock_file stands in for older msvcrt's, called through a
    # pointer of its own.
    if not re.search(r"(call|jmp) .*<(__imp_)?_lock_file>", code.group(1)):
        raise CheckFailed(f"{path} counts without the stream's lock")
    if not re.search(r"(call|jmp) .*<(__imp_)?_unlock_file>", code.group(1)):
        raise CheckFailed(f"{path} keeps the stream's lock after the count")
    if "<__imp__filbuf>" not in code.group(1):
        raise CheckFailed(f"{path} counts through another call than getc")


CHECKS = {"hardening": (hardening, 1), "stack-protector": (stack_protector, 1),
          "static": (static, 1), "time-stamp": (time_stamp, 1), "manifest": (manifest, 2),
          "count": (count, 2)}


if __name__ == "__main__":
    run(__doc__, CHECKS, sys.argv[1:])
