#!/usr/bin/env python3
"""Checks that every copy of the rules and keys says, word for word, what doc/ says.

The texts in doc/*.txt are the one source: the game's story (about.txt), its ratings
(ratings.txt), how to answer (answers.txt), the line editor's keys (keys.txt) and the
page's short help (brief.txt). The players' READMEs of the release artifacts are made
from them (packaging/readme.py); the README, the manual page and the page carry copies
in their own markup, each between two comments that name its source:

    <!-- doc/keys.txt --> ... <!-- end doc/keys.txt -->      Markdown and HTML
    .\\" doc/keys.txt ... .\\" end doc/keys.txt                roff

Only the words are compared: markup, case, line breaks and the punctuation around a word
are not, nor a Markdown table's header row. To change a rule or a key, change its text in
doc/ and then each copy that this check names. Run by make lint; exits 1 on a difference.
"""

import html
import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
# Each copy, and the texts of doc/ it must carry.
COPIES = {
    "README.md": ("about", "ratings", "answers", "keys"),
    "man/roachlife.6": ("about", "ratings", "answers", "keys"),
    "web/index.html": ("brief",),
}
MARKER = re.compile(r'(?:<!--|\.\\")\s*(end )?doc/([a-z]+)\.txt\s*(?:-->)?')
# What stands around a word without being part of it.
AROUND = ".,;:!?()\"'`*|"
# The page writes the arrow keys as arrows.
ARROWS = {"\u2190": "Left", "\u2192": "Right", "\u2191": "Up", "\u2193": "Down"}
ROFF_ESCAPES = {r"\(lq": '"', r"\(rq": '"', r"\(dq": '"', r"\(aq": "'", r"\-": "-", r"\&": "",
                r"\e": "\\", r"\fB": "", r"\fI": "", r"\fR": "", r"\fP": ""}
# Font macros: one font for all arguments, or fonts alternating between them.
ROFF_ONE_FONT = {".B", ".I", ".SM", ".SB"}
ROFF_ALTERNATING = {".BR", ".RB", ".IR", ".RI", ".BI", ".IB"}


def markdown_text(text):
    lines = text.split("\n")
    kept = []
    for i, line in enumerate(lines):
        is_rule = re.fullmatch(r"\|[-| :]+\|", line.strip())
        is_header = i + 1 < len(lines) and re.fullmatch(r"\|[-| :]+\|", lines[i + 1].strip())
        if not (is_rule or is_header):
            kept.append(line)
    return re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", "\n".join(kept))


def roff_arguments(line):
    """A macro line's arguments, as roff splits them: at blanks, a quoted one whole."""
    return [quoted if quoted or not bare else bare
            for quoted, bare in re.findall(r'"((?:[^"]|"")*)"|(\S+)', line)]


def roff_text(text):
    words = []
    for line in text.split("\n"):
        macro, _, rest = line.partition(" ")
        if macro in ROFF_ONE_FONT:
            line = " ".join(roff_arguments(rest))
        elif macro in ROFF_ALTERNATING:
            line = "".join(roff_arguments(rest))
        elif line.startswith((".", "'")):
            continue  # a paragraph, a list's item, an indent, a comment: no words
        for escape, replacement in ROFF_ESCAPES.items():
            line = line.replace(escape, replacement)
        words.append(line)
    return "\n".join(words)


def html_text(text):
    text = html.unescape(re.sub(r"<[^>]*>", " ", text))
    for arrow, name in ARROWS.items():
        text = text.replace(arrow, " %s " % name)
    return text


READERS = {".md": markdown_text, ".6": roff_text, ".html": html_text}


def words(text):
    found = (word.strip(AROUND).casefold() for word in text.split())
    return [word for word in found if word]


def spans(name, text):
    """{source: the text between its two markers} of one copy."""
    found, open_at = {}, {}
    for marker in MARKER.finditer(text):
        ending, source = marker[1], marker[2]
        if not ending:
            open_at[source] = marker.end()
        elif source in open_at:
            found[source] = text[open_at.pop(source):marker.start()]
        else:
            raise SystemExit("%s: 'end doc/%s.txt' without its start" % (name, source))
    if open_at:
        raise SystemExit("%s: doc/%s.txt has no end marker" % (name, next(iter(open_at))))
    return found


def difference(source, copy):
    """Where two word lists part, shown as a few words of each; None if they agree."""
    if source == copy:
        return None
    at = next((i for i, (a, b) in enumerate(zip(source, copy)) if a != b),
              min(len(source), len(copy)))
    start = max(0, at - 4)
    return ("  source: ...%s\n  copy:   ...%s" % (" ".join(source[start:at + 6]) or "(end)",
                                                 " ".join(copy[start:at + 6]) or "(end)"))


def read(name):
    return (REPO / name).read_text(encoding="utf-8")


def problems(read=read):
    """What differs, copy by copy; read(path) gives a file's text, the repository's
    own unless a test gives others."""
    for name, needed in COPIES.items():
        found = spans(name, read(name))
        for source in needed:
            if source not in found:
                yield "%s: no copy of doc/%s.txt between its markers" % (name, source)
                continue
            reader = READERS[Path(name).suffix]
            differs = difference(words(read("doc/%s.txt" % source)),
                                 words(reader(found[source])))
            if differs:
                yield "%s: its copy of doc/%s.txt differs\n%s" % (name, source, differs)


def main():
    found = list(problems())
    for problem in found:
        print("check_copies.py: " + problem, file=sys.stderr)
    if found:
        sys.exit(1)
    print("ok: %d copies say what doc/ says" % len(COPIES))


if __name__ == "__main__":
    main()
