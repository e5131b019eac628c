#!/usr/bin/env bash
# The promises of a release, one check each:
#   release_checks.sh windows-resource-depends MAKE BUILD_DIR MANIFEST TARGET_DIR RESOURCE
#   release_checks.sh debian-package BUILD_DIR VERSION SCRATCH
#   release_checks.sh binary-tarball BUILD_DIR VERSION SCRATCH
#   release_checks.sh windows-zip BUILD_DIR VERSION PROCESSOR SCRATCH RUNNER...
#   release_checks.sh release-files RELEASE_DIR VERSION
#   release_checks.sh release-tarball RELEASE_DIR VERSION PROCESSOR QEMU|- KIND KERNEL SCRATCH
#   release_checks.sh release-debian RELEASE_DIR VERSION ARCHITECTURE QEMU|- TRIPLET SCRATCH
#   release_checks.sh release-windows RELEASE_DIR VERSION PROCESSOR SCRATCH
#   release_checks.sh old-system RELEASE_DIR VERSION DYNAMIC_BINARY SCRATCH
#   release_checks.sh old-system-root SCRATCH
#   release_checks.sh second-release SOURCE_DIR BUILD_DIR SCRATCH
#   release_checks.sh source-release SOURCE_DIR BUILD_DIR RELEASE_DIR SCRATCH
#   release_checks.sh debian-install DEB SCRATCH
#   release_checks.sh uninstall BUILD_DIR SCRATCH
#   release_checks.sh rpm-package RELEASE_DIR VERSION ARCH PROCESSOR QEMU|- SCRATCH
#   release_checks.sh without-test-tools SOURCE_DIR SCRATCH GENERATOR MAKE_PROGRAM CXX_COMPILER [CMAKE_OPTION...]
# The first four and the last run under CTest; the checks of ELF, PE and
# Mach-O files are binary_checks/elf.py's, pe.py's and macho.py's, and the
# packages are read, then unpacked to be run, by binary_checks/packages.py. The
# others need a release made by packaging/release, which
# tests/release/CMakeLists.txt checks, each target's files a test of their
# own, a Debian 11 root, the system itself, or the whole suite run; so CI
# runs them after the suites.
set -euo pipefail

fail()
{
    echo "release check failed: $*" >&2
    exit 1
}

# The static-binary check of binary_checks/elf.py, read with pyelftools.
static_binary()
{
    /usr/bin/python3 -B "$(dirname "$0")/binary_checks/elf.py" static-binary "$@" || exit 1
}

# A check of binary_checks/pe.py, read with pefile.
pe_check()
{
    /usr/bin/python3 -B "$(dirname "$0")/binary_checks/pe.py" "$@" || exit 1
}

# A program's resources are compiled again when MANIFEST changes: what
# MAKE would run for them were MANIFEST new holds the resource compiler.
# Asked of the program's own makefile in TARGET_DIR, its folder under
# BUILD_DIR, for its RESOURCE object there, as make passes -W to no
# sub-make.
windows_resource_depends()
{
    local make=$1 build=$2 manifest=$3 target=$4 resource=$5
    local commands
    commands=$(cd "$build" && "$make" -n -W "$manifest" -f "$target/build.make" \
        "$target/$resource") || fail "make cannot tell what an edit of $manifest rebuilds"
    grep -q windres <<<"$commands" || fail "an edit of $manifest does not rebuild the resources of $target"
    echo "an edit of $manifest rebuilds the resources of $target"
}

# The report of a fixture, byte for byte: the command TOOL... is run on
# FIXTURE, the name under which it sees SCRATCH/hello.txt.
check_report()
{
    local scratch=$1 fixture=$2
    shift 2
    printf 'hello world\n' >"$scratch/hello.txt"
    printf '%s\n' \
        'le fichier fait 12 octets et a une entropie de 3.02 bits par octet' \
        'Un codage optimal améliorerait le stockage de ce fichier de 62 %' >"$scratch/expected"
    "$@" "$fixture" >"$scratch/report" || fail "$* exited $?"
    cmp "$scratch/expected" "$scratch/report" || fail "$* printed another report"
}

