#!/usr/bin/python3
"""A package of the release, read as data, then unpacked into ROOT, where
release_checks.sh runs its programs, one check a run:

  packages.py binary-tarball TARBALL ROOT
                                   exactly its six files, the manual pages
                                   uncompressed, the programs ELF files
                                   without a symbol table
  packages.py debian-package DEB VERSION ARCHITECTURE ROOT
                                   exactly its six files, for ARCHITECTURE,
                                   depending on libc6, its changelog's last
                                   entry of VERSION by the package's maintainer
  packages.py windows-zip ZIP ROOT exactly its six files in a folder of the
                                   zip's name, the manual pages as text
  packages.py field DEB NAME       prints the control file's field NAME
"""
import gzip
import io
import os
import re
import struct
import sys
import tarfile
import zipfile

from elftools.common.exceptions import ELFError
from elftools.elf.elffile import ELFFile

from check_command import CheckFailed, run

PROGRAMS = ("entropy", "entropy-scan")
TARBALL_FILES = ["bin/entropy", "bin/entropy-scan", "share/doc/entropy/LICENSE",
                 "share/doc/entropy/changelog", "share/man/man1/entropy-scan.1",
                 "share/man/man1/entropy.1"]
DEBIAN_FILES = ["usr/bin/entropy", "usr/bin/entropy-scan", "usr/share/doc/entropy/changelog.gz",
                "usr/share/doc/entropy/copyright", "usr/share/man/man1/entropy-scan.1.gz",
                "usr/share/man/man1/entropy.1.gz"]
ZIP_FILES = ["LICENSE.txt", "changelog.txt", "entropy-scan.exe", "entropy-scan.txt",
             "entropy.exe", "entropy.txt"]
# A line of each manual page as text: the report's second line, the other's name.
MANUAL_TEXT = {"entropy.txt": re.compile(r"Un codage optimal améliorerait le stockage"),
               "entropy-scan.txt": re.compile(r"^ *entropy-scan - ", re.MULTILINE)}
AR_MAGIC = b"!<arch>\n"
AR_HEADER = struct.Struct("16s12s6s6s8s10s2s")


def relative(name):
    return os.path.normpath(name).removeprefix("./")


def expect_files(archive, files, expected):
    files = sorted(files)
    if files != sorted(expected):
        raise CheckFailed(f"{archive} holds {' '.join(files)}")


def open_tar(path, data=None):
    try:
        return tarfile.open(path, fileobj=None if data is None else io.BytesIO(data))
    except (OSError, tarfile.TarError) as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error


def tar_files(archive):
    return [relative(member.name) for member in archive.getmembers() if not member.isdir()]


def tar_member(archive, name):
    for member in archive.getmembers():
        if relative(member.name) == name:
            return archive.extractfile(member).read()
    raise CheckFailed(f"no {name} in {archive.name}")


def expect_stripped(archive, name, contents):
    try:
        elf = ELFFile(io.BytesIO(contents))
        symbol_table = elf.get_section_by_name(".symtab")
    except ELFError as error:
        raise CheckFailed(f"{archive}: {name} is not an ELF file: {error}") from error
    if symbol_table is not None:
        raise CheckFailed(f"{archive} holds an unstripped {os.path.basename(name)}")


def unpack(archive, root):
    os.makedirs(root, exist_ok=True)
    archive.extractall(root)


def binary_tarball(path, root):
    folder = os.path.basename(path).removesuffix(".tar.gz")
    with open_tar(path) as archive:
        files = tar_files(archive)
        prefix = folder + "/"
        inside = [name.removeprefix(prefix) for name in files]
        if any(not name.startswith(prefix) for name in files):
            raise CheckFailed(f"{path} holds files outside {folder}: {' '.join(files)}")
        expect_files(path, inside, TARBALL_FILES)
        for program in PROGRAMS:
            name = f"{prefix}bin/{program}"
            expect_stripped(path, name, tar_member(archive, name))
        unpack(archive, root)


