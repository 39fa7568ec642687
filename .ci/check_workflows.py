#!/usr/bin/env python3
"""make lint: what actionlint does not check in the workflows (.github/workflows/):

- every action is pinned by a commit's full hash, with its tag in a comment after it
  (uses: owner/name@<40 hex digits>  # v1.2.3), or is the repository's own (./...);
- the jobs call the repository's scripts, so that they and what a developer runs
  cannot drift apart: CI's Linux job runs exactly `bash .ci/run`, the release's Linux
  job builds with exactly `make dist`, and each macOS and Windows job's commands are
  .ci/macos.sh's and .ci/msys2.sh's.

usage: check_workflows.py WORKFLOW...
"""

import re
import sys

import yaml

PINNED = re.compile(r"\s*(?:-\s+)?uses:\s+[\w.-]+/[\w./-]+@[0-9a-f]{40}\s+#\s+v\d[\w.-]*\s*")
OWN = re.compile(r"\s*(?:-\s+)?uses:\s+\./\S+\s*")

# (workflow file, job, the commands its run steps must include, a script every other
# run step of a macOS or Windows job must call: None for the Linux jobs)
REQUIRED = [
    ("ci.yml", "linux", ["bash .ci/run"], None),
    ("ci.yml", "macos", ["bash .ci/macos.sh"], "bash .ci/macos.sh"),
    ("ci.yml", "windows", ["bash .ci/msys2.sh"], "bash .ci/msys2.sh"),
    ("release.yml", "linux", ["make dist"], None),
    ("release.yml", "macos", ["bash .ci/macos.sh dist"], "bash .ci/macos.sh"),
    ("release.yml", "windows", [], "bash .ci/msys2.sh"),
]


def unpinned(path, text):
    return ["%s:%d: not pinned by a commit with its tag after it: %s" % (path, number, line.strip())
            for number, line in enumerate(text.splitlines(), 1)
            if re.match(r"\s*(?:-\s+)?uses:", line) and not (PINNED.fullmatch(line)
                                                              or OWN.fullmatch(line))]


def drifting(workflows):
    faults = []
    for name, job, commands, script in REQUIRED:
        path = next((p for p in workflows if p.endswith("/" + name)), None)
        if path is None:
            faults.append("no workflow %s" % name)
            continue
        steps = workflows[path].get("jobs", {}).get(job, {}).get("steps", [])
        runs = [step["run"].strip() for step in steps if "run" in step]
        for command in commands:
            if command not in runs:
                faults.append("%s: job %s runs %r, not %r" % (path, job, runs, command))
        if script:
            faults += ["%s: job %s runs %r, not %s" % (path, job, run, script)
                       for run in runs if not run.startswith(script)]
    return faults


def main():
    paths = sys.argv[1:]
    faults, workflows = [], {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        faults += unpinned(path, text)
        workflows[path] = yaml.safe_load(text)
    faults += drifting(workflows)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print("ok: %d workflows, every action pinned, the jobs calling the repository's scripts"
          % len(paths))


if __name__ == "__main__":
    main()
