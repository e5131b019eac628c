#!/usr/bin/python3
"""Picks a build's tests by the program they run, for ctest's -I:

  program-tests.py BUILD PATTERN

prints ctest's list of the numbers of the tests of BUILD whose program's
file name, without a suffix such as .exe, matches the regular expression
PATTERN from its start, such as the ThreadSanitizer build's scan tests:
  ctest --preset tsan -I "$(program-tests.py out/tsan '(scan|walk)_')"
"""
import json
import pathlib
import re
import subprocess
import sys


def numbers(build, pattern):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    chosen = []
    # ctest numbers the tests from 1, in the order it lists them.
    for number, test in enumerate(json.loads(listing)["tests"], start=1):
        command = test.get("command")
        # A test program left unbuilt is one test of its name and no
        # command, which fails when run.
        program = (pathlib.Path(command[0]).stem if command
                   else test["name"].removesuffix("_NOT_BUILT"))
        if re.match(pattern, program):
            chosen.append(number)
    return chosen


def main(arguments):
    if len(arguments) != 2:
        sys.exit(__doc__)
    chosen = numbers(*arguments)
    if not chosen:
        sys.exit(f"no test of {arguments[0]} runs a program matching {arguments[1]}")
    # No range, then the numbers one by one.
    print(",0,," + ",".join(str(number) for number in chosen))


if __name__ == "__main__":
    main(sys.argv[1:])
