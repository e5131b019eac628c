"""Reads entropy-scan's csv, json and -0 output back as users do, with
Python's csv and json modules and with xargs -0, and checks that each
hostile name comes back byte for byte and opens its file: csv and json
give the name itself, or its bytes in base64 in path_bytes where it is not
valid UTF-8; tsv gives the shown form of messages."""

import base64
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
    b"say \"hi\"",
    b"\"quoted\"",
    b" spaces at both ends ",
    b" leading",
    b"trailing ",
    b"back\\slash\\012",
    b"invalid \xff\xfe utf-8 \xc3",
    b"r\xc3\xa9sum\xc3\xa9 \xe6\x96\x87",
    b"c1 \xc2\x85 control",
    b"del \x7f",
    b"n" * 255,
    b"\xe6\x96\x87" * 85,
    b"\xff" * 255,
    # Every byte a name may hold, in one name and one a name.
    bytes(b for b in range(1, 256) if b != ord("/")),
] + [b"byte " + bytes([b]) for b in range(1, 256) if b != ord("/")]


def unshown(text):
    """The bytes of a name from its shown form: a backslash and three octal
    digits for a byte, two backslashes for one."""
    return re.sub(
        rb"\\(\\|[0-7]{3})",
        lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(1), 8)]),
        text.encode("utf-8"),
    )


def name_of(text, raw):
    """The bytes of a name from a csv or json record: its base64 where the
    record carries one, else the text's UTF-8."""
    return base64.b64decode(raw, validate=True) if raw else text.encode("utf-8")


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
                file.write(name)
        expected = sorted(b"tree/" + name for name in NAMES)
        failures = []

        def check(form, got):
            if got != expected:
                failures.append(f"{form} gave {[n for n in got if n not in expected]!r}")
            for name in got:
                try:
                    with open(os.path.join(directory.encode(), name), "rb") as file:
                        if b"tree/" + file.read() != name:
                            failures.append(f"{form}: {name!r} opens another file")
                except OSError as error:
                    failures.append(f"{form}: {name!r} does not open: {error}")

        # Strict decoding: every format but -0 must be valid UTF-8.
        rows = list(csv.reader(io.StringIO(scan(program, directory, "--format=csv").decode(), newline="")))
        if rows[0] != ["entropy", "saving", "size", "path", "path_bytes"]:
            failures.append(f"csv header {rows[0]!r}")
        check("csv", [name_of(row[3], row[4]) for row in rows[1:]])

        lines = scan(program, directory, "--format=json").decode().splitlines()
        records = [json.loads(line) for line in lines]
        check("json", [name_of(r["path"], r.get("path_bytes")) for r in records])
        for record in records:
            if "path_bytes" in record and "\ufffd" not in record["path"]:
                failures.append(f"json: path_bytes beside a valid name {record!r}")

        tsv = scan(program, directory).decode().split("\n")
        check("tsv", [unshown(line.split("\t", 3)[3]) for line in tsv if line])

        # xargs -0 gets each record as one argument: the name follows the
        # third tab, raw.
        records = scan(program, directory, "-0")
        piped = subprocess.run(
            ["xargs", "-0", sys.executable, "-c",
             "import os, sys\n"
             "for a in sys.argv[1:]: os.write(1, os.fsencode(a).split(b'\\t', 3)[3] + b'\\0')"],
            input=records, stdout=subprocess.PIPE, check=True)
        check("xargs -0", piped.stdout.split(b"\0")[:-1])

        for failure in failures:
            print(failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
