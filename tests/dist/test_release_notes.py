#!/usr/bin/env python3
"""Tests of packaging/release_notes.py, which puts a release together: on folders of
artifacts made up for each case, and, where make dist has made them (--dist), on the
real ones, whose notes' commands are run as a newcomer would run them.

usage: test_release_notes.py [--dist build/dist] [tests ...]
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
NOTES = REPO / "packaging" / "release_notes.py"
sys.path.insert(0, str(REPO / "tests" / "support"))
from texts import FAREWELL  # noqa: E402

VERSION = "1.2.3"
DIST = None  # make dist's folder, from the command line


def release(folders, out, version=VERSION):
    """Runs release_notes.py; returns (its exit status, its standard error, the notes)."""
    notes = out.parent / "notes.md"
    done = subprocess.run([sys.executable, str(NOTES), "--version", version, "--out", str(out),
                           "--notes", str(notes), *map(str, folders)],
                          capture_output=True, text=True)
    return done.returncode, done.stderr, notes.read_text() if notes.exists() else None


def folder(root, name, files, sums=None):
    """A folder of artifacts {name: bytes} with their SHA256SUMS, or with the sums given
    ({name: bytes whose digest is listed})."""
    where = root / name
    where.mkdir()
    for file, data in files.items():
        (where / file).write_bytes(data)
    listed = files if sums is None else sums
    (where / "SHA256SUMS").write_text("".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), file)
                                              for file, data in listed.items()))
    return where


class MadeUpArtifactsTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = Path(scratch.name)

    def test_a_release_of_two_builds(self):
        linux = folder(self.root, "linux", {"roachlife_1.2.3_amd64.deb": b"deb",
                                            "roachlife-1.2.3.html": b"page"})
        macos = folder(self.root, "macos", {"roachlife-1.2.3-macos-universal.tar.gz": b"mac"})
        status, errors, notes = release([linux, macos], self.root / "out")
        self.assertEqual(status, 0, errors)
        out = self.root / "out"
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         ["SHA256SUMS", "roachlife-1.2.3-macos-universal.tar.gz",
                          "roachlife-1.2.3.html", "roachlife_1.2.3_amd64.deb"])
        check = subprocess.run(["sha256sum", "--check", "SHA256SUMS"], cwd=out,
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, "the release's SHA256SUMS:\n" + check.stdout)
        self.assertEqual(check.stdout.count(": OK"), 3, check.stdout)
        # Each artifact named in the order of the table, the package with its command.
        named = [line.split("**")[1] for line in notes.splitlines() if line.startswith("**")]
        self.assertEqual(named, ["roachlife_1.2.3_amd64.deb",
                                 "roachlife-1.2.3-macos-universal.tar.gz",
                                 "roachlife-1.2.3.html", "SHA256SUMS"])
        self.assertIn("    sudo apt install ./roachlife_1.2.3_amd64.deb && roachlife",
                      notes.splitlines())

    def test_a_release_that_cannot_be_explained_stops(self):
        deb = {"roachlife_1.2.3_amd64.deb": b"deb"}
        # (case, the folders' (files, sums or None), what the error must name)
        cases = [
            ("a file unlike its checksum", [(deb, {"roachlife_1.2.3_amd64.deb": b"other"})],
             "does not match its checksum"),
            ("a file its sums do not list", [({**deb, "extra.txt": b"x"}, deb)], "extra.txt"),
            ("an artifact without a note", [({"roachlife-1.2.3-beos.zip": b"x"}, None)],
             "roachlife-1.2.3-beos.zip"),
            ("an artifact of another version", [({"roachlife_1.2.4_amd64.deb": b"x"}, None)],
             "roachlife_1.2.4_amd64.deb"),
            ("one artifact in two builds", [(deb, None), (deb, None)], "in both"),
        ]
        for number, (case, builds, named) in enumerate(cases):
            with self.subTest(case):
                root = self.root / str(number)
                root.mkdir()
                folders = [folder(root, "build%d" % i, files, sums)
                           for i, (files, sums) in enumerate(builds)]
                status, errors, _ = release(folders, root / "out")
                self.assertNotEqual(status, 0, "expected a failure, saw none")
                self.assertIn(named, errors)
                self.assertFalse((root / "out").exists(), "expected no release made")


@unittest.skipUnless(DIST or "--dist" in sys.argv, "make dist's artifacts not given (--dist)")
class MakeDistTest(unittest.TestCase):
    """The notes of make dist's artifacts, and their commands where a newcomer runs one
    on this machine: the tarball's game, started in a folder of its own, plays."""

    def test_the_tarballs_command_starts_the_game(self):
        version = next(p.name for p in Path(DIST).iterdir()
                       if p.name.endswith("-linux-x86_64.tar.gz")).split("-")[1]
        with tempfile.TemporaryDirectory() as scratch:
            status, errors, notes = release([DIST], Path(scratch) / "out", version)
            self.assertEqual(status, 0, errors)
            command = next(line.strip() for line in notes.splitlines()
                           if line.startswith("    tar xzf") and "-linux-" in line)
            # Run where the release's files are, as after a download of the tarball.
            done = subprocess.run(command, shell=True, cwd=Path(scratch) / "out",
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout.split(b"\n")[-2], FAREWELL.encode() + b"\r",
                             "the last line of the game the notes start")


def main():
    global DIST
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", help="make dist's folder (build/dist)")
    options, rest = parser.parse_known_args()
    DIST = options.dist and os.path.abspath(options.dist)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
