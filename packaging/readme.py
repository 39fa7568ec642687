#!/usr/bin/env python3
"""Writes the README of one release artifact:

    readme.py --edition deb|linux|macos|windows|web|lgpl --version V --out FILE

packaging/readme/<edition>.txt is the artifact's own text: a player's README for each
edition of the game, and the README of the archive of the GNU C Library's source that
goes with the static Linux game (lgpl). The parts that the players' READMEs share (the
rules, the keys, the game on a stream) are written once, in packaging/readme/rules.txt,
keys.txt and stream.txt, and stand in them as @RULES@, @KEYS@ and @STREAM@; the rules
and keys hold in turn the texts of doc/ that every copy of them shares (see
doc/check_copies.py). @VERSION@ is the game's version. Every README is written with LF
line ends; make dist gives the Windows zip's texts their CR LF.
"""

import argparse
from pathlib import Path

TEXTS = Path(__file__).resolve().parent / "readme"
DOC = TEXTS.parent.parent / "doc"
EDITIONS = ("deb", "linux", "macos", "windows", "web", "lgpl")
SHARED = {"@RULES@": TEXTS / "rules.txt", "@KEYS@": TEXTS / "keys.txt",
          "@STREAM@": TEXTS / "stream.txt", "@ABOUT@": DOC / "about.txt",
          "@RATINGS@": DOC / "ratings.txt", "@ANSWERS@": DOC / "answers.txt",
          "@KEYTABLE@": DOC / "keys.txt"}


def text(path: Path) -> str:
    return path.read_text(encoding="ascii")


def player_readme(edition: str, version: str) -> str:
    readme = text(TEXTS / (edition + ".txt"))
    for marker, path in SHARED.items():
        # Each part stands on a line of its own and ends its own last line; a part
        # stands only in the parts before it in SHARED.
        readme = readme.replace(marker + "\n", text(path))
    readme = readme.replace("@VERSION@", version)
    if "@" in readme:
        left = readme[readme.index("@"):].split("\n", 1)[0]
        raise SystemExit("%s.txt: unknown marker in %r" % (edition, left))
    return underlined(readme)


def underlined(readme: str) -> str:
    """The title's underline as long as the title, whatever the version's length."""
    lines = readme.split("\n")
    for i in range(1, len(lines)):
        if lines[i] and lines[i - 1] and set(lines[i]) == {"="}:
            lines[i] = "=" * len(lines[i - 1])
    return "\n".join(lines)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--edition", choices=EDITIONS, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    readme = player_readme(args.edition, args.version)
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        out.write(readme)


if __name__ == "__main__":
    main()
