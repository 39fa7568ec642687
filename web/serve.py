#!/usr/bin/env python3
"""Serves the web edition's site on this machine, as `make web-serve` does:

    serve.py --directory build/web/site [--port 8000]

A port of 0 takes any free one. Every file goes with its type: Python's table of types
may lack the web app manifest's (and, on older systems, the .wasm's), and a browser
ignores a manifest served as anything but JSON.
"""

import argparse
import functools
import http.server

TYPES = {".webmanifest": "application/manifest+json", ".wasm": "application/wasm",
         ".js": "text/javascript", ".svg": "image/svg+xml"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}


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
