#!/usr/bin/env bash
# make dist: every release artifact, built afresh from the sources, into build/dist/:
#
#   roachlife-<version>-linux-x86_64.tar.gz     the game linked statically, its manual
#                                               page, its README, LICENSE and the
#                                               notices of the runtimes linked in
#   roachlife-<version>-linux-x86_64-lgpl.tar.gz  what the LGPL asks to go with that
#                                               game: the GNU C Library's source and
#                                               the game's object files, with LICENSE
#   roachlife_<version>_<arch>.deb              the Debian package (make package)
#   roachlife-<version>-macos-universal.tar.gz  the macOS game for arm64 and x86_64,
#                                               its manual page, README and LICENSE
#                                               (made on a Mac only: dist.sh macos)
#   roachlife-<version>-windows-x86_64.zip      roachlife.exe, README.txt, LICENSE.txt
#                                               and THIRD-PARTY-NOTICES.txt (CR LF
#                                               line ends, for Notepad)
#   roachlife-<version>-web.zip                 the static site of make web, the single
#                                               page beside it, and README.txt
#   roachlife-<version>.html                    the single-file page of make web
#   SHA256SUMS                                  the checksums of all of them
#
# Each archive holds one directory named as the archive. The version is the project's
# (CMakeLists.txt). Archives are made the same way every time: sorted, owned by root,
# dated at the last commit. The players' READMEs come from packaging/readme/
# (packaging/readme.py), the notices from packaging/notices.py.
#
#   dist.sh [linux|deb|windows|web|macos]...   only those artifacts (and SHA256SUMS of
#                                  them); by default all but macos
#   MAINTAINER="Name <address>"   the Debian package's maintainer (make package)
#   ROACHLIFE_DIST_WEB=prebuilt    take build/web/ as it is instead of running make web
#   ROACHLIFE_DIST_DIR=DIR         write the artifacts to DIR (emptied first) instead of
#                                  build/dist
set -euo pipefail
cd "$(dirname "$0")/.."

# The folder's absolute path, whether it exists or not (macOS's realpath has no -m).
dist=$(python3 -c 'import os, sys; print(os.path.abspath(sys.argv[1]))' \
    "${ROACHLIFE_DIST_DIR:-build/dist}")
