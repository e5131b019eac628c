#!/usr/bin/python3
"""Reads cmake/targets.json, the table of targets, for the scripts.

  targets.py presets            the target presets, as cmake/target-presets.json holds them
  targets.py check              fails when that file, or rpmlint's settings, differ from
                                what the table makes, saying how to set them right
  targets.py workflows gcc|zig  the workflow presets CI runs, with Debian's or zig's compilers
  targets.py packages           the Debian packages the cross builds need
  targets.py release-files VERSION
                                the files a release of VERSION holds, sorted
  targets.py column FIELD... [--system NAME] [--release ARTIFACT] [--cross]
                                one line per target, its FIELDs (- where unset), of
                                the targets for system NAME, whose release holds
                                ARTIFACT, built with a toolchain file
"""
import json
import pathlib
import re
import sys
import tomllib

SOURCE = pathlib.Path(__file__).resolve().parent.parent
TABLE = SOURCE / "cmake" / "targets.json"
PRESETS = SOURCE / "cmake" / "target-presets.json"
RPMLINT = SOURCE / "packaging" / "rpmlint.toml"
KIND_WORDS = {"static-pie": "static PIE", "static-executable": "static executable"}


def targets():
    with open(TABLE, encoding="utf-8") as table:
        return json.load(table)["targets"]


def configure(name, display, inherits, **extra):
    preset = {"name": name, "displayName": display, "inherits": inherits}
    preset.update(extra)
    return preset


def preset_names(target):
    """The target's configure presets, each with whether it has a suite."""
    names = []
    if "toolchain" in target:
        names.append((target["preset"], target.get("tested", True)))
    if "static_preset" in target:
        names.append((target["static_preset"], True))
    return names


# A static build compiles what its target's dynamic build compiles; it links
# the two programs otherwise. Its suite is the tests that run them and the
# checks of their binaries: the rest runs, the same code, in the dynamic build.
# A cross target's dynamic build leaves the programs' tests to its static
# build, whose programs the release's tarball holds: on each architecture
# they run once.
STATIC_SUITE = "^(programs|static_binary|hardening)$"
PROGRAMS = "^programs$"


def test_preset(name, static, programs_elsewhere):
    preset = {"name": name, "inherits": "default", "configurePreset": name}
    if static:
        preset["filter"] = {"include": {"label": STATIC_SUITE}}
    elif programs_elsewhere:
        preset["filter"] = {"exclude": {"label": PROGRAMS}}
    return preset


def build_preset(name, programs_only):
    preset = {"name": name, "configurePreset": name}
    if programs_only:
        preset["targets"] = ["entropy", "entropy-scan"]
    return preset


def presets():
    configures = []
    for target in targets():
        if "toolchain" in target:
            extra = {"toolchainFile": "${sourceDir}/cmake/" + target["toolchain"]}
            if target.get("static"):
                extra["cacheVariables"] = {"ENTROPY_STATIC": "ON"}
            configures.append(configure(
                target["preset"],
                f"Release for {target['display']} ({target['compiler']}), {target['runs']}",
                "default", **extra))
    for target in targets():
        if "static_preset" in target:
            label = target.get("static_display", target.get("display"))
            where = f" for {label}" if label else ""
            configures.append(configure(
                target["static_preset"],
                f"Release{where}, linked as a {KIND_WORDS[target['static_kind']]}",
                target["preset"], cacheVariables={"ENTROPY_STATIC": "ON"}))
    tested = {name for target in targets() for name, suite in preset_names(target) if suite}
    static = {target["static_preset"] for target in targets() if "static_preset" in target}
    programs_only = {target["preset"] for target in targets() if not target.get("suite_built", True)}
    cross_with_static = {target["preset"] for target in targets()
                         if "toolchain" in target and "static_preset" in target}
    names = [preset["name"] for preset in configures]
    workflows = []
    for name in names:
        steps = [{"type": "configure", "name": name}, {"type": "build", "name": name}]
        if name in tested:
            steps.append({"type": "test", "name": name})
        workflows.append({"name": name, "steps": steps})
    return {
        "version": 6,
        # Included files may inherit only from what they include.
        "include": ["default-presets.json"],
        "configurePresets": configures,
        "buildPresets": [build_preset(name, name in programs_only) for name in names],
        "testPresets": [test_preset(name, name in static, name in cross_with_static)
                        for name in names if name in tested],
        "workflowPresets": workflows,
    }


