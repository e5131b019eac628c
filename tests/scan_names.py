"""Reads entropy-scan's csv, json and -0 output back as users do, with
Python's csv and json modules and with xargs -0, and checks that each
awkward name comes back byte for byte."""

import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

NAMES = [
    b"plain",
    b"new\nline",
    b"carriage\rreturn",
    b"tab\tand\x1b[31mescape",
    b"comma, \"quote\"",
    b" spaces at both ends ",
    b"back\\slash\\012",
    b"invalid \xff\xfe utf-8 \xc3",
    b"r\xc3\xa9sum\xc3\xa9 \xe6\x96\x87",
    b"c1 \xc2\x85 control",
    b"n" * 200,
]


def unshown(text):
    """The bytes of a name from its shown form: a backslash and three octal
    digits for a byte, two backslashes for one."""
    return re.sub(
        rb"\\(\\|[0-7]{3})",
        lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(1), 8)]),
        text.encode("utf-8"),
    )


def scan(program, directory, *options):
    return subprocess.run(
        [program, "-r", *options, "tree"], cwd=directory, stdout=subprocess.PIPE, check=True
    ).stdout


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as directory:
        tree = os.path.join(directory.encode(), b"tree")
        os.mkdir(tree)
        for name in NAMES:
            with open(os.path.join(tree, name), "wb") as file:
                file.write(b"aab")
        expected = sorted(b"tree/" + name for name in NAMES)
        failures = []

        # Strict decoding: every format must be valid UTF-8.
        rows = list(csv.reader(io.StringIO(scan(program, directory, "--format=csv").decode(), newline="")))
        if rows[0] != ["entropy", "saving", "size", "path"]:
            failures.append(f"csv header {rows[0]!r}")
        got = [unshown(row[3]) for row in rows[1:]]
        if got != expected:
            failures.append(f"csv gave {got!r}")

        lines = scan(program, directory, "--format=json").decode().splitlines()
        got = [unshown(json.loads(line)["path"]) for line in lines]
        if got != expected:
            failures.append(f"json gave {got!r}")

        tsv = scan(program, directory).decode().split("\n")
        got = [unshown(line.split("\t", 3)[3]) for line in tsv if line]
        if got != expected:
            failures.append(f"tsv gave {got!r}")

        # xargs -0 gets each record as one argument: the name follows the
        # third tab, raw.
        records = scan(program, directory, "-0")
        piped = subprocess.run(
            ["xargs", "-0", sys.executable, "-c",
             "import os, sys\n"
             "for a in sys.argv[1:]: os.write(1, os.fsencode(a).split(b'\\t', 3)[3] + b'\\0')"],
            input=records, stdout=subprocess.PIPE, check=True)
        got = piped.stdout.split(b"\0")[:-1]
        if got != expected:
            failures.append(f"xargs -0 gave {got!r}")

        for failure in failures:
            print(failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
