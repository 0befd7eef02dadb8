#!/usr/bin/env python3
"""Writes the entry table of web/i18n.v17_6.js from webtools/catalog.json.

The "ui." keys are derived here, never typed by hand: the first 12 hex digits of the SHA-256 of
the entry's Korean text (UTF-8, exactly as stored), so a changed Korean text gets a new key.

  catalog.py            rewrite the table in web/i18n.v17_6.js
  catalog.py --check    exit 1 when the table is not what catalog.json gives
  catalog.py key TEXT   print the key of a Korean text
"""
import hashlib
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "webtools" / "catalog.json"
TARGET = ROOT / "web" / "i18n.v17_6.js"
LANGUAGES = ("ko", "en", "ja", "zh-CN")
BEGIN = "    // catalog:begin\n"
END = "    // catalog:end\n"


def key_of(korean):
    return "ui." + hashlib.sha256(korean.encode("utf-8")).hexdigest()[:12]


def entries(source):
    seen = {}
    for record in source["texts"]:
        key = key_of(record["ko"])
        if key in seen:
            raise SystemExit(f"two entries share the Korean text {record['ko']!r}")
        seen[key] = record
    for key, record in source["named"].items():
        if key.startswith("ui.") or key in seen:
            raise SystemExit(f"named key {key!r} clashes with a text key")
        seen[key] = record
    for key, record in seen.items():
        if tuple(record) != LANGUAGES:
            raise SystemExit(f"{key}: needs exactly {', '.join(LANGUAGES)} in that order")
    return seen


def table(source):
    lines = []
    for key, record in entries(source).items():
        texts = ", ".join(f"{json.dumps(lang)}: {json.dumps(record[lang], ensure_ascii=False)}"
                          for lang in LANGUAGES)
        lines.append(f"    {json.dumps(key)}: {{ {texts} }},\n")
    return "".join(lines)


def rendered(current, source):
    head, sep, rest = current.partition(BEGIN)
    _, sep2, tail = rest.partition(END)
    if not sep or not sep2:
        raise SystemExit(f"{TARGET} lacks the catalog:begin / catalog:end lines")
    return head + BEGIN + table(source) + END + tail


def main(argv):
    if len(argv) == 3 and argv[1] == "key":
        print(key_of(argv[2]))
        return 0
    source = json.loads(SOURCE.read_text(encoding="utf-8"))
    current = TARGET.read_text(encoding="utf-8")
    wanted = rendered(current, source)
    if argv[1:] == ["--check"]:
        if wanted != current:
            print(f"{TARGET} is out of date: run webtools/catalog.py")
            return 1
        return 0
    if argv[1:]:
        print(__doc__)
        return 2
    if wanted != current:
        TARGET.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
