#!/usr/bin/python3
"""What the README, the manual pages and the release's documents say,
checked against the built programs and the table of targets:

  docs_check.py usage SOURCE_DIR ENTROPY         the usage line
  docs_check.py messages SOURCE_DIR ENTROPY      the messages of a file that cannot be read
  docs_check.py scan-usage SOURCE_DIR ENTROPY_SCAN
                                                 entropy-scan's usage line, --help's first
  docs_check.py scan-messages SOURCE_DIR ENTROPY_SCAN
                                                 entropy-scan's messages of paths that fail
  docs_check.py scan-options BUILT_PAGE ENTROPY_SCAN
                                                 entropy-scan's options, --help's and the built
                                                 page's, names and descriptions
  docs_check.py scan-fields BUILT_PAGE ENTROPY_SCAN
                                                 entropy-scan's fields, --help's and the built
                                                 page's, names and descriptions
  docs_check.py release-files SOURCE_DIR VERSION the release's files and their architectures
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile


class CheckFailed(Exception):
    pass


def read(source, name):
    return (pathlib.Path(source) / name).read_text(encoding="utf-8")


def run(program, *arguments):
    """The program's standard error, its own name in it as the documents
    write it."""
    result = subprocess.run([program, *arguments], capture_output=True, text=True)
    return result.stderr.replace(program, os.path.basename(program))


def roff_text(line):
    """The text of a font macro's line (.B, .BI, .IB...) or a plain line,
    without escapes."""
    found = re.match(r"\.(B|I|BI|IB|BR|RB|IR|RI)\s+(.*)", line)
    if found:
        # roff's arguments: quoted, or words; .B and .I join theirs with
        # spaces, the macros of alternating fonts with nothing.
        words = [quoted if quoted or not word else word
                 for quoted, word in re.findall(r'"([^"]*)"|(\S+)', found.group(2))]
        line = (" " if len(found.group(1)) == 1 else "").join(words)
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\\\", "\\")


def page_lines(source, name):
    return [roff_text(line) for line in read(source, name).splitlines()]


def backticked(text):
    return re.findall(r"`([^`\n]+)`", text)


def usage(source, program):
    said = run(program).rstrip("\n")
    name = os.path.basename(program)
    if not said.startswith("Usage: "):
        raise CheckFailed(f"{program} with no argument prints {said!r}, no usage line")
    if said not in backticked(read(source, "README.md")):
        raise CheckFailed(f"the README does not give the usage line {said!r}")
    page = [line.replace("prog", name) for line in page_lines(source, "entropy.1.in")]
    if said not in page:
        raise CheckFailed(f"entropy.1 does not give the usage line {said!r}")


def messages(source, program):
    name = os.path.basename(program)
    readme = read(source, "README.md")
    page = "\n".join(page_lines(source, "entropy.1.in"))
    with tempfile.TemporaryDirectory() as folder:
        for path in (os.path.join(folder, "missing"), folder):
            said = run(program, path).rstrip("\n")
            found = re.fullmatch(re.escape(f"{name}: {path}: ") + "(.+)", said)
            if not found:
                raise CheckFailed(f"{program} {path} prints {said!r}, not {name}: PATH: REASON")
            if f"`{name}: FILE: REASON`" not in readme:
                raise CheckFailed("the README does not give the message entropy: FILE: REASON")
            reason = found.group(1)
            if f"`{reason}`" not in readme:
                raise CheckFailed(f"the README does not give the reason {reason!r}")
            if reason not in page:
                raise CheckFailed(f"entropy.1 does not give the reason {reason!r}")


def synopsis(source, name):
    """The manual page's SYNOPSIS as one line."""
    lines, inside = [], False
    for line in page_lines(source, name):
        if line.startswith(".SH"):
            inside = line == ".SH SYNOPSIS"
        elif inside:
            lines.append(line.replace("\\&", ""))
    return " ".join(lines)


def scan_usage(source, program):
    result = subprocess.run([program, "--help"], capture_output=True, text=True)
    said = result.stdout.split("\n", 1)[0].replace(program, os.path.basename(program))
    if result.returncode != 0 or not said.startswith("Usage: "):
        raise CheckFailed(f"{program} --help prints {said!r} first, no usage line")
    line = said.removeprefix("Usage: ")
    if line not in read(source, "README.md").splitlines():
        raise CheckFailed(f"the README does not give the usage line {line!r}")
    # The page writes the operands in italics, and so in lower case.
    page = synopsis(source, "entropy-scan.1.in")
    if page.lower() != line.lower():
        raise CheckFailed(f"entropy-scan.1's synopsis is {page!r}, not {line!r}")


