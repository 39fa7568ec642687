#!/usr/bin/env python3
"""Checks the release artifacts that `make dist` put in build/dist/: the names and
contents of every archive, the Debian package's files and control fields, that the
Linux game is static and plays a game as the packaged (dynamic) one does, and the
checksums; that each artifact's README is its player's (it lists what the artifact
holds, names the file to run, and gives no command that needs the source tree, and
its commands work); and that each artifact carries every notice that the code in it
not our own needs, and no code but the C and C++ runtimes beside our own.

usage: check_dist.py [--dist build/dist] [--maintainer "Name <address>"]
                     [--web build/web] [--build build]
"""

import argparse
import fnmatch
import gzip
import hashlib
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, os.path.join(REPO, "packaging"))
from harness import PipeGame  # noqa: E402
from transcript import assert_declining_lives  # noqa: E402
from notices import linked_packages  # noqa: E402
from texts import FAREWELL  # noqa: E402

# The maintainer that make package sets when it is given none.
DEFAULT_MAINTAINER = "roachlife developers <roachlife@example.org>"
OPTIONS = argparse.Namespace(dist=os.path.join(REPO, "build", "dist"),
                             maintainer=DEFAULT_MAINTAINER,
                             web=os.path.join(REPO, "build", "web"),
                             build=os.path.join(REPO, "build"))
MAINTAINER_FORMAT = r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>"


def project_version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        found = re.search(r"^project\(roachlife VERSION ([0-9.]+)", f.read(), re.M)
    return found[1]


VERSION = project_version()


def repo_file(name):
    with open(os.path.join(REPO, name), "rb") as f:
        return f.read()


def artifact(name):
    return os.path.join(OPTIONS.dist, name)


def with_crlf(text):
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def deb_name():
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    return "roachlife_%s_%s.deb" % (VERSION, arch)


