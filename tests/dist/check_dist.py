#!/usr/bin/env python3
"""Checks the release artifacts that `make dist` put in build/dist/: the names and
contents of every archive, the Debian package's files and control fields, that the
Linux game is static and plays a game as the packaged (dynamic) one does, and the
checksums.

usage: check_dist.py [--dist build/dist] [--maintainer "Name <address>"]
                     [--web build/web]
"""

import argparse
import gzip
import hashlib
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

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import PipeGame, assert_declining_lives  # noqa: E402
from texts import FOOD_QUESTION, NOTHING_HERE  # noqa: E402

# The maintainer that make package sets when it is given none.
DEFAULT_MAINTAINER = "roachlife developers <roachlife@example.org>"
OPTIONS = argparse.Namespace(dist=os.path.join(REPO, "build", "dist"),
                             maintainer=DEFAULT_MAINTAINER,
                             web=os.path.join(REPO, "build", "web"))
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


def masked(output):
    """The output without what the draws choose: place names and the food offers."""
    kept = []
    for line in output.split(b"\r\n"):
        if line.startswith(b"YOU ARE NOW "):
            kept.append(b"YOU ARE NOW <PLACE>")
        elif not (line.startswith(b"YOU SEE SOME ") or line == FOOD_QUESTION.encode()
                  or line == NOTHING_HERE.encode()):
            kept.append(line)
    return b"\r\n".join(kept)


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

    def test_files_modes_and_owners(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout.splitlines()
        files = sorted((line.split()[0], line.split()[-1]) for line in listing
                       if not line.startswith("d"))
        self.assertEqual(files, [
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


class LinuxArchive(unittest.TestCase):
    name = "roachlife-%s-linux-x86_64" % VERSION

    def test_members_modes_and_contents(self):
        with tarfile.open(artifact(self.name + ".tar.gz")) as tar:
            members = {m.name: m for m in tar.getmembers()}
            expected = {self.name: 0o755, self.name + "/roachlife": 0o755,
                        self.name + "/roachlife.6": 0o644, self.name + "/README.md": 0o644,
                        self.name + "/LICENSE": 0o644}
            self.assertEqual({n: m.mode for n, m in members.items()}, expected)
            self.assertEqual({(m.uid, m.gid) for m in members.values()}, {(0, 0)})
            self.assertEqual({m.mtime for m in members.values()}, {build_epoch()}, "dates")
            for inside, source in (("README.md", "README.md"), ("LICENSE", "LICENSE"),
                                   ("roachlife.6", "man/roachlife.6")):
                self.assertEqual(tar.extractfile(self.name + "/" + inside).read(),
                                 repo_file(source), inside)

    def test_the_game_is_static_and_plays_as_the_packaged_one(self):
        scratch = tempfile.mkdtemp(prefix="roachlife-tar-")
        try:
            with tarfile.open(artifact(self.name + ".tar.gz")) as tar:
                tar.extractall(scratch)
            game = os.path.join(scratch, self.name, "roachlife")
            segments, sections = elf_types(game)
            self.assertNotIn(PT_INTERP, segments, "expected a static game, saw a dynamic loader")
            self.assertNotIn(PT_DYNAMIC, segments, "expected a static game, saw a dynamic section")
            self.assertNotIn(SHT_SYMTAB, sections, "expected a stripped game")
            packaged = os.path.join(scratch, "deb")
            subprocess.run(["dpkg-deb", "-x", artifact(deb_name()), packaged], check=True)
            static_output = play_two_lives(game)
            dynamic_output = play_two_lives(os.path.join(packaged, "usr/games/roachlife"))
            assert_declining_lives(static_output, lives=2)
            self.assertEqual(masked(static_output), masked(dynamic_output),
                             "the static game's output, the draws masked, against the packaged one's")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


class WindowsArchive(unittest.TestCase):
    name = "roachlife-%s-windows-x86_64" % VERSION

    def test_members_and_contents(self):
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            names = sorted(archive.namelist())
            self.assertEqual(names, [self.name + "/LICENSE.txt", self.name + "/README.txt",
                                     self.name + "/roachlife.exe"])
            for inside, source in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
                data = archive.read(self.name + "/" + inside)
                self.assertEqual(data, with_crlf(repo_file(source)), inside)
                self.assertNotRegex(data, rb"[^\r]\n", inside + " has a line end without CR")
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

    def test_the_zip_holds_the_site_and_the_licence(self):
        site = os.path.join(OPTIONS.web, "site")
        expected = {}
        for directory, _, files in os.walk(site):
            for file in files:
                path = os.path.join(directory, file)
                with open(path, "rb") as f:
                    expected[self.name + "/" + os.path.relpath(path, site)] = f.read()
        self.assertEqual(expected.get(self.name + "/LICENSE.txt"), repo_file("LICENSE"),
                         "the site's LICENSE.txt")
        with zipfile.ZipFile(artifact(self.name + ".zip")) as archive:
            seen = {name: archive.read(name) for name in archive.namelist()}
            assert_dated_at_the_last_commit(self, archive)
        self.assertEqual(sorted(seen), sorted(expected), "the web zip's files")
        for name, data in expected.items():
            self.assertEqual(seen[name], data, name)

    def test_the_single_page_is_the_built_one_with_its_licence(self):
        with open(artifact("roachlife-%s.html" % VERSION), "rb") as f:
            page = f.read()
        with open(os.path.join(OPTIONS.web, "roachlife.html"), "rb") as f:
            built = f.read()
        self.assertEqual(page, built, "the single page differs from build/web/roachlife.html")
        # Its first comment, right after the doctype, is the game's licence.
        notice = b"<!--\nroachlife %s\n\n" % VERSION.encode() + \
            repo_file("LICENSE").replace(b"--", b"- -") + b"-->\n"
        self.assertTrue(page.startswith(b"<!DOCTYPE html>\n" + notice),
                        "expected the page to start with the doctype and the licence, saw %r"
                        % page[:200])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", default=OPTIONS.dist)
    parser.add_argument("--web", default=OPTIONS.web)
    parser.add_argument("--maintainer", default=DEFAULT_MAINTAINER)
    args, rest = parser.parse_known_args()
    OPTIONS.dist, OPTIONS.web, OPTIONS.maintainer = args.dist, args.web, args.maintainer
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
