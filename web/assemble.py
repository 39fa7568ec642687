#!/usr/bin/env python3
"""Puts the web edition together from the built program and the page's files.

    assemble.py --page DIR --xterm DIR --licence FILE --notices FILE --emscripten DIR
                --version V --out DIR
    assemble.py --worker SITE --version V

  DIR/site/         index.html with its files beside it, for any static host, the
                    game's licence as LICENSE.txt and the third-party notices
                    (packaging/notices.py) as THIRD-PARTY-NOTICES.txt; its service
                    worker, sw.js, keeps them all for playing offline, and build.json
                    names the build and its files' digests for the worker to compare;
                    the files of a first visit also gzipped beside them, as name.gz
  DIR/roachlife.html  the same page as one file: style sheets, scripts, the program
                    (with its .wasm inside) and the favicon written into it, so that it
                    plays when opened from disk, with the licence and the notices in a
                    comment (and without the manifest and the worker, which only a
                    site has)

--page is where the build put roachlife.js, roachlife.wasm and roachlife-single.js;
--xterm is the node_modules folder that `npm ci` filled; --emscripten is where
Emscripten is installed, whose minifier needs node to find acorn (NODE_PATH).
--worker writes SITE/sw.js and SITE/build.json alone, for the files SITE holds now.
"""

import argparse
import base64
import gzip
import hashlib
import json
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The site's files: name in the site, and where it comes from (the page's folder, the
# npm packages or the build).
PAGE_FILES = ("index.html", "page.css", "page.js", "offline.js", "favicon.svg",
              "roachlife.webmanifest", "icon-192.png", "icon-512.png")
WORKER = "sw.js"
MANIFEST = "build.json"
# What only the site's index.html has: the single file is opened from disk, where
# there is nothing to install, and has the program's .wasm inside.
SITE_ONLY = ('<link rel="preload" href="roachlife.wasm" as="fetch" crossorigin>\n',
             '<link rel="manifest" href="roachlife.webmanifest">\n',
             '<link rel="apple-touch-icon" href="icon-192.png">\n')
XTERM_FILES = {"xterm.js": "@xterm/xterm/lib/xterm.mjs",
               "xterm.css": "@xterm/xterm/css/xterm.css",
               "addon-fit.js": "@xterm/addon-fit/lib/addon-fit.js"}
# xterm.js's module build is a quarter smaller than its script build (which bundles
# more of its names unminified); it ends in its one export, which the page takes as the
# script build gives it, a global Terminal, from a classic script: loaded as the page's
# other scripts are, and from disk too.
XTERM_EXPORT = re.compile(r"export\{(\w+) as Terminal\};\n*$")
PROGRAM_FILES = ("roachlife.js", "roachlife.wasm")
# Beside the files a first visit fetches, the same gzipped (as name.gz), for a host that
# serves a file's precompressed copy (nginx's gzip_static, serve.py), at gzip's best
# rather than the level a host compresses at on the fly. The worker keeps the files
# themselves, not these.
PRECOMPRESSED = ("index.html", "page.css", "page.js", "xterm.css", "xterm.js", "addon-fit.js",
                 "roachlife.js", "roachlife.wasm")

# A source map that is not shipped would only be asked for in vain.
SOURCE_MAP = re.compile(rb"\n//# sourceMappingURL=\S+\s*$")


def without_source_map(data: bytes) -> bytes:
    return SOURCE_MAP.sub(b"\n", data)


# Comments and indents are for the readers of our sources; in the page they would be a
# good part of what the first screen fetches of ours. Our scripts (the files and those
# inside index.html) go through the minifier emcc runs on the program's own script;
# a style sheet loses its comments and indents, but not a licence, as minifiers keep it.
CSS_COMMENT = re.compile(r"/\*.*?\*/", re.S)
INLINE_SCRIPT = re.compile(r"(<script>\n)(.*?)(\n</script>)", re.S)


def css_without_comments(text: str) -> str:
    text = CSS_COMMENT.sub(lambda comment: comment.group(0) if "@license" in comment.group(0)
                           else "", text)
    return "".join(line.strip() + "\n" for line in text.splitlines() if line.strip())


def minified_script(text: str, emscripten: Path) -> str:
    with tempfile.NamedTemporaryFile("w", suffix=".js", encoding="utf-8") as script:
        script.write(text)
        script.flush()
        run = subprocess.run(["node", str(emscripten / "tools" / "acorn-optimizer.js"), script.name,
                              "minifyWhitespace"], capture_output=True, text=True, check=False)
    if run.returncode:
        raise SystemExit("minifying a script: " + run.stderr.strip())
    return run.stdout


def minified(name: str, text: str, emscripten: Path) -> str:
    if name.endswith(".css"):
        return css_without_comments(text)
    if name.endswith(".js"):
        return minified_script(text, emscripten)
    return INLINE_SCRIPT.sub(lambda script: script.group(1) + minified_script(
        script.group(2), emscripten).strip() + script.group(3), text)


def classic_xterm(module: str) -> str:
    code, exports = XTERM_EXPORT.subn("", module)
    if exports != 1 or "export{" in code:
        raise SystemExit("xterm.mjs: expected one export, of Terminal, at its end")
    return ('(function () {\n"use strict";\n' + code + "\nglobalThis.Terminal = "
            + XTERM_EXPORT.search(module).group(1) + ";\n})();\n")