def elf_types(path):
    """The program header types and the section types of an x86-64 ELF file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise AssertionError("expected a 64-bit little-endian ELF file, saw %r in %s"
                             % (data[:6], path))
    machine, = struct.unpack_from("<H", data, 18)
    if machine != 62:
        raise AssertionError("expected machine 62 (x86-64), saw %d in %s" % (machine, path))
    phoff, shoff = struct.unpack_from("<QQ", data, 32)
    phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", data, 54)
    segments = {struct.unpack_from("<I", data, phoff + i * phentsize)[0] for i in range(phnum)}
    sections = {struct.unpack_from("<I", data, shoff + i * shentsize + 4)[0]
                for i in range(shnum)}
    return segments, sections


PT_DYNAMIC, PT_INTERP = 2, 3
SHT_SYMTAB = 2


def build_epoch():
    """The time every file in the archives is dated at: SOURCE_DATE_EPOCH, as make dist
    takes it, or else the last commit's."""
    given = os.environ.get("SOURCE_DATE_EPOCH")
    if given:
        return int(given)
    return int(subprocess.run(["git", "-C", REPO, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout)


EXTENDED_TIMESTAMP = 0x5455  # a zip entry's extra field with its Unix times


def extra_field_ids(extra):
    ids = []
    while len(extra) >= 4:
        field, size = struct.unpack_from("<HH", extra)
        ids.append(field)
        extra = extra[4 + size:]
    return ids


def assert_dated_at_the_last_commit(test, archive):
    """Every file of the zip archive is dated at build_epoch(), and carries no other
    time (such as when it was built), so that the zip is the same at every build."""
    # A zip entry's time counts seconds in steps of two.
    stamp = time.gmtime(build_epoch() // 2 * 2)[:6]
    for info in archive.infolist():
        test.assertEqual(info.date_time, stamp, "the date of " + info.filename)
        test.assertNotIn(EXTENDED_TIMESTAMP, extra_field_ids(info.extra),
                         "expected no Unix times in the zip entry of %s, saw %r"
                         % (info.filename, info.extra))


def play_two_lives(game):
    """Plays two lives that decline every food, with game; returns the output."""
    os.environ["ROACHLIFE_BIN"] = game
    with PipeGame() as play:
        for replay in (b"Y\n", b"N\n"):
            play.play_until("replay", pause=b"N\n")
            play.answer(replay)
        _, status = play.read_to_end()
    if status != 0:
        raise AssertionError("%s ended with status %d, expected 0" % (game, status))
    return play.output


# ---------------------------------------------------------------- the players' READMEs

# What only a clone of the repository can run, or names: make's and CMake's targets,
# the build folder, the repository's own scripts, manual page and README.
SOURCE_TREE = re.compile(r"\bmake (play|build|test|dist|web|package|bench)\b|\bcmake\b|\bctest\b|"
                         r"\bbuild/|\bexamples/|\btests/|\bpackaging/|\bweb/serve|"
                         r"\bman/roachlife\.6\b|\bREADME\.md\b|\bgit clone\b")
EDITING_KEYS = ("Return, Enter", "Backspace", "Delete", "Left, Right", "Home, End", "Up, Down",
                "Esc", "Tab")
RATINGS = ("NOT VERY SMART", "GOOD", "WONDER", "SUPER")
# A section's heading: a line of capitals alone, after an empty line.
HEADING = re.compile(r"(?:^|\n\n)([A-Z][A-Z ]+[A-Z])\n")


def text_of(test, data, crlf):
    """A text file's text with LF line ends, once its line ends are checked: CR LF on
    every line for Windows, LF alone for the others."""
    if crlf:
        test.assertNotRegex(data, rb"(^|[^\r])\n", "a line end without CR")
        data = data.replace(b"\r\n", b"\n")
    test.assertNotIn(b"\r", data, "a CR that ends no line")
    return data.decode("utf-8")


def readme_sections(text):
    """{heading: the text under it, up to the next heading}."""
    parts = HEADING.split(text)
    return dict(zip(parts[1::2], parts[2::2]))


def listed_files(section):
    """The names a WHAT IS HERE section lists: each entry starts two blanks in, its
    names separated by a comma, its description two or more blanks after them or on
    the lines below."""
    names = []
    for found in re.finditer(r"^  (\S.*?)(?:  +\S.*)?$", section, re.M):
        names += found[1].split(", ")
    return names


def assert_lists_the_files(test, listed, files):
    """Every file is listed, or is under a listed folder (a name ending in /), or
    matches a listed pattern (*.gz), and every listed name is there."""
    folders = [name for name in listed if name.endswith("/")]
    unlisted = [f for f in files if not any(fnmatch.fnmatchcase(f, name) for name in listed)
                and not f.startswith(tuple(folders))]
    test.assertEqual(unlisted, [], "files the README does not list")
    missing = [name for name in listed if not any(
        fnmatch.fnmatchcase(f, name) or f.startswith(name) for f in files)]
    test.assertEqual(missing, [], "files the README lists that are not there")


def code_lines(section):
    """The commands a section shows, four blanks in, without their comments; a line
    ending in a backslash goes on on the next."""
    text = re.sub(r"\\\n\s*", "", section)
    return [re.sub(r"\s+#.*$", "", line[4:]).strip()
            for line in text.split("\n") if line.startswith("    ") and line[4:5] != " "]


def assert_players_readme(test, data, crlf, files, to_start):
    """The checks every player's README passes; returns its sections. data is the
    README as the artifact holds it; files, the artifact's files by the names the
    README gives them; to_start, the commands or files that start the game."""
    text = text_of(test, data, crlf)
    test.assertTrue(text.isascii(), "a README for any terminal and editor is ASCII")
    first = text.split("\n", 1)[0]
    test.assertRegex(first, r"^roachlife %s\b" % re.escape(VERSION), "the title")
    sections = readme_sections(text)
    test.assertEqual(list(sections)[:2], ["WHAT IS HERE" if "WHAT IS HERE" in sections
                                          else "WHAT IS INSTALLED", "STARTING THE GAME"])
    assert_lists_the_files(test, listed_files(next(iter(sections.values()))), files)
    for start in to_start:
        test.assertIn(start, sections["STARTING THE GAME"], "how to start the game")
    needs_a_clone = [m[0] for m in SOURCE_TREE.finditer(text)]
    test.assertEqual(needs_a_clone, [], "what the README names that needs the source tree")
    test.assertIn("Ctrl+C", text)
    for key in EDITING_KEYS:
        test.assertRegex(sections["KEYS"], r"(?m)^  %s  " % re.escape(key), "the key " + key)
    for rating in RATINGS:
        test.assertRegex(sections["HOW TO PLAY"], r"(?m)  %s$" % rating, "the rating " + rating)
    test.assertIn("Only an\nupper-case Y means yes", sections["HOW TO PLAY"])
    test.assertIn("THE FULL MANUAL", sections)
    return sections


def run_readme_commands(test, commands, where, env=None):
    """Runs each command as a player would, in a shell in the folder where, with no
    input: each must end with status 0, the game's ones with its farewell (on standard
    output or in the file they write), the manual's showing its NAME."""
    test.assertTrue(commands, "the README shows no command")
    for command in commands:
        done = subprocess.run(["sh", "-c", command], cwd=where, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60,
                              env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80", **(env or {})})
        test.assertEqual((done.returncode, done.stderr), (0, b""), "status and errors of " + command)
        output = done.stdout
        written = re.search(r"> (\S+)$", command)
        if written:
            with open(os.path.join(where, written[1]), "rb") as f:
                output = f.read()
        if command.startswith("man "):
            test.assertIn(b"\nNAME\n", output, command + " shows no manual page")
        else:
            test.assertTrue(output.endswith(FAREWELL.encode() + b"\r\n"),
                            "%s ended with %r" % (command, output[-60:]))


# ---------------------------------------------------------------- third-party code

# The packages whose code may be linked into a game: the C and C++ runtimes.
RUNTIME_PACKAGES = {
    "linux": re.compile(r"libc6-dev|libgcc-\d+-dev|libstdc\+\+-\d+-dev"),
    "windows": re.compile(r"mingw-w64-x86-64-dev|g(cc|\+\+)-mingw-w64-x86-64-(posix|win32)"),
}
# The texts that must go with a program that some of a package's code is linked into:
# the GNU C Library's notices and the LGPL (linked statically), the MinGW-w64 runtime's
# notices (ZPL, MIT and BSD licences that want them in binary copies). The GCC runtime
# library exception asks for nothing.
NEEDED_TEXTS = {
    "libc6-dev": ("/usr/share/doc/libc6-dev/copyright", "/usr/share/common-licenses/LGPL-2.1"),
    "mingw-w64-x86-64-dev": ("/usr/share/doc/mingw-w64-x86-64-dev/copyright",),
}
# The shared libraries a dynamically linked game may need: the C and C++ runtimes.
RUNTIME_LIBRARIES = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"}


def assert_holds_in_full(test, notices, path, why):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text not in notices:
        # The first line they lack, not both texts whole (a licence runs to 500 lines).
        lacking = next(("its line %r" % line for line in text.splitlines()
                        if line not in notices), "it as one text (each of its lines is there)")
        test.fail("expected %s, %s, in full in the notices, which lack %s" % (why, path, lacking))


def assert_links_only_runtimes_with_their_notices(test, preset, edition, notices):
    """The libraries that the linker's map of the build shows went into the game are
    the C and C++ runtimes only, and the notices hold every text their licences want
    to go with it. Returns the packages."""
    map_file = os.path.join(OPTIONS.build, preset, "roachlife.map")
    packages = linked_packages(Path(map_file))
    test.assertTrue(packages, "no runtime library in " + map_file)
    others = [p for p in packages if not RUNTIME_PACKAGES[edition].fullmatch(p)]
    test.assertEqual(others, [], "packages other than the runtimes linked into the game")
    for package in packages:
        for path in NEEDED_TEXTS.get(package, ()):
            assert_holds_in_full(test, notices, path, "the notice of " + package)
    return packages


def needed_libraries(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                             check=True).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic))


def npm_packages(modules):
    """{package name: its folder} for every package npm installed in modules."""
    found = {}
    for scope in os.listdir(modules):
        top = os.path.join(modules, scope)
        names = [os.path.join(scope, n) for n in os.listdir(top)] if scope.startswith("@") \
            else [scope]
        found.update({n: os.path.join(modules, n) for n in names
                      if os.path.isfile(os.path.join(modules, n, "package.json"))})
    return found


def without_comments(css):
    return re.sub(rb"\s+", b"", re.sub(rb"/\*.*?\*/", b"", css, flags=re.S))


def comes_from(shipped, original, name):
    """Whether a shipped file is an npm file as the site makes it: the same bytes (the
    shipped copy may lack its source-map comment), a module made a classic script
    around its code, or a style sheet without its comments."""
    if original.startswith(shipped) and len(shipped) > len(original) // 2:
        return True
    if name.endswith(".css"):
        return without_comments(shipped) == without_comments(original)
    return original[:len(original) // 2] in shipped


def npm_package_of(shipped, name, packages):
    """The npm package a shipped file came from: one with a file of the same name (or,
    for a script, its module of the same name) that the shipped file comes from, or
    None."""
    originals = {name, name[:-len(".js")] + ".mjs"} if name.endswith(".js") else {name}
    for package, folder in packages.items():
        for where, _, files in os.walk(folder):
            for original_name in originals & set(files):
                with open(os.path.join(where, original_name), "rb") as f:
                    if comes_from(shipped, f.read(), name):
                        return package
    return None


def emscripten_root():
    return os.path.dirname(os.path.realpath(shutil.which("emcc")))


class Checksums(unittest.TestCase):
    def test_every_artifact_is_listed_with_its_sha256(self):
        with open(artifact("SHA256SUMS")) as f:
            listed = dict(reversed(line.split("  ", 1)) for line in f.read().splitlines())
        present = sorted(set(os.listdir(OPTIONS.dist)) - {"SHA256SUMS"})
        self.assertEqual(sorted(listed), present, "files listed in SHA256SUMS")
        for name, digest in listed.items():
            with open(artifact(name), "rb") as f:
                self.assertEqual(digest, hashlib.sha256(f.read()).hexdigest(), name)

    def test_the_artifacts_are_these(self):
        expected = {deb_name(), "roachlife-%s-linux-x86_64.tar.gz" % VERSION,
                    "roachlife-%s-linux-x86_64-lgpl.tar.gz" % VERSION,
                    "roachlife-%s-windows-x86_64.zip" % VERSION,
                    "roachlife-%s-web.zip" % VERSION, "roachlife-%s.html" % VERSION,
                    "SHA256SUMS"}
        self.assertEqual(sorted(os.listdir(OPTIONS.dist)), sorted(expected))


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = artifact(deb_name())
        cls.root = tempfile.mkdtemp(prefix="roachlife-deb-")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              text=True, check=True).stdout.rstrip("\n")

    def doc(self, name):
        with open(os.path.join(self.root, "usr/share/doc/roachlife", name), "rb") as f:
            return f.read()

    def test_control_fields(self):
        arch = deb_name().rsplit("_", 1)[1][:-len(".deb")]
        for name, value in (("Package", "roachlife"), ("Version", VERSION),
                            ("Architecture", arch), ("Section", "games"),
                            ("Priority", "optional")):
            self.assertEqual(self.field(name), value, "the field " + name)
        maintainer = self.field("Maintainer")
        self.assertEqual(maintainer, OPTIONS.maintainer, "the maintainer set at configure time")
        self.assertRegex(maintainer, "^%s$" % MAINTAINER_FORMAT)
        description = self.field("Description").split("\n")
        self.assertRegex(description[0], r"^[a-z].{10,79}$", "the synopsis")
        self.assertGreaterEqual(len(description), 4, "the long description: %r" % description)
        for line in description[1:]:
            self.assertTrue(line.startswith(" ") and len(line) <= 80, "description line %r" % line)
        depends = self.field("Depends")
        for library in ("libc6 (>= ", "libstdc++6 (>= "):
            self.assertIn(library, depends, "Depends")

    def listing(self):
        return subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                              check=True).stdout.splitlines()

    def test_files_modes_and_owners(self):
        listing = self.listing()
        files = sorted((line.split()[0], line.split()[-1]) for line in listing
                       if not line.startswith("d"))
        self.assertEqual(files, [
            ("-rw-r--r--", "./usr/share/doc/roachlife/README"),
            ("-rw-r--r--", "./usr/share/doc/roachlife/changelog.gz"),
            ("-rw-r--r--", "./usr/share/doc/roachlife/copyright"),
            ("-rw-r--r--", "./usr/share/man/man6/roachlife.6.gz"),
            ("-rwxr-xr-x", "./usr/games/roachlife"),
        ])
        owners = {line.split()[1] for line in listing}
        self.assertEqual(owners, {"root/root"}, "owners")

    def test_copyright_is_machine_readable_and_holds_the_licence(self):
        text = self.doc("copyright").decode("utf-8")
        paragraphs = text.split("\n\n")
        self.assertEqual(paragraphs[0].split("\n")[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertIn("Upstream-Name: roachlife", paragraphs[0])
        self.assertIn("Files: *\nCopyright: 2026 the roachlife developers\nLicense: Expat",
                      text)
        licence = [p for p in paragraphs if p.startswith("License: Expat\n")]
        self.assertEqual(len(licence), 1, "one stand-alone Expat licence paragraph")
        body = licence[0].split("\n", 1)[1]
        unfolded = "\n".join("" if line == " ." else line[1:] for line in body.split("\n"))
        mit = repo_file("LICENSE").decode().split("\n\n", 2)[2]  # after title and copyright
        self.assertEqual(unfolded.strip(), mit.strip(), "the licence text in copyright")

    def test_changelog_names_this_version_and_the_maintainer(self):
        changelog = gzip.decompress(self.doc("changelog.gz")).decode("utf-8")
        self.assertRegex(changelog.split("\n")[0],
                         r"^roachlife \(%s\) unstable; urgency=medium$" % re.escape(VERSION))
        signature = re.search(r"^ -- (.*)  \w{3}, \d\d \w{3} \d{4} [\d:]{8} [+-]\d{4}$",
                              changelog, re.M)
        self.assertIsNotNone(signature, "no signature line in:\n" + changelog)
        self.assertEqual(signature[1], self.field("Maintainer"))

    def test_the_packaged_game_plays_and_is_dynamic(self):
        game = os.path.join(self.root, "usr/games/roachlife")
        segments, sections = elf_types(game)
        self.assertIn(PT_INTERP, segments, "expected a dynamically linked game")
        self.assertNotIn(SHT_SYMTAB, sections, "expected a stripped game")
        assert_declining_lives(play_two_lives(game), lives=2)

    def test_the_packaged_game_needs_only_the_c_and_cpp_runtimes(self):
        # Linked dynamically, it ships no code of theirs, and needs no notice of them.
        needed = needed_libraries(os.path.join(self.root, "usr/games/roachlife"))
        self.assertTrue(needed, "the game needs no shared library at all")
        self.assertEqual(needed - RUNTIME_LIBRARIES, set(), "shared libraries besides the runtimes")

    def test_the_readme_is_for_the_installed_game_and_its_commands_work(self):
        files = [line.split()[-1][1:] for line in self.listing() if not line.startswith("d")]
        sections = assert_players_readme(self, self.doc("README"), False, files,
                                         ["/usr/games/roachlife", "PATH"])
        self.assertIn("man roachlife", code_lines(sections["THE FULL MANUAL"]))
        # As a player runs them, the package unpacked here instead of installed.
        game = os.path.join(self.root, "usr/games/roachlife")
        commands = [command.replace("/usr/games/roachlife", game) for command in code_lines(
            sections["STARTING THE GAME"] + sections["FROM A PIPE OR A FILE"]
            + sections["THE FULL MANUAL"])]
        scratch = tempfile.mkdtemp(prefix="roachlife-deb-readme-")
        try:
            run_readme_commands(self, commands, scratch,
                                env={"MANPATH": os.path.join(self.root, "usr/share/man")})
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


def unpacked(test, tarball):
    """The archive unpacked in a scratch folder, removed after the test."""
    scratch = tempfile.mkdtemp(prefix="roachlife-tar-")
    test.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
    with tarfile.open(artifact(tarball)) as tar:
        tar.extractall(scratch)
    return scratch


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(where, name), folder)
                  for where, _, names in os.walk(folder) for name in names)


def read(*path):
    with open(os.path.join(*path), "rb") as f:
        return f.read()


class LinuxArchive(unittest.TestCase):
    name = "roachlife-%s-linux-x86_64" % VERSION

    def test_members_modes_and_contents(self):
        with tarfile.open(artifact(self.name + ".tar.gz")) as tar:
            members = {m.name: m for m in tar.getmembers()}
            expected = {self.name: 0o755, self.name + "/roachlife": 0o755,
                        self.name + "/roachlife.6": 0o644, self.name + "/README": 0o644,
                        self.name + "/LICENSE": 0o644,
                        self.name + "/THIRD-PARTY-NOTICES.txt": 0o644}
            self.assertEqual({n: m.mode for n, m in members.items()}, expected)
            self.assertEqual({(m.uid, m.gid) for m in members.values()}, {(0, 0)})
            self.assertEqual({m.mtime for m in members.values()}, {build_epoch()}, "dates")
            for inside, source in (("LICENSE", "LICENSE"), ("roachlife.6", "man/roachlife.6")):
                self.assertEqual(tar.extractfile(self.name + "/" + inside).read(),
                                 repo_file(source), inside)

    def test_the_readme_is_for_this_folder_and_its_commands_work(self):
        folder = os.path.join(unpacked(self, self.name + ".tar.gz"), self.name)
        sections = assert_players_readme(self, read(folder, "README"), False,
                                         files_under(folder), ["./roachlife"])
        self.assertIn("man ./roachlife.6", code_lines(sections["THE FULL MANUAL"]))
        self.assertRegex(sections["LICENCE"], r"GNU C Library, which is under the GNU Lesser\s+"
                         r"General Public License")
        run_readme_commands(self, code_lines(sections["STARTING THE GAME"]
                                             + sections["FROM A PIPE OR A FILE"]
                                             + sections["THE FULL MANUAL"]), folder)

    def test_it_links_only_the_runtimes_and_holds_their_notices(self):
        folder = os.path.join(unpacked(self, self.name + ".tar.gz"), self.name)
        notices = read(folder, "THIRD-PARTY-NOTICES.txt").decode("utf-8")
        packages = assert_links_only_runtimes_with_their_notices(self, "static", "linux", notices)
        self.assertIn("libc6-dev", packages, "expected the GNU C Library linked in statically")
        # Where the C library's source is, and that the release holds it.
        lgpl = "roachlife-%s-linux-x86_64-lgpl.tar.gz" % VERSION
        self.assertIn(lgpl, notices)
        self.assertTrue(os.path.isfile(artifact(lgpl)), lgpl + " is not in the release")

    def test_the_game_is_static_and_plays_as_the_packaged_one(self):
        scratch = unpacked(self, self.name + ".tar.gz")
        game = os.path.join(scratch, self.name, "roachlife")
        segments, sections = elf_types(game)
        self.assertNotIn(PT_INTERP, segments, "expected a static game, saw a dynamic loader")
        self.assertNotIn(PT_DYNAMIC, segments, "expected a static game, saw a dynamic section")
        self.assertNotIn(SHT_SYMTAB, sections, "expected a stripped game")
        packaged = os.path.join(scratch, "deb")
        subprocess.run(["dpkg-deb", "-x", artifact(deb_name()), packaged], check=True)
        # With every food declined, the rules leave only the draws (places and food
        # offers) free, so two games that both keep them play alike.
        for name, played in (("static", game),
                             ("packaged", os.path.join(packaged, "usr/games/roachlife"))):
            with self.subTest(name):
                assert_declining_lives(play_two_lives(played), lives=2)


class LgplArchive(unittest.TestCase):
    """What the LGPL asks to go with the static game: the GNU C Library's source, as
    Debian built the copy linked in, and the game's object files to link it again."""
    name = "roachlife-%s-linux-x86_64-lgpl" % VERSION

    def setUp(self):
        self.folder = os.path.join(unpacked(self, self.name + ".tar.gz"), self.name)
        text = text_of(self, read(self.folder, "README.txt"), crlf=False)
        self.sections = readme_sections(text)

    def test_the_readme_lists_what_it_holds(self):
        assert_lists_the_files(self, listed_files(self.sections["WHAT IS HERE"]),
                               files_under(self.folder))

    def test_the_games_objects_come_with_its_licence(self):
        # They are the game's code, whose MIT notice goes with every copy of it.
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "LICENSE")),
                        "expected LICENSE beside the objects, saw none")
        self.assertEqual(read(self.folder, "LICENSE"), repo_file("LICENSE"), "LICENSE")

    def test_it_holds_the_source_of_the_c_library_linked_in(self):
        linked = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libc6-dev"],
                                capture_output=True, text=True, check=True).stdout
        source = "/usr/src/glibc"
        glibc = os.path.join(self.folder, "glibc")
        self.assertEqual(files_under(glibc), files_under(source), "the files of glibc/")
        for name in files_under(source):
            self.assertEqual(read(glibc, name), read(source, name), name)
        with open(os.path.join(glibc, "debian", "changelog")) as f:
            newest = f.readline()
        self.assertTrue(newest.startswith("glibc (%s) " % linked),
                        "expected the source of libc6-dev %s, saw: %s" % (linked, newest))

    def test_its_objects_link_again_into_the_released_game(self):
        commands = code_lines(self.sections["LINKING THE GAME AGAIN"])
        self.assertRegex(commands[0], r"^g\+\+ -static -o roachlife ", "the first command")
        subprocess.run(["sh", "-c", commands[0] + " && strip roachlife"], cwd=self.folder,
                       check=True)
        released = os.path.join(unpacked(self, "roachlife-%s-linux-x86_64.tar.gz" % VERSION),
                                "roachlife-%s-linux-x86_64" % VERSION, "roachlife")
        self.assertEqual(read(self.folder, "roachlife"), read(released),
                         "the game linked again from the objects, stripped, against the released one")