def scan_messages(source, program):
    name = os.path.basename(program)
    readme = read(source, "README.md")
    page = "\n".join(page_lines(source, "entropy-scan.1.in"))
    if f"`{name}: NAME: REASON`" not in readme:
        raise CheckFailed(f"the README does not give the message {name}: NAME: REASON")
    if f"{name}: name: reason" not in page:
        raise CheckFailed(f"entropy-scan.1 does not give the message {name}: name: reason")
    with tempfile.TemporaryDirectory() as folder:
        for path in (os.path.join(folder, "missing"), folder):
            said = run(program, path).rstrip("\n")
            found = re.fullmatch(re.escape(f"{name}: {path}: ") + "(.+)", said)
            if not found:
                raise CheckFailed(f"{program} {path} prints {said!r}, not {name}: NAME: REASON")
            reason = found.group(1)
            if f"`{reason}`" not in readme:
                raise CheckFailed(f"the README does not give the reason {reason!r}")
            if f'"{reason}"' not in page:
                raise CheckFailed(f"entropy-scan.1 does not give the reason {reason!r}")
    # The refusals of options, each with the example that the documents give.
    for argument in ("--foo", "--m", "--null=1", "--format", "-q", "-j"):
        said = run(program, argument).split("\n", 1)[0]
        refusal = said.removeprefix(f"{name}: ")
        if refusal == said or f"`{refusal}`" not in readme:
            raise CheckFailed(f"the README does not give the message {said!r} of {argument}")
        if refusal not in page.splitlines():
            raise CheckFailed(f"entropy-scan.1 does not give the message {said!r} of {argument}")
    try_help = f"Try '{name} --help' for more information."
    if f"`{try_help}`" not in readme or try_help not in page.splitlines():
        raise CheckFailed(f"the README or entropy-scan.1 does not give {try_help!r}")
    # No file changes on cue: the reason is read from the program itself.
    changed = "file changed as it was read"
    if changed.encode() not in pathlib.Path(program).read_bytes():
        raise CheckFailed(f"{program} holds no reason {changed!r}")
    if f"`{changed}`" not in readme:
        raise CheckFailed(f"the README does not give the reason {changed!r}")
    if f'"{changed}"' not in page:
        raise CheckFailed(f"entropy-scan.1 does not give the reason {changed!r}")


def help_options(text):
    """--help's options: each line of names, then two spaces or more and the
    start of the description, whose lines under it, from the same column,
    go on with it."""
    described, names, column = {}, None, 0
    for line in text.splitlines():
        found = re.match(r"(\s+-.*?\s{2,})(\S.*)", line)
        if found:
            names, column = found.group(1).strip(), len(found.group(1))
            described[names] = found.group(2)
        elif names and line[:column].isspace() and line[column:column + 1].strip():
            described[names] += " " + line[column:]
        else:
            names = None
    return described


def page_options(page):
    """The OPTIONS section of a built manual page: each .TP's tag, then its
    text as one line."""
    described, names, section = {}, None, ""
    lines = [roff_text(line) for line in pathlib.Path(page).read_text(encoding="utf-8").splitlines()]
    for previous, line in zip([""] + lines, lines):
        if line.startswith(".SH"):
            section, names = line, None
        elif section != ".SH OPTIONS":
            continue
        elif previous == ".TP":
            names = line
            described[names] = []
        elif line.startswith((".TP", ".PP")):
            names = None
        elif names:
            described[names].append(line)
    return {names: " ".join(text) for names, text in described.items()}


def scan_options(page, program):
    result = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    helped = help_options(result.stdout)
    documented = page_options(page)
    if helped.keys() != documented.keys():
        raise CheckFailed(f"entropy-scan --help gives {sorted(helped.keys() - documented.keys())} "
                          f"that its manual page does not, and the page "
                          f"{sorted(documented.keys() - helped.keys())} that --help does not")
    # The page opens each option with --help's description, whole, as a
    # sentence, then may say more.
    for names, description in helped.items():
        sentence = description + "."
        text = documented[names]
        if text != sentence and not text.startswith(sentence + " "):
            raise CheckFailed(f"entropy-scan.1 describes {names} as {text!r}, "
                              f"not first as --help does, {description!r}")


