#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt: the licences of the code in a release that is not
the game's own, taken whole from where that code was installed.

    notices.py web --npm NODE_MODULES --dependencies PACKAGE_JSON
                   --emscripten ROOT --version V --out FILE
    notices.py linked --map MAP --edition linux|windows --version V
                   [--lgpl-archive NAME] --out FILE

web: the page's npm dependencies (each package's LICENSE as npm installed it, at the
version package.json pins), and what Emscripten compiles into the program: its own
runtime and the C library it builds on (musl).

linked: the libraries that the linker's map (ld -Map) shows linked into the game,
each found by the Debian package that installed it. Only the C and C++ runtimes may be
there; any other library stops the build, since nobody has said what its licence asks.
The GNU C Library, linked statically, comes with the text of the LGPL and names the
archive (--lgpl-archive) that holds its source and the game's object files.
"""

import argparse
import json
import os
import re
import subprocess
import textwrap
from dataclasses import dataclass
from pathlib import Path

RULE = "=" * 78
LGPL = Path("/usr/share/common-licenses/LGPL-2.1")
EDITION_TITLES = {"linux": "Linux on x86-64", "windows": "Windows on x86-64",
                  "web": "web browsers"}


def heading(title: str) -> str:
    return "\n".join(("", RULE, title, RULE, "", ""))


def title_block(edition: str, version: str) -> str:
    title = "roachlife %s for %s: third-party notices" % (version, EDITION_TITLES[edition])
    return title + "\n" + "=" * len(title) + "\n\n"


def paragraph(text: str) -> str:
    return textwrap.fill(text, width=len(RULE), break_on_hyphens=False) + "\n"


def verbatim(path: Path) -> str:
    text = path.read_text(encoding="utf-8")
    return text if text.endswith("\n") else text + "\n"


# ---------------------------------------------------------------- the web edition

def npm_notices(modules: Path, dependencies: Path) -> str:
    pinned = json.loads(dependencies.read_text(encoding="utf-8"))["dependencies"]
    parts = []
    for name, version in sorted(pinned.items()):
        package = modules / name
        installed = json.loads((package / "package.json").read_text(encoding="utf-8"))
        if installed["version"] != version:
            raise SystemExit("%s: npm installed %s %s, but %s pins %s"
                             % (package, name, installed["version"], dependencies, version))
        parts.append(heading("%s %s, from npm (licence: %s)" % (name, version, installed["license"]))
                     + verbatim(package / "LICENSE"))
    return "".join(parts)


def debian_paragraphs(copyright_file: Path) -> list[str]:
    return copyright_file.read_text(encoding="utf-8").split("\n\n")


def emscripten_licence(root: Path) -> str:
    """Emscripten's own licence: its LICENSE file where it is installed as it comes,
    or, in Debian's package, which has none, the copyright file's paragraphs for its
    own files and for the MIT licence it is under."""
    if (root / "LICENSE").is_file():
        return verbatim(root / "LICENSE")
    debian = Path("/usr/share/doc/emscripten/copyright")
    paragraphs = debian_paragraphs(debian)
    own = [p for p in paragraphs if p.startswith("Files:\n *\n")]
    mit = [p for p in paragraphs if p.startswith("License: Expat\n")]
    if len(own) != 1 or len(mit) != 1:
        raise SystemExit("%s: expected one paragraph for Files: * and one for License: Expat"
                         % debian)
    return "From Debian's %s:\n\n%s\n\n%s\n" % (debian, own[0], mit[0])


def emscripten_notices(root: Path) -> str:
    version = (root / "emscripten-version.txt").read_text(encoding="ascii").strip().strip('"')
    return (heading("Emscripten %s: its runtime, in roachlife.js and roachlife.wasm" % version)
            + "Emscripten is under the MIT licence (or, as one chooses, the University of\n"
            "Illinois/NCSA Open Source License).\n\n" + emscripten_licence(root)
            + heading("musl, the C library that Emscripten compiles into roachlife.wasm")
            + verbatim(root / "system/lib/libc/musl/COPYRIGHT")
            + heading("LLVM's libc++, libc++abi and compiler-rt, and dlmalloc, in roachlife.wasm")
            + "libc++, libc++abi and compiler-rt are under the Apache License 2.0 with LLVM\n"
            "Exceptions, which let the parts of them compiled into a program go without\n"
            "the licence's conditions; dlmalloc is in the public domain. Neither asks for a\n"
            "notice; they are named here for completeness.\n")


def web_notices(args: argparse.Namespace) -> str:
    return (title_block("web", args.version)
            + "xterm.js, xterm.css and addon-fit.js are xterm.js and its fit add-on, as npm\n"
            "installed them. roachlife.js and roachlife.wasm hold, besides the game's own\n"
            "code (under the MIT licence, in LICENSE.txt), Emscripten's runtime and the C\n"
            "library it compiles in. Their licences follow, in full.\n"
            + npm_notices(args.npm, args.dependencies) + emscripten_notices(args.emscripten))


# ---------------------------------------------------------------- a linked game

# An archive member that went in ("/path/libc.a(member.o)" at the start of a line), and
# an object file loaded whole ("LOAD /path/crt1.o").
ARCHIVE_MEMBER = re.compile(r"^(\S+\.a)\([^)]*\)", re.M)
LOADED_OBJECT = re.compile(r"^LOAD (\S+\.o(?:bj)?)$", re.M)


def linked_files(map_text: str) -> set[str]:
    """The libraries and object files of which something went into the program, as
    the map names them."""
    return set(ARCHIVE_MEMBER.findall(map_text)) | set(LOADED_OBJECT.findall(map_text))


def owning_package(path: str) -> str:
    """The Debian package that installed path, or '' for a file of the build."""
    if not os.path.isabs(path):
        return ""
    found = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True,
                           text=True)
    if found.returncode != 0:
        raise SystemExit("no Debian package installed %s: its licence is unknown" % path)
    return found.stdout.split(":", 1)[0]


def linked_packages(map_file: Path) -> dict[str, set[str]]:
    """The Debian packages whose files went into the program, each with those files."""
    packages: dict[str, set[str]] = {}
    for path in linked_files(map_file.read_text(encoding="utf-8", errors="replace")):
        package = owning_package(path)
        if package:
            packages.setdefault(package, set()).add(os.path.basename(path))
    return packages


def package_version(package: str) -> str:
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                          capture_output=True, text=True, check=True).stdout


@dataclass
class Runtime:
    name: str
    packages: re.Pattern  # the Debian packages it comes in
    notice: str  # what its licence asks of the release
    copyright: bool = True  # whether Debian's copyright file for it follows, in full
    lgpl: bool = False  # whether the LGPL's text follows, and the archive of its source


GCC_RUNTIME = ("GCC's runtime libraries are under the GNU General Public License, version 3,\n"
               "with the GCC Runtime Library Exception, version 3.1. The game was compiled\n"
               "with GCC alone, an Eligible Compilation Process in the Exception's words, so\n"
               "the Exception lets the game be shipped under terms of its own, and asks for\n"
               "no notice; this one is given for completeness.\n")

GLIBC = ("The GNU C Library is under the GNU Lesser General Public License, version 2.1\n"
         "or later, with some of its parts under the other licences that Debian's\n"
         "copyright file for it, below, gives in full. It is linked statically into\n"
         "the game, and so, as the LGPL asks:\n\n"
         "  - its complete source, as Debian built the copy linked into the game, and\n"
         "    the game's object files, with which the game can be linked again with a\n"
         "    changed C library, are in the archive released beside this one,\n"
         "    %(archive)s;\n"
         "  - the game's licence lets you change the game for your own use and\n"
         "    reverse-engineer it to debug such changes;\n"
         "  - the text of the LGPL 2.1 ends this section.\n")

MINGW = ("The MinGW-w64 runtime (its C runtime and its threads library, winpthreads) is\n"
         "under the Zope Public License 2.1 and the other licences that Debian's\n"
         "copyright file for it, below, gives in full; several of them ask that their\n"
         "notices go with the program in binary form, which is what this section is\n"
         "for.\n")

RUNTIMES = (
    Runtime("The GNU C Library (glibc)", re.compile(r"libc6-dev"), GLIBC, lgpl=True),
    Runtime("The GCC runtime (libstdc++ and libgcc)",
            re.compile(r"(libgcc|libstdc\+\+)-\d+-dev|g(cc|\+\+)-mingw-w64-x86-64-(posix|win32)"),
            GCC_RUNTIME, copyright=False),
    Runtime("The MinGW-w64 runtime", re.compile(r"mingw-w64-x86-64-dev"), MINGW),
)


def runtime_of(package: str) -> Runtime:
    for runtime in RUNTIMES:
        if runtime.packages.fullmatch(package):
            return runtime
    raise SystemExit("the game links %s's code, which is not a C or C++ runtime: say in "
                     "packaging/notices.py what its licence asks of a release" % package)


def runtime_notice(runtime: Runtime, packages: dict[str, set[str]], archive: str) -> str:
    names = "; ".join("%s %s (%s)" % (package, package_version(package), ", ".join(sorted(files)))
                      for package, files in sorted(packages.items()))
    text = heading(runtime.name) + paragraph("Linked from Debian's " + names + ".") + "\n"
    text += runtime.notice % {"archive": archive}
    if runtime.copyright:
        copyright_file = Path("/usr/share/doc") / sorted(packages)[0] / "copyright"
        text += "\n" + paragraph("Debian's copyright file for it, %s:" % copyright_file) + "\n"
        text += verbatim(copyright_file)
    if runtime.lgpl:
        if not archive:
            raise SystemExit("the game links the GNU C Library statically: name the "
                             "archive of its source with --lgpl-archive")
        text += "\n" + paragraph("The GNU Lesser General Public License, version 2.1, %s:"
                                 % LGPL) + "\n"
        text += verbatim(LGPL)
    return text


def linked_notices(args: argparse.Namespace) -> str:
    by_runtime: dict[str, dict[str, set[str]]] = {}
    for package, files in linked_packages(args.map).items():
        by_runtime.setdefault(runtime_of(package).name, {})[package] = files
    game, licence = ("roachlife.exe", "LICENSE.txt") if args.edition == "windows" \
        else ("roachlife", "LICENSE")
    text = title_block(args.edition, args.version) + paragraph(
        "The game, %s, has its C and C++ runtime libraries linked in, so that it needs "
        "no library beside it. Besides the game's own code (under the MIT licence, in %s) "
        "it holds parts of the libraries below, each under its own licence." % (game, licence))
    for runtime in RUNTIMES:
        if runtime.name in by_runtime:
            text += runtime_notice(runtime, by_runtime[runtime.name], args.lgpl_archive)
    return text


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    kinds = parser.add_subparsers(dest="kind", required=True)
    web = kinds.add_parser("web")
    web.add_argument("--npm", type=Path, required=True)
    web.add_argument("--dependencies", type=Path, required=True)
    web.add_argument("--emscripten", type=Path, required=True)
    linked = kinds.add_parser("linked")
    linked.add_argument("--map", type=Path, required=True)
    linked.add_argument("--edition", choices=("linux", "windows"), required=True)
    linked.add_argument("--lgpl-archive", default="")
    for kind in (web, linked):
        kind.add_argument("--version", required=True)
        kind.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    text = web_notices(args) if args.kind == "web" else linked_notices(args)
    args.out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