class WindowsArchive(unittest.TestCase):
    name = "roachlife-%s-windows-x86_64" % VERSION

    def read(self, name):
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            return archive.read(self.name + "/" + name)

    def test_the_readme_is_for_windows(self):
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            files = [name.split("/", 1)[1] for name in archive.namelist()]
        sections = assert_players_readme(self, self.read("README.txt"), True, files,
                                         ["roachlife.exe", "Windows Terminal", "console window"])
        self.assertIn("Ctrl+Break", sections["STARTING THE GAME"])

    def test_it_links_only_the_runtimes_and_holds_their_notices(self):
        notices = text_of(self, self.read("THIRD-PARTY-NOTICES.txt"), crlf=True)
        packages = assert_links_only_runtimes_with_their_notices(
            self, "windows-release", "windows", notices)
        self.assertIn("mingw-w64-x86-64-dev", packages, "expected the MinGW-w64 runtime linked in")

    def test_members_and_contents(self):
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            names = sorted(archive.namelist())
            self.assertEqual(names, [self.name + "/LICENSE.txt", self.name + "/README.txt",
                                     self.name + "/THIRD-PARTY-NOTICES.txt",
                                     self.name + "/roachlife.exe"])
            data = archive.read(self.name + "/LICENSE.txt")
            self.assertEqual(data, with_crlf(repo_file("LICENSE")), "LICENSE.txt")
            self.assertNotRegex(data, rb"[^\r]\n", "LICENSE.txt has a line end without CR")
            exe = archive.read(self.name + "/roachlife.exe")
            assert_dated_at_the_last_commit(self, archive)
        self.assertEqual(exe[:2], b"MZ", "roachlife.exe is not an MZ executable")
        pe, = struct.unpack_from("<I", exe, 0x3C)
        self.assertEqual(exe[pe:pe + 4], b"PE\0\0", "roachlife.exe has no PE header")
        machine, = struct.unpack_from("<H", exe, pe + 4)
        self.assertEqual(machine, 0x8664, "roachlife.exe's machine")
        imports = re.findall(rb"[A-Za-z0-9_+-]+\.dll", exe, re.I)
        self.assertFalse({i.lower() for i in imports} & {b"libstdc++-6.dll", b"libgcc_s_seh-1.dll",
                                                       b"libwinpthread-1.dll"},
                         "roachlife.exe needs MinGW's DLLs: %r" % sorted(set(imports)))


