"""What the binary checks share: how a check fails, and how one is run."""

import sys


class CheckFailed(Exception):
    pass


def run(usage, checks, arguments):
    """Runs the check named by arguments[0] on the rest: checks maps each
    name to its function and how many arguments it takes, or to the fewest
    it takes where more may follow, given as a negative number."""
    check = checks.get(arguments[0]) if arguments else None
    given = len(arguments) - 1
    if check is None or (given != check[1] if check[1] >= 0 else given < -check[1]):
        sys.exit(usage)
    try:
        check[0](*arguments[1:])
    except CheckFailed as failure:
        sys.exit(f"release check failed: {failure}")
    print(f"{arguments[0]}: {' '.join(arguments[1:])}")
