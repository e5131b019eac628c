"""Compares entropy-scan's figures with those of ent, the classic randomness
test, on the regular files of a folder: each figure to the digits that ent
prints. Exits 77, a skip, where ent is not installed.

Usage: ent_agreement.py ENTROPY-SCAN FOLDER COUNT"""

import os
import re
import shutil
import subprocess
import sys

SKIP = 77
FIELDS = "chi2,p,mean,serial,pi,pi_error,size"


def files_under(folder, count):
    """The first count regular files of at least one byte, in name order,
    that can be read."""
    found = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            if os.path.getsize(path) == 0 or not os.access(path, os.R_OK):
                continue
            found.append(path)
            if len(found) == count:
                return found
    return found


def ent_figures(ent, path):
    """What ent prints of path, as the text it prints: chi-square, the
    probability in percent, the mean, pi, its error, the serial correlation;
    and pi to 6 decimals from ent -t."""
    text = subprocess.run([ent, path], capture_output=True, check=True).stdout.decode()
    figures = {
        "chi2": re.search(r"samples is ([0-9.]+),", text).group(1),
        "percent": re.search(r"exceed this value (less than |more than )?([0-9.]+) percent", text),
        "mean": re.search(r"data bytes is ([0-9.]+) ", text).group(1),
        "pi_error": re.search(r"\(error ([0-9.]+) percent\)", text).group(1),
        "serial": re.search(r"coefficient is (-?[0-9.]+|undefined)", text).group(1),
    }
    table = subprocess.run([ent, "-t", path], capture_output=True, check=True).stdout.decode()
    figures["pi"] = "%.6f" % float(table.splitlines()[1].split(",")[5])
    return figures


def main():
    scan, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ent = shutil.which("ent")
    if ent is None:
        print("ent was not found: its figures cannot be compared (Debian: ent)")
        return SKIP
    paths = files_under(folder, count)
    records = subprocess.run([scan, "-j1", "--fields=" + FIELDS, "--"] + paths,
                             capture_output=True, check=True).stdout.decode().splitlines()
    wrong = 0
    for path, record in zip(paths, records):
        chi2, p, mean, serial, pi, pi_error, size = record.split("\t")[:7]
        if int(size) < 6:
            continue  # ent's pi of no group is not a number
        theirs = ent_figures(ent, path)
        ours = {"chi2": chi2, "mean": mean, "pi": pi, "pi_error": pi_error,
                "serial": serial if serial != "nan" and serial != "" else "undefined"}
        for name, value in ours.items():
            if theirs[name] != value:
                print(f"{path}: {name} {value}, ent {theirs[name]}")
                wrong += 1
        # ent's probability is a percentage with 2 decimals, bounded below
        # 0.01 and above 99.99.
        bound, percent = theirs["percent"].group(1), theirs["percent"].group(2)
        ours_percent = float(p) * 100
        if bound == "less than ":
            agrees = ours_percent < 0.01
        elif bound == "more than ":
            agrees = ours_percent > 99.99
        else:
            # p's 6 decimals are themselves rounded: ent's 2 decimals of the
            # percentage must round one value that they may stand for.
            agrees = percent in {"%.2f" % ((float(p) + d) * 100) for d in (-5e-7, 0, 5e-7)}
        if not agrees:
            print(f"{path}: p {p}, ent {theirs['percent'].group(0)}")
            wrong += 1
    print(f"{len(records)} files compared, {wrong} figures differ")
    return 1 if wrong or len(records) != len(paths) else 0


sys.exit(main())