def ar_members(path):
    """The members of the ar archive at path, name to contents."""
    try:
        with open(path, "rb") as stream:
            data = stream.read()
    except OSError as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error
    if not data.startswith(AR_MAGIC):
        raise CheckFailed(f"{path} is not an ar archive")
    members, offset = {}, len(AR_MAGIC)
    while offset < len(data):
        if offset + AR_HEADER.size > len(data):
            raise CheckFailed(f"{path} ends inside a member's header")
        name, _, _, _, _, size, magic = AR_HEADER.unpack_from(data, offset)
        if magic != b"`\n":
            raise CheckFailed(f"{path} has a broken member header at {offset}")
        offset += AR_HEADER.size
        size = int(size)
        members[name.decode("ascii").rstrip().removesuffix("/")] = data[offset:offset + size]
        # Members start at even offsets.
        offset += size + size % 2
    return members


def debian_part(path, members, part):
    """The tar archive PART.tar or PART.tar.COMPRESSION of the package."""
    names = [name for name in members if re.fullmatch(rf"{part}\.tar(\.(gz|xz|bz2))?", name)]
    if len(names) != 1:
        raise CheckFailed(f"{path} has no single {part}.tar.*: {' '.join(members)}")
    return open_tar(f"{path}:{names[0]}", members[names[0]])


def control_fields(path, members):
    with debian_part(path, members, "control") as control:
        text = tar_member(control, "control").decode("utf-8")
    # Continuation lines belong to the field above them.
    return dict(re.findall(r"^([\w-]+): ?(.*(?:\n[ \t].*)*)", text, re.MULTILINE))


def debian_members(path):
    members = ar_members(path)
    if list(members)[:1] != ["debian-binary"] or members["debian-binary"] != b"2.0\n":
        raise CheckFailed(f"{path} does not start with debian-binary 2.0")
    return members


def debian_package(path, version, architecture, root):
    members = debian_members(path)
    fields = control_fields(path, members)
    if fields.get("Architecture") != architecture:
        raise CheckFailed(f"{path} is not for {architecture}")
    if not re.match(r"libc6 \(>= ", fields.get("Depends", "")):
        raise CheckFailed(f"{path} does not depend on libc6")
    with debian_part(path, members, "data") as data:
        expect_files(path, tar_files(data), DEBIAN_FILES)
        changelog = gzip.decompress(tar_member(data, "usr/share/doc/entropy/changelog.gz"))
        unpack(data, root)
    changelog = changelog.decode("utf-8")
    heading = re.match(r"\S+ \(([^)]+)\)", changelog)
    if not heading or heading.group(1) != version:
        raise CheckFailed(f"the changelog's last entry is not version {version}")
    signature = re.search(r"^ -- (.+?)  ", changelog, re.MULTILINE)
    if not signature or signature.group(1) != fields.get("Maintainer"):
        raise CheckFailed("the changelog is not signed by the package's maintainer")


def field(path, name):
    fields = control_fields(path, debian_members(path))
    if name not in fields:
        raise CheckFailed(f"{path} has no field {name}")
    print(fields[name])


def windows_zip(path, root):
    folder = os.path.basename(path).removesuffix(".zip")
    try:
        archive = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as error:
        raise CheckFailed(f"cannot read {path}: {error}") from error
    with archive:
        files = [name for name in archive.namelist() if not name.endswith("/")]
        prefix = folder + "/"
        if any(not name.startswith(prefix) for name in files):
            raise CheckFailed(f"{path} holds files outside {folder}: {' '.join(files)}")
        expect_files(path, [name.removeprefix(prefix) for name in files], ZIP_FILES)
        for name, line in MANUAL_TEXT.items():
            if not line.search(archive.read(prefix + name).decode("utf-8", "replace")):
                raise CheckFailed(f"{path}: {name} is not the manual page as text")
        os.makedirs(root, exist_ok=True)
        archive.extractall(root)


if __name__ == "__main__":
    # The field is the output: no line saying the check passed after it.
    if sys.argv[1:2] == ["field"] and len(sys.argv) == 4:
        try:
            field(*sys.argv[2:])
        except CheckFailed as failure:
            sys.exit(f"release check failed: {failure}")
        sys.exit(0)
    run(__doc__, {"binary-tarball": (binary_tarball, 2), "debian-package": (debian_package, 4),
                  "windows-zip": (windows_zip, 2)}, sys.argv[1:])