stage=$dist-stage
linux=x86_64
editions=("$@")
[ ${#editions[@]} -gt 0 ] || editions=(linux deb windows web)

fail() { printf 'dist: %s\n' "$*" >&2; exit 1; }
step() { printf '\n== dist: %s\n' "$*"; }

rm -rf "$dist" "$stage"
mkdir -p "$dist" "$stage"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# The version as CMake took it from the project, in the build folder $1; every build
# of one run must agree on it.
version=
take_version() {
    local found
    found=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [ -n "$found" ] || fail "no project version in $1/CMakeCache.txt"
    [ -z "$version" ] || [ "$found" = "$version" ] || fail "$1 is version $found, not $version"
    version=$found
}

# Builds a preset from a fresh configuration and installs it, stripped, into
# $stage/<preset>; prints nothing but the build's own lines.
build_and_stage() {
    local preset=$1
    shift
    cmake --preset "$preset" --fresh "$@" >/dev/null
    cmake --build --preset "$preset"
    cmake --install "build/$preset" --strip --prefix "$stage/$preset" >/dev/null
    take_version "build/$preset"
}

# The text files given, changed in place to CR LF line ends.
crlf() { sed -i 's/\r$//; s/$/\r/' "$@"; }

readme() { python3 packaging/readme.py --edition "$1" --version "$version" --out "$2"; }

# The files under the directory $2 of $1, in the zip file $3, sorted and dated at
# SOURCE_DATE_EPOCH. Python's zipfile, because libarchive's (cmake -E tar) also stores
# each file's change time, the time of the build.
zip_directory() {
    python3 - "$@" <<'PY'
import os, sys, time, zipfile
stage, top, out = sys.argv[1:]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
files = sorted(os.path.relpath(os.path.join(where, name), stage)
               for where, _, names in os.walk(os.path.join(stage, top)) for name in names)
with zipfile.ZipFile(out, "w") as archive:
    for name in files:
        info = zipfile.ZipInfo(name, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = os.stat(os.path.join(stage, name)).st_mode << 16
        with open(os.path.join(stage, name), "rb") as f:
            archive.writestr(info, f.read(), compresslevel=9)
PY
}

# GNU tar, for its options that make the same archive every time (Homebrew's gnu-tar
# installs it as gtar on a Mac).
gnu_tar=$(command -v gtar || command -v tar)

# A .tar.gz or .zip of the directory $stage/$1, as $dist/$2.
archive() {
    local dir=$1 out=$dist/$2
    case "$out" in
        *.tar.gz)
            "$gnu_tar" -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
                --mtime="@$SOURCE_DATE_EPOCH" -cf - "$dir" | gzip -9 -n >"$out" ;;
        *.zip) zip_directory "$stage" "$dir" "$out" ;;
    esac
}

# The GNU C Library's source as Debian built the libc.a that the static game links:
# glibc-source at exactly the version of libc6-dev.
glibc_source() {
    local want have
    want=$(dpkg-query -W -f '${Version}' libc6-dev)
    have=$(dpkg-query -W -f '${Version}' glibc-source 2>/dev/null || true)
    [ "$have" = "$want" ] || fail "the static game links libc6-dev $want, whose source the" \
        "release must carry: apt-get install glibc-source=$want (installed: ${have:-none})"
    cp -R /usr/src/glibc "$1"
}

linux_edition() {
    step "the Linux game, linked statically"
    build_and_stage static
    echo "roachlife $version"
    local name=roachlife-$version-linux-$linux
    local lgpl=$name-lgpl
    mkdir "$stage/$name"
    cp "$stage/static/bin/roachlife" "$stage/$name/"
    file "$stage/$name/roachlife" | grep -q 'statically linked' || fail "the game is not static"
    cp man/roachlife.6 LICENSE "$stage/$name/"
    readme linux "$stage/$name/README"
    python3 packaging/notices.py linked --map build/static/roachlife.map --edition linux \
        --version "$version" --lgpl-archive "$lgpl.tar.gz" --out "$stage/$name/THIRD-PARTY-NOTICES.txt"
    archive "$name" "$name.tar.gz"

    step "the GNU C Library's source and the game's object files, for the LGPL"
    mkdir -p "$stage/$lgpl/objects"
    glibc_source "$stage/$lgpl/glibc"
    cp build/static/CMakeFiles/roachlife.dir/main.cpp.o build/static/libroachlife_core.a \
        "$stage/$lgpl/objects/"
    cp LICENSE "$stage/$lgpl/"  # the objects are the game's code, whose notice goes with them
    readme lgpl "$stage/$lgpl/README.txt"
    archive "$lgpl" "$lgpl.tar.gz"
}

deb_edition() {
    step "the Debian package"
    rm -f build/pkg/roachlife_*.deb
    make package MAINTAINER="${MAINTAINER:-}"
    take_version build/pkg
    cp build/pkg/roachlife_"$version"_*.deb "$dist/"
}

windows_edition() {
    step "the Windows game"
    build_and_stage windows-release
    local name=roachlife-$version-windows-x86_64
    mkdir "$stage/$name"
    cp "$stage/windows-release/bin/roachlife.exe" "$stage/$name/"
    readme windows "$stage/$name/README.txt"
    cp LICENSE "$stage/$name/LICENSE.txt"
    python3 packaging/notices.py linked --map build/windows-release/roachlife.map \
        --edition windows --version "$version" --out "$stage/$name/THIRD-PARTY-NOTICES.txt"
    crlf "$stage/$name"/*.txt  # every text of the zip, for Notepad
    archive "$name" "$name.zip"
}

macos_edition() {
    step "the macOS game, universal"
    build_and_stage macos-release
    local name=roachlife-$version-macos-universal
    mkdir "$stage/$name"
    cp "$stage/macos-release/bin/roachlife" man/roachlife.6 LICENSE "$stage/$name/"
    local archs
    archs=$(lipo -archs "$stage/$name/roachlife")
    [[ " $archs " == *" arm64 "* && " $archs " == *" x86_64 "* ]] ||
        fail "the macOS game is for $archs, not for arm64 and x86_64"
    readme macos "$stage/$name/README"
    archive "$name" "$name.tar.gz"
}

web_edition() {
    step "the web edition"
    if [ "${ROACHLIFE_DIST_WEB:-}" != prebuilt ]; then
        make web
    fi
    [ -d build/web/site ] || fail "make web made no build/web/site/"
    [ -f build/web/roachlife.html ] || fail "make web made no build/web/roachlife.html"
    take_version build/web
    local name=roachlife-$version-web
    # The site with its licence and notices, and the single page beside it, which is
    # what its index.html says to open where a browser will not play it from disk.
    cp -R build/web/site "$stage/$name"
    cp build/web/roachlife.html "$stage/$name/"
    readme web "$stage/$name/README.txt"
    archive "$name" "$name.zip"
    cp build/web/roachlife.html "$dist/roachlife-$version.html"  # its licences in comments
}

for edition in "${editions[@]}"; do
    case "$edition" in
        linux | deb | windows | web | macos) "${edition}_edition" ;;
        *) fail "no such edition: $edition (linux, deb, windows, web or macos)" ;;
    esac
done

step "SHA256SUMS"
# macOS has shasum, of the same output, where it lacks sha256sum.
sums=$(cd "$dist" && if command -v sha256sum >/dev/null; then sha256sum -- *; else shasum -a 256 -- *; fi)
printf '%s\n' "$sums" | tee "$dist/SHA256SUMS"
rm -rf "$stage"
