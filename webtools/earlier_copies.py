#!/usr/bin/env python3
"""Makes the earlier copies app.js and i18n.js from the current app.v17_6.js and i18n.v17_6.js.

Callers of earlier versions still load app.js and i18n.js (the connection-check page loads
i18n.js). Deriving them at build time keeps one source: each copy is the current file minus the
lines that the newer version added, and the build stops when a line is not found exactly once,
so an edit of the current file cannot silently leave the copy behind.

  earlier_copies.py APP_SCRIPT CATALOG OUT_DIR

APP_SCRIPT is the assembled page script (webtools/page_script.py), CATALOG web/i18n.v17_6.js.
"""
import pathlib
import sys

APP_ADDED = [
    '    agentVersion: "",\n',
    '      state.agentVersion = version;\n',
    '    $("helpBuildInfo").textContent = helpBuildLine(document.documentElement.getAttribute("data-ui-build"), state.agentVersion, i18n.build);\n',
]
CATALOG_HEADER = (
    "// Quor Vantile 17.6.0-rc6 keyed localizations, no DOM text matching\n",
    "// Quor Vantile 17.5 keyed localizations, no DOM text matching\n",
)
CATALOG_ADDED = ['    build: "17.6.0-rc6",\n']
CATALOG_ADDED_KEYS = ['    "status.agentI18nOutdated": ', '    "status.updateWindowsAgent": ']


def without(lines, wanted, name, prefix=False):
    hits = [i for i, line in enumerate(lines)
            if (line.startswith(wanted) if prefix else line == wanted)]
    if len(hits) != 1:
        raise SystemExit(f"{name}: expected the line {wanted.strip()!r} once, found {len(hits)}")
    return lines[:hits[0]] + lines[hits[0] + 1:]


def earlier_app(text):
    lines = text.splitlines(keepends=True)
    for line in APP_ADDED:
        lines = without(lines, line, "app.v17_6.js")
    return "".join(lines)


def earlier_catalog(text):
    lines = text.splitlines(keepends=True)
    if not lines or lines[0] != CATALOG_HEADER[0]:
        raise SystemExit("i18n.v17_6.js: unexpected header comment")
    lines[0] = CATALOG_HEADER[1]
    for line in CATALOG_ADDED:
        lines = without(lines, line, "i18n.v17_6.js")
    for start in CATALOG_ADDED_KEYS:
        lines = without(lines, start, "i18n.v17_6.js", prefix=True)
    return "".join(lines)


def write_if_changed(path, text):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    app, catalog, out = pathlib.Path(argv[1]), pathlib.Path(argv[2]), pathlib.Path(argv[3])
    out.mkdir(parents=True, exist_ok=True)
    write_if_changed(out / "app.js", earlier_app(app.read_text(encoding="utf-8")))
    write_if_changed(out / "i18n.js", earlier_catalog(catalog.read_text(encoding="utf-8")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