class WebArtifacts(unittest.TestCase):
    name = "roachlife-%s-web" % VERSION

    def zip_files(self):
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            return {name.split("/", 1)[1]: archive.read(name) for name in archive.namelist()}

    def test_the_zip_holds_the_site_the_single_page_and_a_readme(self):
        site = os.path.join(OPTIONS.web, "site")
        expected = {name: read(site, name) for name in files_under(site)}
        self.assertEqual(expected.get("LICENSE.txt"), repo_file("LICENSE"), "the site's LICENSE.txt")
        # What the site's index.html says to open where a browser will not play it from disk.
        expected["roachlife.html"] = read(OPTIONS.web, "roachlife.html")
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            seen = {name: archive.read(name) for name in archive.namelist()}
            assert_dated_at_the_last_commit(self, archive)
        self.assertEqual(sorted(seen), sorted(self.name + "/" + name
                                              for name in [*expected, "README.txt"]),
                         "the web zip's files")
        for name, data in expected.items():
            self.assertEqual(seen[self.name + "/" + name], data, name)

    def test_the_readme_is_for_the_browser(self):
        files = self.zip_files()
        sections = assert_players_readme(self, files["README.txt"], False, list(files),
                                         ["roachlife.html", "index.html"])
        self.assertIn("Ctrl+C does nothing in the page", sections["IN THE PAGE"])

    def test_every_file_not_ours_comes_with_its_notice(self):
        files = self.zip_files()
        notices = files["THIRD-PARTY-NOTICES.txt"].decode("utf-8")
        packages = npm_packages(os.path.join(OPTIONS.web, "npm", "node_modules"))
        from_npm = {name: npm_package_of(data, name, packages) for name, data in files.items()}
        from_npm = {name: package for name, package in from_npm.items() if package}
        self.assertEqual(sorted(from_npm), ["addon-fit.js", "xterm.css", "xterm.js"],
                         "the files that came from npm")
        for package in set(from_npm.values()):
            assert_holds_in_full(self, notices, os.path.join(packages[package], "LICENSE"),
                                 "the licence of " + package)
            version = json.loads(read(packages[package], "package.json"))["version"]
            self.assertIn("%s %s" % (package, version), notices)
        # The program's runtime and C library, which Emscripten compiles in.
        assert_holds_in_full(self, notices, os.path.join(emscripten_root(), "system", "lib",
                                                         "libc", "musl", "COPYRIGHT"),
                             "musl's licence")
        self.assertRegex(notices, r"Copyright:\n +\d{4}-\d{4} +The Emscripten Authors")

    def test_the_single_page_is_the_built_one_with_its_licence_and_notices(self):
        with open(artifact("roachlife-%s.html" % VERSION), "rb") as f:
            page = f.read()
        with open(os.path.join(OPTIONS.web, "roachlife.html"), "rb") as f:
            built = f.read()
        self.assertEqual(page, built, "the single page differs from build/web/roachlife.html")
        # Its first comment, right after the doctype, is the game's licence, and the next
        # the notices of the code in it that is not ours, as the site has them.
        def comment(text):
            return b"<!--\n" + text.replace(b"--", b"- -") + b"-->\n"
        start = (b"<!DOCTYPE html>\n" + comment(b"roachlife %s\n\n" % VERSION.encode()
                                                 + repo_file("LICENSE"))
                 + comment(self.zip_files()["THIRD-PARTY-NOTICES.txt"]))
        self.assertTrue(page.startswith(start), "expected the page to start with the doctype, "
                        "the licence and the notices, saw %r" % page[:200])