# entropy-scan's record of the same fixture, byte for byte, its name as
# given: the command SCAN... is run on FIXTURE, as check_report runs TOOL.
check_record()
{
    local scratch=$1 fixture=$2
    shift 2
    printf 'hello world\n' >"$scratch/hello.txt"
    printf '3.02\t62\t12\t%s\n' "$fixture" >"$scratch/expected-record"
    "$@" "$fixture" >"$scratch/record" || fail "$* exited $?"
    cmp "$scratch/expected-record" "$scratch/record" || fail "$* printed another record"
}

# A check of binary_checks/packages.py, which reads a package as data and
# unpacks it.
package_check()
{
    /usr/bin/python3 -B "$(dirname "$0")/binary_checks/packages.py" "$@" || exit 1
}

# The package holds exactly its six files, is for ARCHITECTURE, depends on
# the C library, has a changelog of its version and maintainer, its two
# programs, run through RUNNER... if one is given, report right, and
# lintian finds neither an error nor a warning in it.
check_debian_package()
{
    local deb=$1 version=$2 architecture=$3 scratch=$4
    shift 4
    rm -rf "$scratch" && mkdir -p "$scratch"
    package_check debian-package "$deb" "$version" "$architecture" "$scratch/root"
    check_report "$scratch" "$scratch/hello.txt" "$@" "$scratch/root/usr/bin/entropy"
    check_record "$scratch" "$scratch/hello.txt" "$@" "$scratch/root/usr/bin/entropy-scan"
    if command -v lintian >/dev/null; then
        # lintian leaves files in its temporary folder: the scratch one.
        mkdir -p "$scratch/tmp"
        TMPDIR="$scratch/tmp" lintian --fail-on error,warning "$deb"
    else
        echo "lintian not installed: the package was not linted"
    fi
    echo "package checked: $deb"
}

# The tarball holds exactly its six files, the manual pages uncompressed,
# and its two programs, stripped of their symbol tables and, run through
# RUNNER... if one is given, reporting right.
check_binary_tarball()
{
    local tarball=$1 scratch=$2
    shift 2
    rm -rf "$scratch" && mkdir -p "$scratch"
    package_check binary-tarball "$tarball" "$scratch"
    local root
    root="$scratch/$(basename "$tarball" .tar.gz)"
    check_report "$scratch" "$scratch/hello.txt" "$@" "$root/bin/entropy"
    check_record "$scratch" "$scratch/hello.txt" "$@" "$root/bin/entropy-scan"
    echo "tarball checked: $tarball"
}

# The zip holds exactly its six files, each program needs system DLLs only
# and carries the source's manifest, each manual page reads as text, and
# the programs, run through RUNNER..., report right on a fixture named
# relative to their folder, as Windows programs take names.
check_windows_zip()
{
    local zip=$1 scratch=$2
    shift 2
    rm -rf "$scratch" && mkdir -p "$scratch"
    package_check windows-zip "$zip" "$scratch"
    local root
    root="$scratch/$(basename "$zip" .zip)"
    local program
    for program in entropy entropy-scan; do
        pe_check static "$root/$program.exe"
        pe_check manifest "$root/$program.exe" "$(cd "$(dirname "$0")/.." && pwd)/entropy.manifest"
    done
    (cd "$scratch" && check_report "$scratch" hello.txt "$@" "$root/entropy.exe")
    (cd "$scratch" && check_record "$scratch" hello.txt "$@" "$root/entropy-scan.exe")
    echo "zip checked: $zip"
}

# Packs the build in BUILD_DIR with cpack's GENERATOR into SCRATCH/made,
# SCRATCH emptied first.
pack_build()
{
    local generator=$1 build=$2 scratch=$3
    rm -rf "$scratch" && mkdir -p "$scratch/made"
    cpack -G "$generator" --config "$build/CPackConfig.cmake" -B "$scratch/made" >/dev/null
}

