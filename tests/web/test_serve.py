#!/usr/bin/env python3
"""web/serve.py: which Accept-Encoding headers get a file's gzipped copy."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
from serve import takes_gzip  # noqa: E402

CASES = [
    ("gzip, deflate, br", True),
    ("br, gzip;q=0.5", True),
    ("GZIP", True),
    ("*", True),
    ("gzip;q=0", False),
    ("gzip; q=0.000", False),
    ("identity", False),
    ("", False),
]


class AcceptEncoding(unittest.TestCase):
    def test_gzip_only_where_taken(self):
        for header, taken in CASES:
            with self.subTest(header=header):
                self.assertEqual(takes_gzip(header), taken,
                                 "expected %r to %s gzip" % (header, "take" if taken else "refuse"))


if __name__ == "__main__":
    unittest.main()
