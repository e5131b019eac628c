#!/usr/bin/env bash
# The promises of a release, one check each:
#   release_checks.sh hardening READELF BINARY [fortified] [cet]
#   release_checks.sh debian-package BUILD_DIR VERSION SCRATCH
#   release_checks.sh binary-tarball BUILD_DIR VERSION SCRATCH
#   release_checks.sh source-release SOURCE_DIR BUILD_DIR SCRATCH
#   release_checks.sh debian-install DEB SCRATCH
# The first three run under CTest. The third builds the source tarball anew and
# the last installs into the system, so CI runs them after the suite.
set -euo pipefail

fail()
{
    echo "release check failed: $*" >&2
    exit 1
}

# Relro, bind-now, PIE and a stack protector, read from the ELF file, and
# those of fortified calls and the shadow-stack property of CET that are named.
hardening()
{
    local readelf=$1 binary=$2
    shift 2
    # Each output is read whole first: grep -q would stop reading early, and
    # under pipefail the writer's SIGPIPE would fail a sound binary.
    grep -q GNU_RELRO <<<"$("$readelf" -lW "$binary")" || fail "$binary has no RELRO segment"
    local dynamic
    dynamic=$("$readelf" -dW "$binary")
    grep -Eq 'FLAGS_1.* NOW' <<<"$dynamic" || fail "$binary is not bound now"
    grep -Eq 'FLAGS_1.* PIE' <<<"$dynamic" || fail "$binary is not a PIE"
    local symbols
    symbols=$("$readelf" --dyn-syms -W "$binary")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$binary has no stack protector"
    local feature
    for feature in "$@"; do
        case $feature in
        fortified)
            grep -Eq ' __f?printf_chk' <<<"$symbols" || fail "$binary has no fortified calls"
            ;;
        cet)
            grep -Eq 'x86 feature:.*SHSTK' <<<"$("$readelf" -nW "$binary")" ||
                fail "$binary has no CET property note"
            ;;
        *) fail "no hardening feature named $feature" ;;
        esac
    done
    echo "hardened: $binary"
}

# The report of a fixture, byte for byte, from the given tool.
check_report()
{
    local tool=$1 scratch=$2
    printf 'hello world\n' >"$scratch/hello.txt"
    printf '%s\n' \
        'le fichier fait 12 octets et a une entropie de 3.02 bits par octet' \
        'Un codage optimal améliorerait le stockage de ce fichier de 62 %' >"$scratch/expected"
    "$tool" "$scratch/hello.txt" >"$scratch/report" || fail "$tool exited $?"
    cmp "$scratch/expected" "$scratch/report" || fail "$tool printed another report"
}

# The package holds exactly its four files, depends on the C library, has
# a changelog of its version and maintainer, its tool reports right, and
# lintian finds no error in it.
debian_package()
{
    local build=$1 version=$2 scratch=$3
    rm -rf "$scratch" && mkdir -p "$scratch"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
    local deb
    deb="$scratch/entropy_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || fail "no $deb"
    dpkg-deb -x "$deb" "$scratch/root"
    local expected='./usr/bin/entropy
./usr/share/doc/entropy/changelog.gz
./usr/share/doc/entropy/copyright
./usr/share/man/man1/entropy.1.gz'
    local files
    files=$(cd "$scratch/root" && find . ! -type d | LC_ALL=C sort)
    [ "$files" = "$expected" ] || fail "the package holds $files"
    grep -q '^libc6 ' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "the package does not depend on libc6"
    gzip -dc "$scratch/root/usr/share/doc/entropy/changelog.gz" >"$scratch/changelog"
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
        fail "the changelog's last entry is not version $version"
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer)" = "$(dpkg-deb -f "$deb" Maintainer)" ] ||
        fail "the changelog is not signed by the package's maintainer"
    check_report "$scratch/root/usr/bin/entropy" "$scratch"
    if command -v lintian >/dev/null; then
        lintian --fail-on error "$deb"
    else
        echo "lintian not installed: the package was not linted"
    fi
    echo "package checked: $deb"
}

