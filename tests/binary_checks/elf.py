#!/usr/bin/python3
"""The hardening and the linking of a Linux program, read from its ELF file
with pyelftools, one check a run:

  elf.py relro BINARY              a RELRO segment
  elf.py pie BINARY                bound now and marked a PIE in its dynamic section
  elf.py stack-protector OBJECT    main's code, in its object file, calls __stack_chk_fail
  elf.py fortified BINARY          fortified printf calls
  elf.py cet BINARY                the shadow-stack property, and main's landing pad
  elf.py stack-clash OBJDUMP BINARY PROBE...
                                   each PROBE, a regular expression, matches a line of
                                   main's disassembly
  elf.py static-binary BINARY static-pie|static-executable
                                   no interpreter, no shared library, of the kind named
  elf.py oldest-kernel BINARY VERSION
                                   its ABI tag note names Linux VERSION as the oldest kernel
"""
import re
import subprocess
import sys

from elftools.common.exceptions import ELFError
from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection
from elftools.elf.sections import NoteSection, SymbolTableSection

from check_command import CheckFailed, run

DF_1_NOW = 0x1
DF_1_PIE = 0x08000000
GNU_PROPERTY_X86_FEATURE_1_SHSTK = 0x2
# endbr64 and endbr32, the landing pads of indirect branches.
LANDING_PADS = {"EM_X86_64": bytes.fromhex("f30f1efa"), "EM_386": bytes.fromhex("f30f1efb")}


def elf(path):
    try:
        stream = open(path, "rb")
        return ELFFile(stream)
    except (OSError, ELFError) as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error


def segment_types(binary):
    return {segment["p_type"] for segment in binary.iter_segments()}


def dynamic_tags(binary):
    return [tag for section in binary.iter_sections() if isinstance(section, DynamicSection)
            for tag in section.iter_tags()]


def symbols(binary):
    return [symbol for section in binary.iter_sections() if isinstance(section, SymbolTableSection)
            for symbol in section.iter_symbols()]


def functions_named(binary, names):
    return [symbol for symbol in symbols(binary)
            if symbol.name in names and symbol["st_info"]["type"] == "STT_FUNC"]


def relro(path):
    if "PT_GNU_RELRO" not in segment_types(elf(path)):
        raise CheckFailed(f"{path} has no RELRO segment")


def pie(path):
    flags = 0
    for tag in dynamic_tags(elf(path)):
        if tag.entry.d_tag == "DT_FLAGS_1":
            flags |= tag.entry.d_val
    if not flags & DF_1_NOW:
        raise CheckFailed(f"{path} is not bound now")
    if not flags & DF_1_PIE:
        raise CheckFailed(f"{path} is not a PIE")


def stack_protector(path):
    """A relocation against the protector's routine within main's code: on
    every processor the compiler's call, direct, through a PLT or through
    the GOT, is a relocation against it (on 32-bit x86, in
    position-independent code, against its local stub)."""
    binary = elf(path)
    mains = functions_named(binary, {"main", "main.cold"})
    if not mains:
        raise CheckFailed(f"{path} defines no main")
    for section in binary.iter_sections():
        if not isinstance(section, RelocationSection):
            continue
        table = binary.get_section(section["sh_link"])
        for relocation in section.iter_relocations():
            name = table.get_symbol(relocation["r_info_sym"]).name
            if name not in ("__stack_chk_fail", "__stack_chk_fail_local"):
                continue
            for main in mains:
                if (main["st_shndx"] == section["sh_info"] and
                        main["st_value"] <= relocation["r_offset"] < main["st_value"] + main["st_size"]):
                    return
    raise CheckFailed(f"{path} has no stack protector in main")


def fortified(path):
    if not any(re.fullmatch(r"__[a-z]*printf_chk", symbol.name) for symbol in symbols(elf(path))):
        raise CheckFailed(f"{path} has no fortified calls")


def cet(path):
    binary = elf(path)
    features = 0
    for section in binary.iter_sections():
        if not isinstance(section, NoteSection):
            continue
        for note in section.iter_notes():
            if note["n_type"] != "NT_GNU_PROPERTY_TYPE_0":
                continue
            for property_ in note["n_desc"]:
                if property_.pr_type == "GNU_PROPERTY_X86_FEATURE_1_AND":
                    features |= property_.pr_data
    if not features & GNU_PROPERTY_X86_FEATURE_1_SHSTK:
        raise CheckFailed(f"{path} has no CET property note")
    # The note stays when only the C library's objects carry it: code
    # compiled with the flag starts main with a landing pad.
    machine = binary["e_machine"]
    if machine not in LANDING_PADS:
        raise CheckFailed(f"no CET on {machine}")
    mains = functions_named(binary, {"main"})
    if not mains:
        raise CheckFailed(f"{path} defines no main")
    address = mains[0]["st_value"]
    for segment in binary.iter_segments():
        if segment["p_type"] == "PT_LOAD" and segment["p_vaddr"] <= address < segment["p_vaddr"] + segment["p_filesz"]:
            start = address - segment["p_vaddr"]
            if segment.data()[start:start + 4] == LANDING_PADS[machine]:
                return
    raise CheckFailed(f"{path}'s main does not start with a landing pad (endbr)")


def stack_clash(objdump, path, *probes):
    """The probes of main's frame, larger than a page: each page touched in
    turn, in the processor's own instructions, which only a disassembler
    reads."""
    disassembly = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                                 capture_output=True, text=True).stdout
    main_code = []
    inside = False
    for line in disassembly.splitlines():
        if re.fullmatch(r"[0-9a-f]+ <main(\.cold)?>:", line):
            inside = True
        elif not line:
            inside = False
        elif inside:
            main_code.append(line)
    for probe in probes:
        if not any(re.search(probe, line) for line in main_code):
            raise CheckFailed(f"{path}'s main does not probe its stack frame ({probe})")


def static_binary(path, kind):
    types = {"static-pie": "ET_DYN", "static-executable": "ET_EXEC"}
    if kind not in types:
        raise CheckFailed(f"no static binary kind named {kind}")
    binary = elf(path)
    if "PT_INTERP" in segment_types(binary):
        raise CheckFailed(f"{path} has a program interpreter")
    if any(tag.entry.d_tag == "DT_NEEDED" for tag in dynamic_tags(binary)):
        raise CheckFailed(f"{path} needs a shared library")
    if binary["e_type"] != types[kind]:
        raise CheckFailed(f"{path} is not a {kind}")


def oldest_kernel(path, version):
    tags = [note["n_desc"] for section in elf(path).iter_sections()
            if isinstance(section, NoteSection) for note in section.iter_notes()
            if note["n_type"] == "NT_GNU_ABI_TAG"]
    named = [f"{tag['abi_major']}.{tag['abi_minor']}.{tag['abi_tiny']}" for tag in tags
             if tag["abi_os"] == "ELF_NOTE_OS_LINUX"]
    if named != [version]:
        raise CheckFailed(f"{path} does not name Linux {version} as its oldest kernel: {named}")


CHECKS = {
    "relro": (relro, 1),
    "pie": (pie, 1),
    "stack-protector": (stack_protector, 1),
    "fortified": (fortified, 1),
    "cet": (cet, 1),
    "static-binary": (static_binary, 2),
    "oldest-kernel": (oldest_kernel, 2),
    "stack-clash": (stack_clash, -2),
}


if __name__ == "__main__":
    run(__doc__, CHECKS, sys.argv[1:])