# The zip that cpack makes in a Windows build for PROCESSOR.
windows_zip()
{
    local build=$1 version=$2 processor=$3 scratch=$4
    shift 4
    pack_build ZIP "$build" "$scratch"
    check_windows_zip "$scratch/made/entropy-$version-windows-$processor.zip" "$scratch/checked" "$@"
}

# The package that cpack makes in a native build.
debian_package()
{
    local build=$1 version=$2 scratch=$3
    pack_build DEB "$build" "$scratch"
    local architecture
    architecture=$(dpkg --print-architecture)
    check_debian_package "$scratch/made/entropy_${version}_$architecture.deb" "$version" \
        "$architecture" "$scratch/checked"
}

# The binary tarball that cpack makes in a native build.
binary_tarball()
{
    local build=$1 version=$2 scratch=$3
    pack_build TGZ "$build" "$scratch"
    local tarballs=("$scratch"/made/entropy-"$version"-linux-*.tar.gz)
    if [ ${#tarballs[@]} != 1 ] || [ ! -f "${tarballs[0]}" ]; then
        fail "no single binary tarball in $scratch/made"
    fi
    check_binary_tarball "${tarballs[0]}" "$scratch/checked"
}

# The columns of cmake/targets.json that targets.py prints.
targets()
{
    /usr/bin/python3 "$(cd "$(dirname "$0")/.." && pwd)/cmake/targets.py" "$@"
}

# The qemu-user program NAME on this machine.
qemu_program()
{
    command -v "$1-static" || command -v "$1" || fail "no $1"
}

# What packaging/release leaves: the files that cmake/targets.json lists
# and nothing else, and the checksums right.
release_files()
{
    local release=$1 version=$2
    local expected files listed
    expected=$(targets release-files "$version")
    files=$(cd "$release" && find . ! -type d -printf '%P\n' | LC_ALL=C sort)
    [ "$files" = "$expected" ] || fail "the release holds $files"
    (cd "$release" && sha256sum -c SHA256SUMS) || fail "the checksums do not match"
    listed=$(awk '{ print $2 }' "$release/SHA256SUMS" | LC_ALL=C sort)
    [ "$listed" = "$(grep -vx SHA256SUMS <<<"$expected")" ] || fail "SHA256SUMS lists $listed"
    echo "release files checked: $release"
}

# The static tarball of PROCESSOR: its binaries static, of their KIND,
# naming KERNEL as the oldest in their ELF note, as the README gives them,
# and reporting right, under the qemu program QEMU (- for none) with no
# sysroot.
release_tarball()
{
    local release=$1 version=$2 arch=$3 qemu=$4 kind=$5 kernel=$6 scratch=$7
    rm -rf "$scratch" && mkdir -p "$scratch"
    local runner=() program binary
    if [ "$qemu" != - ]; then
        runner=("$(qemu_program "$qemu")")
    fi
    check_binary_tarball "$release/entropy-$version-linux-$arch.tar.gz" "$scratch" "${runner[@]}"
    for program in entropy entropy-scan; do
        binary="$scratch/entropy-$version-linux-$arch/bin/$program"
        static_binary "$binary" "$kind"
        /usr/bin/python3 -B "$(dirname "$0")/binary_checks/elf.py" oldest-kernel "$binary" "$kernel" ||
            exit 1
    done
    echo "tarball checked: entropy-$version-linux-$arch.tar.gz"
}

# The Debian package for ARCHITECTURE, sound, run under QEMU (- for none)
# with the cross compiler TRIPLET's C library. The releases that the
# README names are those whose libc6 meets the dependencies. GCC's runtime
# and C++ library, which entropy-scan links (and on armhf entropy too, for
# GCC's arithmetic and unwinding routines), are asked at versions that
# Debian 12's own meet.
release_debian()
{
    local release=$1 version=$2 architecture=$3 qemu=$4 triplet=$5 scratch=$6
    local pattern='^libc6 \(>= 2\.34\), libgcc-s1 \(>= ([0-9.]+)\), libstdc\+\+6 \(>= ([0-9.]+)\)$'
    local deb="$release/entropy_${version}_$architecture.deb" runner=() depends
    if [ "$qemu" != - ]; then
        runner=("$(qemu_program "$qemu")" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=/usr/$triplet/lib")
    fi
    check_debian_package "$deb" "$version" "$architecture" "$scratch" "${runner[@]}"
    depends=$(package_check field "$deb" Depends)
    [[ $depends =~ $pattern ]] ||
        fail "$deb depends on $depends, not on libc6 (>= 2.34), libgcc-s1 and libstdc++6 alone"
    if ! dpkg --compare-versions "${BASH_REMATCH[1]}" le "$(dpkg-query -W -f='${Version}' libgcc-s1)" ||
        ! dpkg --compare-versions "${BASH_REMATCH[2]}" le "$(dpkg-query -W -f='${Version}' libstdc++6)"; then
        fail "$deb depends on $depends, newer than Debian 12's libgcc-s1 or libstdc++6"
    fi
    echo "Debian package checked: $deb"
}

# The Windows zip for PROCESSOR: the program under Wine, as the suite runs it.
release_windows()
{
    local release=$1 version=$2 processor=$3 scratch=$4
    check_windows_zip "$release/entropy-$version-windows-$processor.zip" "$scratch" \
        "$(cd "$(dirname "$0")/.." && pwd)/cmake/wine-run" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64
    echo "Windows zip checked: entropy-$version-windows-$processor.zip"
}

# The Debian 11 root of old-system, SCRATCH/bullseye, made once: CI makes
# it while it compiles, as debootstrap mostly waits on the network. It is
# made beside and moved in place whole, so that a root cut short is never
# taken for one.
old_system_root()
{
    local scratch=$1
    local root="$scratch/bullseye"
    [ ! -d "$root" ] || return 0
    rm -rf "$root.partial" && mkdir -p "$scratch"
    debootstrap --variant=minbase bullseye "$root.partial" >"$scratch/debootstrap.log" 2>&1 || {
        cat "$scratch/debootstrap.log"
        fail "debootstrap could not make a Debian 11 root"
    }
    mv "$root.partial" "$root"
    echo "Debian 11 root made: $root"
}

# In a Debian 11 root, with glibc 2.31, the x86_64 and i686 static binaries
# of both programs report right, and a binary linked against this system's
# C library does not start, which shows that the root can tell them apart.
old_system()
{
    local release=$1 version=$2 dynamic=$3 scratch=$4
    local root="$scratch/bullseye"
    old_system_root "$scratch"
    local inside="$root/tmp/entropy-check"
    rm -rf "$inside" && mkdir -p "$inside"
    local rows arch qemu
    rows=$(targets column processor qemu --release tarball --system Linux)
    while read -r arch qemu <&3; do
        [ "$qemu" = - ] || continue
        tar -xzf "$release/entropy-$version-linux-$arch.tar.gz" -C "$inside"
        check_report "$inside" /tmp/entropy-check/hello.txt \
            chroot "$root" "/tmp/entropy-check/entropy-$version-linux-$arch/bin/entropy"
        check_record "$inside" /tmp/entropy-check/hello.txt \
            chroot "$root" "/tmp/entropy-check/entropy-$version-linux-$arch/bin/entropy-scan"
        echo "runs in Debian 11: entropy-$version-linux-$arch"
    done 3<<<"$rows"
    cp "$dynamic" "$inside/dynamic-entropy"
    if chroot "$root" /tmp/entropy-check/dynamic-entropy /tmp/entropy-check/hello.txt \
        >"$inside/dynamic.out" 2>"$inside/dynamic.err"; then
        fail "a binary linked against glibc $(ldd --version | awk 'NR == 1 { print $NF }') runs in the Debian 11 root"
    fi
    grep -q "version \`GLIBC_" "$inside/dynamic.err" ||
        fail "the dynamic binary failed for another reason: $(cat "$inside/dynamic.err")"
    echo "the dynamic binary does not start in Debian 11: $(cat "$inside/dynamic.err")"
}

# The source tarball holds exactly the tracked files, even beside a stray
# file in the work tree, and the README's two commands build and test it
# after unpacking; packaging/release, run in that second folder, makes a
# second release. It needs only the README's build, not the first release,
# so CI makes it beside other steps, once, in SCRATCH.
second_release()
{
    local source=$1 build=$2 scratch=$3
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    rm -rf "$scratch" && mkdir -p "$scratch"
    local tarball="entropy-$version.tar.gz"
    local stray="$source/stray-untracked-file"
    [ ! -e "$stray" ] || fail "$stray is in the way"
    echo "not part of the sources" >"$stray"
    local status=0
    (cd "$build" && cpack --config CPackSourceConfig.cmake -B "$scratch/first" >/dev/null) ||
        status=$?
    rm "$stray"
    [ "$status" = 0 ] || fail "cpack could not make the source tarball"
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

    # The second release packs the unpacked folder's README build, as the
    # first packs the work tree's, and compiles every other build anew from
    # the tarball. A target's static build compiles what its dynamic build
    # does: with ccache, in a cache of this release's own, the two compile
    # once. Its builds' folders then lie under the scratch folder, beside
    # the sources, so that the cache sees the same paths from each.
    local compile_once=()
    if command -v ccache >/dev/null; then
        compile_once=(env TMPDIR="$scratch" CCACHE_DIR="$scratch/ccache" CCACHE_BASEDIR="$scratch"
            CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    "${compile_once[@]}" "$unpacked/packaging/release" "$scratch/second-release" \
        "default=$unpacked/build" >"$scratch/release.log" 2>&1 || {
        cat "$scratch/release.log"
        fail "packaging/release fails in the unpacked source tarball"
    }
    touch "$scratch/made"
    echo "second release made from the source tarball in $scratch"
}

# The second release, made in SCRATCH unless second-release made it there
# before: built from the unpacked tarball, the installed files are byte for
# byte those of the first build, and so is every artifact of
# packaging/release, SHA256SUMS included, made with the SOURCE_DATE_EPOCH
# of the first or, as a user makes a release, with none.
source_release()
{
    local source=$1 build=$2 release=$3 scratch=$4
    [ -e "$scratch/made" ] || second_release "$source" "$build" "$scratch"
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    local unpacked="$scratch/entropy-$version" first
    for first in "$build" "$unpacked/build"; do
        rm -rf "$first/reproducible-install"
        DESTDIR="$first/reproducible-install" cmake --install "$first" --prefix /usr >/dev/null
    done
    diff -r "$build/reproducible-install" "$unpacked/build/reproducible-install" ||
        fail "two folders built different installed files"
    local artifact
    for artifact in "$release"/*; do
        cmp "$artifact" "$scratch/second-release/${artifact##*/}" ||
            fail "${artifact##*/} differs between two folders"
    done
    echo "source tarball and reproducible release checked in $scratch"
}

# The package installs with apt, its programs report right from the
# system's path, and it goes again without a trace.
debian_install()
{
    local deb=$1 scratch=$2
    rm -rf "$scratch" && mkdir -p "$scratch"
    apt-get install -y "$(realpath "$deb")" >/dev/null
    check_report "$scratch" "$scratch/hello.txt" /usr/bin/entropy
    check_record "$scratch" "$scratch/hello.txt" /usr/bin/entropy-scan
    apt-get purge -y entropy >/dev/null
    local program
    for program in /usr/bin/entropy /usr/bin/entropy-scan; do
        [ ! -e "$program" ] || fail "$program is left after purging the package"
    done
    echo "package installed, run and removed: $deb"
}

# The README's install into a prefix, then the whole suite run in the build
# folder, then its uninstall: the install's manifest lists files in the
# prefix only, and the uninstall removes them all and the project's
# documents' folder, and leaves what was there before, another program's
# files and the shared folders, as it was.
uninstall()
{
    local build=$1 scratch=$2
    rm -rf "$scratch" && mkdir -p "$scratch"
    local prefix="$scratch/prefix"
    mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/doc"
    echo "another program" >"$prefix/bin/another"
    echo "another manual page" >"$prefix/share/man/man1/another.1"
    (cd "$prefix" && find . | LC_ALL=C sort) >"$scratch/before"
    cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || fail "the install into $prefix fails"
    [ -x "$prefix/bin/entropy" ] || fail "the install wrote no $prefix/bin/entropy"
    ctest --test-dir "$build" --output-on-failure >"$scratch/ctest.log" 2>&1 || {
        cat "$scratch/ctest.log"
        fail "the suite fails between the install and the uninstall"
    }
    local outside
    outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
    [ -z "$outside" ] || fail "after the suite, the install manifest lists $outside"
    cmake --build "$build" --target uninstall >"$scratch/uninstall.log" || {
        cat "$scratch/uninstall.log"
        fail "the uninstall fails"
    }
    (cd "$prefix" && find . | LC_ALL=C sort) >"$scratch/after"
    diff "$scratch/before" "$scratch/after" || fail "the uninstall leaves $prefix changed"
    echo "installed, the suite run, uninstalled without a trace: $prefix"
}

# The RPM package for ARCH, RPM's name of PROCESSOR, run under QEMU (- for
# none): its name, version, release and architecture as rpm reads them, exactly its files, the license marked as
# such, the changelog's last entry of its version by its packager, no
# requirement but rpm's own features, and clean for rpmlint with the
# project's settings. Installed with rpm into a root of its own, which has
# only the folders that an RPM system's filesystem package owns, its two
# programs are the tarball's static binaries and report right (the foreign
# ones under qemu-user, installed with --ignorearch); erased, it leaves the
# root as it found it, rpm's database aside.
rpm_package()
{
    local release=$1 version=$2 arch=$3 processor=$4 qemu=$5 work=$6
    rm -rf "$work" && mkdir -p "$work"
    local lint_settings
    lint_settings="$(cd "$(dirname "$0")/.." && pwd)/packaging/rpmlint.toml"
    local expected='/usr/bin/entropy
/usr/bin/entropy-scan
/usr/share/doc/entropy
/usr/share/doc/entropy/changelog
/usr/share/licenses/entropy
/usr/share/licenses/entropy/LICENSE
/usr/share/man/man1/entropy-scan.1.gz
/usr/share/man/man1/entropy.1.gz'
    local package root files unexpected lint tarball program
    local rpm_root=()
    package="$release/entropy-$version-1.$arch.rpm"
    [ -f "$package" ] || fail "no $package"
    [ "$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH}' "$package")" = "entropy $version 1 $arch" ] ||
        fail "$package is not entropy $version, release 1, for $arch"
    files=$(rpm -qpl "$package")
    [ "$files" = "$expected" ] || fail "$package holds $files"
    [ "$(rpm -qp --licensefiles "$package")" = /usr/share/licenses/entropy/LICENSE ] ||
        fail "$package does not mark its license"
    [ "$(rpm -qp --qf '%{CHANGELOGNAME}' "$package")" = "$(rpm -qp --qf '%{PACKAGER}' "$package") - $version-1" ] ||
        fail "the changelog's last entry is not version $version-1 by the packager"
    unexpected=$(grep -v '^rpmlib(' <<<"$(rpm -qp --requires "$package")" || true)
    [ -z "$unexpected" ] || fail "$package requires $(tr '\n' ' ' <<<"$unexpected")"
    lint=$(rpmlint -c "$lint_settings" "$package") || {
        echo "$lint"
        fail "rpmlint finds errors in $package"
    }
    grep -q ' 0 errors, 0 warnings, ' <<<"$lint" || {
        echo "$lint"
        fail "rpmlint warns about $package"
    }

    root="$work/root"
    rpm_root=(rpm --root "$root" --dbpath /var/lib/rpm)
    mkdir -p "$root"/usr/bin "$root"/usr/share/doc "$root"/usr/share/licenses "$root"/usr/share/man/man1
    "${rpm_root[@]}" --initdb
    (cd "$root" && find . ! -path './var/lib/rpm/*' | LC_ALL=C sort) >"$work/before"
    local install=("${rpm_root[@]}" -i) runner=()
    if [ "$qemu" != - ]; then
        install+=(--ignorearch)
        runner=("$(qemu_program "$qemu")")
    fi
    "${install[@]}" "$package" >"$work/install.log" 2>&1 || {
        cat "$work/install.log"
        fail "rpm cannot install $package"
    }
    check_report "$work" "$work/hello.txt" "${runner[@]}" "$root/usr/bin/entropy"
    check_record "$work" "$work/hello.txt" "${runner[@]}" "$root/usr/bin/entropy-scan"
    tarball="entropy-$version-linux-$processor"
    tar -xzf "$release/$tarball.tar.gz" -C "$work"
    for program in entropy entropy-scan; do
        cmp "$work/$tarball/bin/$program" "$root/usr/bin/$program" ||
            fail "$package does not hold the $program of $tarball.tar.gz"
    done
    "${rpm_root[@]}" -e entropy >"$work/erase.log" 2>&1 || {
        cat "$work/erase.log"
        fail "rpm cannot erase the package of $package"
    }
    (cd "$root" && find . ! -path './var/lib/rpm/*' | LC_ALL=C sort) >"$work/after"
    diff "$work/before" "$work/after" || fail "erasing $package leaves the root changed"
    echo "rpm package checked, installed, run and erased: $package"
}

# With neither GoogleTest nor groff to be found, as on a machine with only
# a compiler and CMake, the README's run command configures, builds and
# measures the README, and its test command fails, saying what to install,
# rather than pass on no test. Every find_program and find_package call
# searches neither PATH nor the system's folders, so the two stay hidden
# even where they are installed; the compiler and make are named, and the
# CMAKE_OPTIONs, the build's own flags, given.
without_test_tools()
{
    local source=$1 scratch=$2 generator=$3 make_program=$4 compiler=$5
    shift 5
    rm -rf "$scratch" && mkdir -p "$scratch"
    local build="$scratch/build"
    cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
        -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF "$@" \
        >"$scratch/configure.log" 2>&1 || {
        cat "$scratch/configure.log"
        fail "the source does not configure without GoogleTest and groff"
    }
    local missing="GoogleTest was not found: install it (Debian: libgtest-dev) and configure again"
    # CMake wraps a warning's lines.
    grep -q "GoogleTest was not found" "$scratch/configure.log" ||
        fail "the configuration found GoogleTest, or did not say it is missing"
    cmake --build "$build" --parallel >"$scratch/build.log" 2>&1 || {
        cat "$scratch/build.log"
        fail "the tool does not build without GoogleTest and groff"
    }
    "$build/entropy" "$source/README.md" >"$scratch/report" || fail "the tool built without GoogleTest exited $?"
    grep -Eq '^le fichier fait [0-9]+ octets et a une entropie de [0-9]+\.[0-9]{2} bits par octet$' "$scratch/report" ||
        fail "the tool built without GoogleTest printed $(cat "$scratch/report")"
    if ctest --test-dir "$build" --output-on-failure >"$scratch/ctest.log" 2>&1; then
        cat "$scratch/ctest.log"
        fail "the test command passes without GoogleTest"
    fi
    grep -qF "$missing" "$scratch/ctest.log" || {
        cat "$scratch/ctest.log"
        fail "the test command fails without saying that GoogleTest is missing"
    }
    echo "without GoogleTest and groff: the tool builds and runs, the suite fails saying why"
}

check=$1
shift
case $check in
windows-resource-depends) windows_resource_depends "$@" ;;
windows-zip) windows_zip "$@" ;;
debian-package) debian_package "$@" ;;
binary-tarball) binary_tarball "$@" ;;
release-files) release_files "$@" ;;
release-tarball) release_tarball "$@" ;;
release-debian) release_debian "$@" ;;
release-windows) release_windows "$@" ;;
old-system) old_system "$@" ;;
old-system-root) old_system_root "$@" ;;
second-release) second_release "$@" ;;
source-release) source_release "$@" ;;
debian-install) debian_install "$@" ;;
uninstall) uninstall "$@" ;;
rpm-package) rpm_package "$@" ;;
without-test-tools) without_test_tools "$@" ;;
*) fail "no check named $check" ;;
esac
