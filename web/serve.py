#!/usr/bin/env python3
"""Serves the web edition's site on this machine, as `make web-serve` does:

    serve.py --directory build/web/site [--port 8000]

A port of 0 takes any free one. Every file goes with its type: Python's table of types
may lack the web app manifest's (and, on older systems, the .wasm's), and a browser
ignores a manifest served as anything but JSON. A file with a gzipped copy beside it
(name.gz) goes as that copy to a browser that takes gzip.
"""

import argparse
import functools
import http.server
import os

TYPES = {".webmanifest": "application/manifest+json", ".wasm": "application/wasm",
         ".js": "text/javascript", ".svg": "image/svg+xml"}


def takes_gzip(accept_encoding: str) -> bool:
    """Whether an Accept-Encoding header takes gzip: named (or "*") without q=0."""
    for coding in accept_encoding.split(","):
        name, *parameters = [part.strip() for part in coding.split(";")]
        refused = any(p.replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000")
                      for p in parameters)
        if name.lower() in ("gzip", "*") and not refused:
            return True
    return False


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        """A file's gzipped copy beside it (name.gz), where the browser takes gzip."""
        path = self.translate_path(self.path)
        packed = path + ".gz"
        if (not takes_gzip(self.headers.get("Accept-Encoding", "")) or not os.path.isfile(path)
                or not os.path.isfile(packed)):
            return super().send_head()
        body = open(packed, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return body


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--directory", required=True)
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=args.directory)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        print("roachlife: serving %s on http://127.0.0.1:%d/ (Ctrl+C stops it)"
              % (args.directory, server.server_address[1]), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
