#!/usr/bin/env python3
"""Assembles the served page script app.v17_6.js from its parts in webapp/.

The page is one script in one function scope, as browsers of every supported version load it;
its source is kept in parts of one concern each: the pure rules (which node's test runner loads
on their own), the shell and its connection to the agent, one part per screen, and the start-up.
The parts are the body of that function, written without its indentation; this joins them in
PARTS order inside it. The build stops when webapp/ holds a part that is not listed, or a listed
part is missing, so that no part is silently left out of the page.

  page_script.py WEBAPP_DIR OUT_FILE
"""
import pathlib
import sys

# In the order the page runs them: the rules first (a node test runner stops there, at their
# export), the shell's state before the parts that use it, the start-up last.
PARTS = [
    "rules.js",
    "shell.js",
    "connection.js",
    "screens/click.js",
    "screens/record.js",
    "screens/timeline.js",
    "screens/saved.js",
    "screens/screen_fit.js",
    "start.js",
]

HEAD = (
    "// Assembled at build time from webapp/ by webtools/page_script.py: edit the parts there.\n"
    '"use strict";\n'
    "(function (global) {\n"
)
TAIL = '})(typeof window !== "undefined" ? window : globalThis);\n'


def indented(text):
    return "".join(("  " + line) if line.strip() else "\n" for line in text.splitlines(keepends=True))


def assemble(webapp):
    webapp = pathlib.Path(webapp)
    found = sorted(p.relative_to(webapp).as_posix() for p in webapp.rglob("*.js"))
    unlisted = sorted(set(found) - set(PARTS))
    missing = [p for p in PARTS if p not in found]
    if unlisted or missing:
        raise SystemExit(f"page_script.py: parts not listed: {unlisted}; listed but missing: {missing}")
    bodies = []
    for name in PARTS:
        text = (webapp / name).read_text(encoding="utf-8")
        if not text.endswith("\n"):
            raise SystemExit(f"page_script.py: {name} does not end with a line break")
        bodies.append(indented(text))
    return HEAD + "\n".join(bodies) + TAIL


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    write_if_changed(pathlib.Path(argv[2]), assemble(argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
