#!/usr/bin/env python3
"""check_copies.py against copies changed on purpose: every change of a word in a copy
is found and named, and changes of markup alone are not. Run by make lint."""

import unittest

import check_copies

# (copy, text in it, the text put instead): each changes what the copy says.
CHANGED_WORDS = [
    ("README.md", "| Esc | clear the line |", "| Esc | clears the line |"),
    ("README.md", "a hunger level above 19 kills you", "a hunger level above 20 kills you"),
    ("README.md", "| 30 or more | `SUPER` |", "| 30 or more | `SUPER` |\n| 40 or more | `MEGA` |"),
    ("man/roachlife.6", ".BR Home \", \" End", ".BR Home \", \" End \", \" PageUp"),
    ("man/roachlife.6", "Only an upper-case\n.B Y\n", "Only an upper-case\n.B N\n"),
    ("man/roachlife.6", "\nand so a no.\n", "\nand so a yes.\n"),
    ("web/index.html", "<kbd>Delete</kbd>,", ""),
    ("web/index.html", "by a row", "by a page"),
]
# Each says the same words in other markup, case or line breaks.
CHANGED_MARKUP = [
    ("README.md", "| key | does |", "| the key | what it does |"),
    ("README.md", "| Esc | clear the line |", "| `Esc` | Clear\nthe line. |"),
    ("man/roachlife.6", ".BR Left \", \" Right", ".B Left,\n.B Right"),
    ("man/roachlife.6", ".B Backspace\n", ".I Backspace\n"),
    ("web/index.html", "<kbd>&larr;</kbd>", "<kbd>Left</kbd>"),
    ("web/index.html", "<kbd>Tab</kbd>.", "<kbd>TAB</kbd>\n."),
]


def reading(copy, old, new):
    """The repository's files, with old put as new in copy."""
    text = check_copies.read(copy)
    if old not in text:
        raise AssertionError("expected %r in %s: the table here is out of date" % (old, copy))
    changed = text.replace(old, new, 1)
    return lambda name: changed if name == copy else check_copies.read(name)


class CheckCopiesTest(unittest.TestCase):
    def test_the_copies_agree_with_their_sources(self):
        self.assertEqual(list(check_copies.problems()), [])

    def test_a_changed_word_is_found_in_its_copy(self):
        for copy, old, new in CHANGED_WORDS:
            with self.subTest(copy=copy, new=new):
                found = list(check_copies.problems(reading(copy, old, new)))
                self.assertEqual(len(found), 1, "expected one difference, saw %r" % found)
                self.assertTrue(found[0].startswith(copy + ": its copy of doc/"), found[0])

    def test_markup_alone_changes_nothing(self):
        for copy, old, new in CHANGED_MARKUP:
            with self.subTest(copy=copy, new=new):
                self.assertEqual(list(check_copies.problems(reading(copy, old, new))), [])

    def test_a_copy_without_its_markers_is_named(self):
        read = reading("man/roachlife.6", '.\\" doc/keys.txt\n', "")
        with self.assertRaisesRegex(SystemExit, "man/roachlife.6: 'end doc/keys.txt' without"):
            list(check_copies.problems(read))
        both = reading("README.md", "<!-- doc/about.txt -->", "")
        text = both("README.md").replace("<!-- end doc/about.txt -->", "")
        self.assertEqual(list(check_copies.problems(
            lambda name: text if name == "README.md" else check_copies.read(name))),
            ["README.md: no copy of doc/about.txt between its markers"])


if __name__ == "__main__":
    unittest.main()