class PlayersReadmes(unittest.TestCase):
    def test_they_share_the_rules_and_the_keys_word_for_word(self):
        with zipfile.ZipFile(artifact("roachlife-%s-windows-x86_64.zip" % VERSION)) as archive:
            windows = archive.read("roachlife-%s-windows-x86_64/README.txt" % VERSION)
        with zipfile.ZipFile(artifact("roachlife-%s-web.zip" % VERSION)) as archive:
            web = archive.read("roachlife-%s-web/README.txt" % VERSION)
        name = "roachlife-%s-linux-x86_64" % VERSION
        with tarfile.open(artifact(name + ".tar.gz")) as tar:
            linux = tar.extractfile(name + "/README").read()
        deb = subprocess.run(["dpkg-deb", "--fsys-tarfile", artifact(deb_name())],
                             capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(deb)) as tar:
            packaged = tar.extractfile("./usr/share/doc/roachlife/README").read()
        readmes = {"deb": packaged, "linux": linux, "windows": windows, "web": web}
        for heading in ("HOW TO PLAY", "KEYS"):
            texts = {edition: readme_sections(text_of(self, data, edition == "windows"))
                     .get(heading) for edition, data in readmes.items()}
            self.assertEqual(len(set(texts.values())), 1, "the section %s differs: %r"
                             % (heading, texts))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", default=OPTIONS.dist)
    parser.add_argument("--web", default=OPTIONS.web)
    parser.add_argument("--build", default=OPTIONS.build,
                        help="the folder of the builds make dist made (their linker maps)")
    parser.add_argument("--maintainer", default=DEFAULT_MAINTAINER)
    args, rest = parser.parse_known_args()
    OPTIONS.dist, OPTIONS.web, OPTIONS.maintainer = args.dist, args.web, args.maintainer
    OPTIONS.build = args.build
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
