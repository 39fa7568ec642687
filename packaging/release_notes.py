#!/usr/bin/env python3
"""Puts a release together from the artifacts of its builds:

    release_notes.py --version V --out DIR --notes FILE [--page URL] FOLDER...

Each FOLDER is one build's artifacts with their SHA256SUMS (make dist's build/dist/,
the Mac's, ...). Every artifact's checksum is checked; the artifacts are copied into
DIR with one SHA256SUMS of them all, and the notes (FILE, Markdown) say, for each,
what it is and the one command that installs or starts it. An artifact of another version, or one
these notes do not know, stops it, so that no release goes out unexplained.
"""

import argparse
import hashlib
import re
import shutil
import sys
from pathlib import Path

# (the artifact's name, with {v} for the version; what it is; the command, or None)
ARTIFACTS = [
    ("roachlife_{v}_amd64.deb",
     "The Debian package, for Debian 12 and later on x86-64: the game in /usr/games "
     "and its manual page.",
     "sudo apt install ./roachlife_{v}_amd64.deb && roachlife"),
    ("roachlife-{v}-linux-x86_64.tar.gz",
     "The game for any x86-64 Linux, linked statically, with its manual page.",
     "tar xzf roachlife-{v}-linux-x86_64.tar.gz && ./roachlife-{v}-linux-x86_64/roachlife"),
    ("roachlife-{v}-linux-x86_64-lgpl.tar.gz",
     "For the tarball's game: the GNU C Library's source and the game's object files, "
     "to link it again with a changed C library, as the LGPL asks.",
     None),
    ("roachlife-{v}-macos-universal.tar.gz",
     "The game for macOS 11 or later, on Apple silicon and Intel alike, with its "
     "manual page (not signed by Apple: its README says how to open it).",
     "tar xzf roachlife-{v}-macos-universal.tar.gz && ./roachlife-{v}-macos-universal/roachlife"),
    ("roachlife-{v}-windows-x86_64.zip",
     "The game for 64-bit Windows, for the Command Prompt, PowerShell or Windows "
     "Terminal (in PowerShell):",
     "Expand-Archive roachlife-{v}-windows-x86_64.zip -DestinationPath .; "
     ".\\roachlife-{v}-windows-x86_64\\roachlife.exe"),
    ("roachlife-{v}-web.zip",
     "The web edition as a static site for any web host, and as one page to open from "
     "disk (roachlife.html); to try the site on this machine:",
     "unzip roachlife-{v}-web.zip && python3 -m http.server -d roachlife-{v}-web"),
    ("roachlife-{v}.html",
     "The web edition in one file: open it in a browser, from disk.",
     None),
]
SUMS = "SHA256SUMS"


def digest(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


def checked_artifacts(folders: list[Path]) -> dict[str, Path]:
    """Every artifact of the folders, by name, each checked against its folder's sums."""
    found = {}
    for folder in folders:
        sums = {}
        for line in (folder / SUMS).read_text(encoding="ascii").splitlines():
            value, name = re.fullmatch(r"([0-9a-f]{64}) [ *](.+)", line).groups()
            sums[name] = value
        files = sorted(p.name for p in folder.iterdir() if p.name != SUMS)
        if files != sorted(sums):
            sys.exit("%s: %s lists %s, the folder holds %s" % (folder, SUMS, sorted(sums), files))
        for name in files:
            if digest(folder / name) != sums[name]:
                sys.exit("%s: %s does not match its checksum" % (folder, name))
            if name in found:
                sys.exit("%s is in both %s and %s" % (name, found[name].parent, folder))
            found[name] = folder / name
    return found


def notes(version: str, names: list[str], page: str | None) -> str:
    known = {pattern.format(v=version): (what, command) for pattern, what, command in ARTIFACTS}
    unknown = sorted(set(names) - set(known))
    if unknown:
        sys.exit("no note for %s (of version %s?)" % (", ".join(unknown), version))
    lines = ["roachlife %s" % version, ""]
    if page:
        lines += ["Play it in the browser: %s" % page, ""]
    for pattern, _, _ in ARTIFACTS:
        name = pattern.format(v=version)
        if name not in names:
            continue
        what, command = known[name]
        lines += ["**%s**: %s" % (name, what), ""]
        if command:
            lines += ["    " + command.format(v=version), ""]
    lines += ["**%s**: the checksums of them all; check a download with" % SUMS, "",
              "    sha256sum --check --ignore-missing %s" % SUMS, ""]
    return "\n".join(lines)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--version", required=True, help="the game's version, as 1.0.0")
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--notes", type=Path, required=True)
    parser.add_argument("--page", help="where the page is published")
    parser.add_argument("folders", type=Path, nargs="+")
    args = parser.parse_args()
    artifacts = checked_artifacts(args.folders)
    text = notes(args.version, list(artifacts), args.page)
    if args.out.exists():
        shutil.rmtree(args.out)
    args.out.mkdir(parents=True)
    for name, path in sorted(artifacts.items()):
        shutil.copyfile(path, args.out / name)
    (args.out / SUMS).write_text("".join("%s  %s\n" % (digest(path), name)
                                         for name, path in sorted(artifacts.items())),
                                 encoding="ascii")
    args.notes.write_text(text, encoding="utf-8")
    print(text)


if __name__ == "__main__":
    main()