def help_fields(text):
    """The fields that --help lists after its heading, each name and what it
    holds."""
    listed, inside = {}, False
    for line in text.splitlines():
        if line == "The fields that --fields names:":
            inside = True
        elif inside and line.startswith("  "):
            name, description = line.split(None, 1)
            listed[name] = description
        elif inside:
            break
    return listed


def page_fields(page):
    """The FIELDS section of a manual page: each .TP's tag, then its text
    as one line."""
    described, name, section = {}, None, ""
    lines = [roff_text(line) for line in pathlib.Path(page).read_text(encoding="utf-8").splitlines()]
    for previous, line in zip([""] + lines, lines):
        if line.startswith(".SH"):
            section, name = line, None
        elif section != ".SH FIELDS":
            continue
        elif previous == ".TP":
            name = line
            described[name] = []
        elif line.startswith((".TP", ".PP")):
            name = None
        elif name:
            described[name].append(line)
    return {name: " ".join(text) for name, text in described.items()}


def scan_fields(page, program):
    """The page defines each field that --help lists, in its order, opening
    with --help's words as a sentence."""
    result = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    helped = help_fields(result.stdout)
    documented = page_fields(page)
    if list(helped) != list(documented):
        raise CheckFailed(f"entropy-scan --help lists the fields {list(helped)}, "
                          f"its manual page {list(documented)}")
    for name, description in helped.items():
        sentence = description[0].upper() + description[1:] + "."
        if not documented[name].startswith(sentence):
            raise CheckFailed(f"entropy-scan.1 defines {name} as {documented[name]!r}, "
                              f"not first as --help does, {description!r}")


def release_files(source, version):
    listed = subprocess.run([sys.executable, os.path.join(source, "cmake", "targets.py"),
                             "release-files", version], capture_output=True, text=True, check=True)
    expected = set(listed.stdout.split()) - {"SHA256SUMS"}
    kernels = subprocess.run([sys.executable, os.path.join(source, "cmake", "targets.py"),
                              "column", "processor", "rpm", "oldest_kernel", "--release", "tarball"],
                             capture_output=True, text=True, check=True).stdout.splitlines()
    oldest = {}
    for processor, rpm, kernel in (line.split() for line in kernels):
        oldest[f"entropy-{version}-linux-{processor}.tar.gz"] = kernel
        oldest[f"entropy-{version}-1.{rpm}.rpm"] = kernel
    table = set()
    for line in read(source, "docs/release.md").splitlines():
        found = re.match(r"\| `(entropy[^`]*)` \|", line)
        if found:
            table.add(found.group(1))
            kernel = re.search(r"Linux (?:kernel )?([0-9.]+) or later", line)
            if found.group(1) in oldest and (not kernel or kernel.group(1) != oldest[found.group(1)]):
                raise CheckFailed(f"docs/release.md does not give Linux {oldest[found.group(1)]} "
                                  f"as the oldest kernel of {found.group(1)}")
    if table != expected:
        raise CheckFailed(f"docs/release.md's table lists {sorted(table - expected)} that the release "
                          f"does not hold, and leaves out {sorted(expected - table)}")
    # The README's lists of architectures, one for each kind of file.
    readme = " ".join(read(source, "README.md").split())
    kinds = {"tarball": ("linux-ARCH.tar.gz", "processor"), "deb": ("_ARCH.deb", "debian"),
             "rpm": ("-1.ARCH.rpm", "rpm")}
    for kind, (pattern, field) in kinds.items():
        found = re.search(re.escape(pattern) + r"`, with ARCH (.*?)\. ", readme)
        if not found:
            raise CheckFailed(f"the README names no architectures of {pattern}")
        named = backticked(found.group(1))
        column = subprocess.run([sys.executable, os.path.join(source, "cmake", "targets.py"),
                                 "column", field, "--release", kind], capture_output=True, text=True,
                                check=True).stdout.split()
        if named != column:
            raise CheckFailed(f"the README names {named} for {pattern}, not the release's {column}")


CHECKS = {"usage": usage, "messages": messages, "scan-usage": scan_usage,
          "scan-messages": scan_messages, "scan-options": scan_options,
          "scan-fields": scan_fields,
          "release-files": release_files}


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in CHECKS:
        sys.exit(__doc__)
    try:
        CHECKS[arguments[0]](*arguments[1:])
    except CheckFailed as failure:
        sys.exit(f"documents check failed: {failure}")
    print(f"{arguments[0]}: the documents say what {arguments[2]} does")


if __name__ == "__main__":
    main(sys.argv[1:])
