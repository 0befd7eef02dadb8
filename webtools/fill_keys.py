#!/usr/bin/env python3
"""Replaces key placeholders in a page or script by the catalog keys of their Korean texts.

Pages are written with their Korean text and a placeholder instead of the key:
  <span data-i18n="@">홈</span>           -> data-i18n="ui.034999faab05"
  <a title="도움말" data-i18n-title="@">   -> the key of the title attribute's text
  name: "@연결 확인 중",                  -> name: "ui.…", // 연결 확인 중   (scripts)
Every Korean text must already be in webtools/catalog.json; the tool stops otherwise.

  fill_keys.py FILE...
"""
import html
import json
import pathlib
import re
import sys

from catalog import SOURCE, key_of

ELEMENT = re.compile(r'data-i18n="@"([^>]*)>([^<]*)<')
ATTRIBUTE = re.compile(r'<[^>]*>')
SCRIPT = re.compile(r'"@([^"]*)",')


def main(files):
    known = {record["ko"] for record in json.loads(SOURCE.read_text(encoding="utf-8"))["texts"]}
    missing = []

    def checked(text):
        if text not in known:
            missing.append(text)
        return key_of(text)

    def element(match):
        return f'data-i18n="{checked(html.unescape(match.group(2)))}"{match.group(1)}>{match.group(2)}<'

    def tag(match):
        def attribute(m):
            name = m.group(1)
            value = re.search(r'\s' + re.escape(name) + r'="([^"]*)"', match.group(0))
            if not value:
                raise SystemExit(f"{name} has no text to key in {match.group(0)}")
            return f'data-i18n-{name}="{checked(html.unescape(value.group(1)))}"'
        return re.sub(r'data-i18n-([a-z-]+)="@"', attribute, match.group(0))

    for name in files:
        path = pathlib.Path(name)
        text = path.read_text(encoding="utf-8")
        if path.suffix == ".js":
            text = SCRIPT.sub(lambda m: f'"{checked(m.group(1))}", // {m.group(1)}', text)
        else:
            text = ELEMENT.sub(element, text)
            text = ATTRIBUTE.sub(tag, text)
        if missing:
            raise SystemExit("not in the catalog: " + "; ".join(missing))
        path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