def presets_text():
    return json.dumps(presets(), indent=4) + "\n"


def check():
    problems = []
    if PRESETS.read_text(encoding="utf-8") != presets_text():
        problems.append(f"{PRESETS} is not what {TABLE} makes: regenerate it with\n"
                        "  /usr/bin/python3 cmake/targets.py presets > cmake/target-presets.json")
    # rpmlint suggests a PIE for each package whose binaries are static
    # executables, and for no other.
    with open(RPMLINT, "rb") as settings:
        filters = tomllib.load(settings)["Filters"]
    named = set()
    for pattern in filters:
        found = re.fullmatch(r"entropy\\.\(([^)]*)\): W: position-independent-executable-suggested .*",
                             pattern)
        if found:
            named.update(found.group(1).split("|"))
    expected = {target["rpm"] for target in targets()
                if "rpm" in target["release"] and target["static_kind"] == "static-executable"}
    if named != expected:
        problems.append(f"{RPMLINT} lets rpmlint suggest a PIE for the packages of "
                        f"{'|'.join(sorted(named)) or 'none'}, not of the static executables' "
                        f"{'|'.join(sorted(expected)) or 'none'}")
    if problems:
        sys.exit("\n".join(problems))


def workflows(compilers):
    zig = compilers == "zig"
    chosen = [target for target in targets() if target.get("zig", False) == zig]
    # The native target's dynamic build is the README's, which CI runs first.
    return ([target["preset"] for target in chosen if "toolchain" in target] +
            [target["static_preset"] for target in chosen if "static_preset" in target])


def release_files(version):
    # Each artifact's name, from the target's names for it.
    names = {
        "tarball": lambda target: f"entropy-{version}-linux-{target['processor']}.tar.gz",
        "rpm": lambda target: f"entropy-{version}-1.{target['rpm']}.rpm",
        "deb": lambda target: f"entropy_{version}_{target['debian']}.deb",
        "zip": lambda target: f"entropy-{version}-windows-{target['processor']}.zip",
    }
    files = {"SHA256SUMS", f"entropy-{version}.tar.gz"}
    files.update(names[artifact](target) for target in targets() for artifact in target["release"])
    # Sorted as LC_ALL=C sort sorts, byte by byte.
    return sorted(files, key=lambda name: name.encode())


def column(fields, system=None, release=None, cross=False):
    for target in targets():
        if system and target["system"] != system:
            continue
        if release and release not in target["release"]:
            continue
        if cross and "toolchain" not in target:
            continue
        print(" ".join(str(target.get(field, "-")) for field in fields))


def main(arguments):
    command = arguments[0] if arguments else ""
    if command == "presets":
        sys.stdout.write(presets_text())
    elif command == "check":
        check()
    elif command == "workflows" and len(arguments) == 2:
        print("\n".join(workflows(arguments[1])))
    elif command == "release-files" and len(arguments) == 2:
        print("\n".join(release_files(arguments[1])))
    elif command == "packages":
        print(" ".join(package for target in targets() for package in target.get("packages", [])))
    elif command == "column" and len(arguments) >= 2:
        fields, options = [], {}
        words = iter(arguments[1:])
        for word in words:
            if word == "--cross":
                options["cross"] = True
            elif word in ("--system", "--release"):
                options[word[2:]] = next(words, None)
            else:
                fields.append(word)
        column(fields, **options)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