def build_site(page: Path, xterm: Path, licence: Path, notices: Path, emscripten: Path,
               site: Path) -> None:
    if site.exists():
        shutil.rmtree(site)
    site.mkdir(parents=True)
    for name in PAGE_FILES:
        if name.endswith((".js", ".css", ".html")):
            text = (HERE / name).read_text(encoding="utf-8")
            (site / name).write_text(minified(name, text, emscripten), encoding="utf-8")
        else:
            shutil.copyfile(HERE / name, site / name)
    for name, source in XTERM_FILES.items():
        data = without_source_map((xterm / source).read_bytes())
        if name.endswith(".css"):
            data = css_without_comments(data.decode("utf-8")).encode("utf-8")
        elif source.endswith(".mjs"):
            data = classic_xterm(data.decode("utf-8")).encode("utf-8")
        (site / name).write_bytes(data)
    for name in PROGRAM_FILES:
        shutil.copyfile(page / name, site / name)
    shutil.copyfile(licence, site / "LICENSE.txt")
    shutil.copyfile(notices, site / "THIRD-PARTY-NOTICES.txt")
    for name in PRECOMPRESSED:
        # No name or time in the header: the same build makes the same bytes.
        (site / (name + ".gz")).write_bytes(gzip.compress((site / name).read_bytes(), 9, mtime=0))


def write_worker(site: Path, version: str) -> None:
    """site/build.json and site/sw.js for every other file in site: their digests, and
    a cache named by the version and a hash of them all, so that a changed file is a
    new build and a new worker."""
    files = {path.name: hashlib.sha256(path.read_bytes()).hexdigest()
             for path in sorted(site.iterdir())
             if path.name not in (WORKER, MANIFEST) and path.suffix != ".gz"}
    whole = hashlib.sha256(json.dumps(files, sort_keys=True).encode("ascii")).hexdigest()
    build = json.dumps({"cache": "roachlife-%s-%s" % (version, whole[:16]), "files": files},
                       indent=1, sort_keys=True)
    (site / MANIFEST).write_text(build + "\n", encoding="utf-8")
    (site / WORKER).write_text("var BUILD = " + build + ";\n"
                               + (HERE / WORKER).read_text(encoding="utf-8"), encoding="utf-8")


def inline_script(code: str) -> str:
    # "</script" would end the element early; "<\/script" means the same to JavaScript.
    return "<script>\n" + code.replace("</script", "<\\/script") + "\n</script>"


def html_comment(text: str) -> str:
    # "--" may not stand inside an HTML comment.
    return "<!--\n" + text.replace("--", "- -") + "-->\n"


def licence_comments(licence: Path, notices: Path, version: str) -> str:
    """Our licence, then the licences of the code in the page that is not ours."""
    return (html_comment("roachlife " + version + "\n\n" + licence.read_text(encoding="utf-8"))
            + html_comment(notices.read_text(encoding="utf-8")))


def build_single(site: Path, page: Path, notice: str, single: Path) -> None:
    html = (site / "index.html").read_text(encoding="utf-8")
    doctype, rest = html.split("\n", 1)
    html = doctype + "\n" + notice + rest
    for line in SITE_ONLY:
        if line not in html:
            raise SystemExit("index.html: expected " + line.strip())
        html = html.replace(line, "")
    files = {name: site / name for name in ("xterm.css", "page.css", "xterm.js", "addon-fit.js",
                                            "page.js")}
    files["roachlife.js"] = page / "roachlife-single.js"

    def style(match: re.Match) -> str:
        return "<style>\n" + files[match.group(1)].read_text(encoding="utf-8") + "\n</style>"

    def script(match: re.Match) -> str:
        return inline_script(files[match.group(1)].read_text(encoding="utf-8"))

    icon = base64.b64encode((site / "favicon.svg").read_bytes()).decode("ascii")
    html = html.replace('href="favicon.svg"', 'href="data:image/svg+xml;base64,' + icon + '"')
    html, styles = re.subn(r'<link rel="stylesheet" href="([^"]+)">', style, html)
    html, scripts = re.subn(r'<script (?:(?:defer|async) )?src="([^"]+)"></script>', script, html)
    if styles != 2 or scripts != 4:
        raise SystemExit(f"index.html: expected 2 style sheets and 4 scripts, found {styles} and {scripts}")
    single.write_text(html, encoding="utf-8")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", type=Path)
    parser.add_argument("--xterm", type=Path)
    parser.add_argument("--licence", type=Path)
    parser.add_argument("--notices", type=Path)
    parser.add_argument("--emscripten", type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", type=Path)
    parser.add_argument("--worker", type=Path, metavar="SITE")
    args = parser.parse_args()
    if args.worker:
        write_worker(args.worker, args.version)
        return
    if None in (args.page, args.xterm, args.licence, args.notices, args.emscripten, args.out):
        parser.error("--page, --xterm, --licence, --notices, --emscripten and --out are needed "
                     "to build the page")
    site = args.out / "site"
    build_site(args.page, args.xterm, args.licence, args.notices, args.emscripten, site)
    write_worker(site, args.version)
    build_single(site, args.page, licence_comments(args.licence, args.notices, args.version),
                 args.out / "roachlife.html")


if __name__ == "__main__":
    main()