# The tarball for other Linux systems holds exactly its four files, the
# manual page uncompressed, and its tool reports right.
binary_tarball()
{
    local build=$1 version=$2 scratch=$3
    rm -rf "$scratch" && mkdir -p "$scratch"
    cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
    local tarballs=("$scratch"/entropy-"$version"-linux-*.tar.gz)
    if [ ${#tarballs[@]} != 1 ] || [ ! -f "${tarballs[0]}" ]; then
        fail "no single binary tarball in $scratch"
    fi
    tar -xzf "${tarballs[0]}" -C "$scratch"
    local root=${tarballs[0]%.tar.gz}
    local expected='./bin/entropy
./share/doc/entropy/changelog
./share/doc/entropy/copyright
./share/man/man1/entropy.1'
    local files
    files=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
    [ "$files" = "$expected" ] || fail "the binary tarball holds $files"
    check_report "$root/bin/entropy" "$scratch"
    echo "tarball checked: ${tarballs[0]}"
}

# The source tarball holds exactly the tracked files, and the README's two
# commands build and test it after unpacking. Built from that second folder,
# the installed files and, with SOURCE_DATE_EPOCH, all three packages are
# byte for byte those of the first build.
source_release()
{
    local source=$1 build=$2 scratch=$3
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}
    rm -rf "$scratch" && mkdir -p "$scratch"
    local tarball="entropy-$version.tar.gz"
    (cd "$build" && cpack --config CPackSourceConfig.cmake -B "$scratch/first" >/dev/null)
    tar -tzf "$scratch/first/$tarball" | sed -n "s|^entropy-$version/||p" | grep -v '/$' |
        LC_ALL=C sort >"$scratch/packed"
    git -C "$source" ls-files | LC_ALL=C sort >"$scratch/tracked"
    diff "$scratch/tracked" "$scratch/packed" || fail "the source tarball is not the tracked files"

    tar -xzf "$scratch/first/$tarball" -C "$scratch"
    local unpacked="$scratch/entropy-$version"
    (
        cd "$unpacked"
        cmake -S . -B build && cmake --build build --parallel && ./build/entropy README.md
        cmake -S . -B build && cmake --build build --parallel && ctest --test-dir build --output-on-failure
    ) >"$scratch/unpacked.log" 2>&1 || {
        cat "$scratch/unpacked.log"
        fail "the README's commands fail in the unpacked source tarball"
    }

    local first second
    for first in "$build" "$unpacked/build"; do
        DESTDIR="$first/reproducible-install" cmake --install "$first" --prefix /usr >/dev/null
    done
    diff -r "$build/reproducible-install" "$unpacked/build/reproducible-install" ||
        fail "two folders built different installed files"
    (cd "$build" && cpack -B "$scratch/first" >/dev/null)
    (cd "$unpacked/build" && cpack -B "$scratch/second" >/dev/null &&
        cpack --config CPackSourceConfig.cmake -B "$scratch/second" >/dev/null)
    for first in "$scratch"/first/*.deb "$scratch"/first/*.tar.gz; do
        second="$scratch/second/${first##*/}"
        cmp "$first" "$second" || fail "${first##*/} differs between two folders"
    done
    echo "source tarball and reproducible builds checked in $scratch"
}

# The package installs with apt, its tool reports right from the system's
# path, and it goes again without a trace.
debian_install()
{
    local deb=$1 scratch=$2
    rm -rf "$scratch" && mkdir -p "$scratch"
    apt-get install -y "$(realpath "$deb")" >/dev/null
    check_report /usr/bin/entropy "$scratch"
    apt-get purge -y entropy >/dev/null
    [ ! -e /usr/bin/entropy ] || fail "/usr/bin/entropy is left after purging the package"
    echo "package installed, run and removed: $deb"
}

check=$1
shift
case $check in
hardening) hardening "$@" ;;
debian-package) debian_package "$@" ;;
binary-tarball) binary_tarball "$@" ;;
source-release) source_release "$@" ;;
debian-install) debian_install "$@" ;;
*) fail "no check named $check" ;;
esac
