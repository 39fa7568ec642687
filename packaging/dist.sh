#!/usr/bin/env bash
# make dist: every release artifact, built afresh from the sources, into build/dist/:
#
#   roachlife_<version>_<arch>.deb              the Debian package (make package)
#   roachlife-<version>-linux-x86_64.tar.gz     the game linked statically, its manual
#                                               page, README.md and LICENSE
#   roachlife-<version>-windows-x86_64.zip      roachlife.exe, README.txt and LICENSE.txt
#                                               (CR LF line ends, for Notepad)
#   roachlife-<version>-web.zip                 the static site of make web, LICENSE.txt in it
#   roachlife-<version>.html                    the single-file page of make web
#   SHA256SUMS                                  the checksums of all of them
#
# Each archive holds one directory named as the archive. The version is the project's
# (CMakeLists.txt). Archives are made the same way every time: sorted, owned by root,
# dated at the last commit.
#
#   MAINTAINER="Name <address>"   the Debian package's maintainer (make package)
#   ROACHLIFE_DIST_WEB=prebuilt    take build/web/ as it is instead of running make web
set -euo pipefail
cd "$(dirname "$0")/.."

dist=build/dist
stage=build/dist-stage
linux=x86_64

fail() { printf 'dist: %s\n' "$*" >&2; exit 1; }
step() { printf '\n== dist: %s\n' "$*"; }

rm -rf "$dist" "$stage"
mkdir -p "$dist" "$stage"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# Builds a preset from a fresh configuration and installs it, stripped, into
# $stage/<preset>; prints nothing but the build's own lines.
build_and_stage() {
    local preset=$1
    shift
    cmake --preset "$preset" --fresh "$@" >/dev/null
    cmake --build --preset "$preset"
    cmake --install "build/$preset" --strip --prefix "$PWD/$stage/$preset" >/dev/null
}

# The text file $1 copied to $2 with CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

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

# A .tar.gz or .zip of the directory $stage/$1, as $dist/$2.
archive() {
    local dir=$1 out=$PWD/$dist/$2
    case "$out" in
        *.tar.gz)
            tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
                --mtime="@$SOURCE_DATE_EPOCH" -cf - "$dir" | gzip -9 -n >"$out" ;;
        *.zip) zip_directory "$stage" "$dir" "$out" ;;
    esac
}

step "the Linux game, linked statically"
build_and_stage static
# The version as CMake took it from the project, in the configuration just made.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/static/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/static/CMakeCache.txt"
echo "roachlife $version"
name=roachlife-$version-linux-$linux
mkdir "$stage/$name"
cp "$stage/static/bin/roachlife" "$stage/$name/"
cp man/roachlife.6 README.md LICENSE "$stage/$name/"
file "$stage/$name/roachlife" | grep -q 'statically linked' || fail "the game is not static"
archive "$name" "$name.tar.gz"

step "the Debian package"
rm -f build/pkg/roachlife_*.deb
make package MAINTAINER="${MAINTAINER:-}"
cp build/pkg/roachlife_"$version"_*.deb "$dist/"

step "the Windows game"
build_and_stage windows-release
name=roachlife-$version-windows-x86_64
mkdir "$stage/$name"
cp "$stage/windows-release/bin/roachlife.exe" "$stage/$name/"
crlf README.md "$stage/$name/README.txt"
crlf LICENSE "$stage/$name/LICENSE.txt"
archive "$name" "$name.zip"

step "the web edition"
if [ "${ROACHLIFE_DIST_WEB:-}" != prebuilt ]; then
    make web
fi
[ -d build/web/site ] || fail "make web made no build/web/site/"
[ -f build/web/roachlife.html ] || fail "make web made no build/web/roachlife.html"
name=roachlife-$version-web
cp -R build/web/site "$stage/$name"  # with the licence, as LICENSE.txt
archive "$name" "$name.zip"
cp build/web/roachlife.html "$dist/roachlife-$version.html"  # its licence in a comment

step "SHA256SUMS"
sums=$(cd "$dist" && sha256sum -- *)
printf '%s\n' "$sums" | tee "$dist/SHA256SUMS"
rm -rf "$stage"
