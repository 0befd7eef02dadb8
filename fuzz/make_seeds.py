#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into OUT/<target>/.

The seeds are the documents the agent itself writes and the bodies its editor page sends, plus
the edge cases its rules name; recipes (inputs starting with byte 0x01, see fuzz_support.h)
stand for the large documents: 20,001 actions, tens of thousands of keys, deep nesting.
Usage: make_seeds.py OUT
"""
import json
import os
import struct
import sys

EVENTS = [
    {"type": "click", "x": 100, "y": 200, "button": "left", "delay_ms": 0},
    {"type": "move", "x": -100000, "y": 100000, "delay_ms": 600000},
    {"type": "mouse_down", "x": 5, "y": 6, "button": "right", "delay_ms": 12},
    {"type": "mouse_up", "x": 5, "y": 6, "button": "right", "delay_ms": 80},
    {"type": "scroll", "x": 640, "y": 360, "delta": -120, "delay_ms": 30},
    {"type": "key_down", "key": 65, "delay_ms": 0},
    {"type": "key_up", "key": 254, "delay_ms": 5},
    {"type": "wait", "delay_ms": 0, "ms": 500},
    {"type": "text", "delay_ms": 10, "text": "안녕하세요\tok\n<&>\u2028"},
    {"type": "hotkey", "delay_ms": 0, "keys": [17, 16, 65]},
]
SETTINGS = {"clickCountdown": 3, "clickRepeat": 10, "profileMode": 1, "recordSpeed": 2.5}
CONFIG = {"mode": "click", "repeat": 10, "speed": 1, "countdown": 3, "continuous": False}


def indented(value):
    # The agent writes its files this way: two spaces, "key": value, <>& escaped.
    text = json.dumps(value, indent=2, ensure_ascii=False)
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def recipe(count, prefix, unit, suffix):
    return (b"\x01" + struct.pack(">H", count) + prefix.encode() + b"\0" + unit.encode() + b"\0"
            + suffix.encode())


def large_documents(open_text, close_text):
    """Recipes shared by every target that reads JSON."""
    return {
        "many-distinct-keys": recipe(65535, "{", '"k\x02":1,', '"z":0}'),
        "many-equal-keys": recipe(65535, "{", '"events":null,', '"z":0}'),
        "deep-arrays": recipe(65535, "", "[", ""),
        "deep-objects": recipe(30000, "", '{"a":', "1"),
        "long-string": recipe(65535, '{"name":"', "가나다라마바사아자차카타파하\\u00e9", '"}'),
        "many-events": recipe(20001, open_text, '{"type":"move","delay_ms":0},',
                              '{"type":"move","delay_ms":0}' + close_text),
        "many-empty-events": recipe(30000, open_text, "{},", "{}" + close_text),
    }


def seeds():
    workspace = {"version": 3, "events": EVENTS}
    profile = {"name": "매크로 1", "version": 3, "events": EVENTS, "settings": SETTINGS}
    out = {}
    out["payload_fuzz"] = {
        "events": compact({"events": EVENTS}).encode(),
        "session": compact({"id": "tab-1234567890ab"}).encode(),
        "save": compact({"name": "  매크로 1  ", "settings": SETTINGS}).encode(),
        "name": compact({"name": "매크로 1"}).encode(),
        "lang": compact({"lang": "ko"}).encode(),
        "play": compact({"repeat": 3, "speed": 1.5, "countdown": 3, "continuous": False}).encode(),
        "hotkeys": compact(CONFIG).encode(),
        "autostart": b'{"autostart":true}',
        "case-and-null": b'{"EVENTS":null,"Id":"ABCDEFGHIJKL","LANG":"en","Repeat":1.0}',
        "trailing": b'{"lang":"ja"} trailing words',
        "empty": b"",
        **large_documents('{"events":[', "]}"),
    }
    out["timeline_fuzz"] = {
        "all-types": compact(EVENTS).encode(),
        "first-error-decides": compact([EVENTS[0], EVENTS[1], dict(EVENTS[2], delay_ms=-1),
                                        EVENTS[3], dict(EVENTS[4], type="Click")]).encode(),
        "bad-text": compact([{"type": "text", "delay_ms": 0, "text": "a\rb"}]).encode(),
        "bad-hotkey": compact([{"type": "hotkey", "delay_ms": 0, "keys": [17, 17]}]).encode(),
        "fraction": b'[{"type":"move","x":1.0,"delay_ms":0}]',
        "built-events": b"s" + bytes(range(256)) * 2,
        **large_documents("[", "]"),
    }
    out["storage_fuzz"] = {
        "workspace": indented(workspace).encode(),
        "workspace-compact": compact(workspace).encode(),
        "empty-workspace": indented({"version": 3, "events": []}).encode(),
        "old-version": indented({"version": 2, "events": EVENTS}).encode(),
        "no-events": b'{"version":3}',
        "trailing": indented(workspace).encode() + b"\n}",
        "duplicate-keys": b'{"version":3,"events":[],"version":3}',
        **large_documents('{"version":3,"events":[', "]}"),
    }
    out["profiles_fuzz"] = {
        "profile": indented(profile).encode(),
        "no-settings": indented({"name": "a", "version": 3, "events": []}).encode(),
        "untrimmed-name": indented(dict(profile, name="  매크로 1  ")).encode(),
        "bad-setting": indented(dict(profile, settings={"clickRepeat": 0})).encode(),
        "setting-bool": b'{"name":"a","version":3,"events":[],"settings":{"profileMode":true}}',
        **large_documents('{"name":"a","version":3,"events":[', "]}"),
    }
    out["shortcuts_fuzz"] = {
        "default": compact(CONFIG).encode(),
        "record": compact({"mode": "record", "repeat": 10000, "speed": 0.1, "countdown": 15,
                           "continuous": True}).encode(),
        "missing-keys": b'{"mode":"click","repeat":1,"speed":10}',
        "bad-speed": b'{"mode":"click","repeat":1,"speed":10.5,"countdown":0}',
        **large_documents('{"mode":"click","repeat":1,"speed":1,"x":[', "]}"),
    }
    # The next three read their inputs through FuzzedDataProvider: any bytes will do, and a few
    # different lengths start them on different paths.
    out["secureapi_fuzz"] = {f"bytes-{n}": bytes((i * 37) % 256 for i in range(n))
                             for n in (8, 32, 128)}
    out["routes_fuzz"] = {f"bytes-{n}": bytes((i * 53) % 256 for i in range(n))
                          for n in (8, 32, 128)}
    paths = [
        r"C:\Users\me\AppData\Local\Quorvantile\QuorvantileAgent-0123456789abcdef.exe",
        r"C:\Users\me\AppData\Local\Quorvantile\QuorvantileAgent.exe",
        r"\\server\share\Quorvantile\QUORVANTILEAGENT-0123456789ABCDEF.EXE",
        r"C:/Users/me/Quorvantile/../Quorvantile/./QuorvantileAgent.exe",
        r"D:\OneDrive - Firma\Quorvantile\QuorvantileAgent.exe",
        r"C:QuorvantileAgent.exe",
        r"C:",
        r"\\a",
        r"\\?\C:\Quorvantile\QuorvantileAgent.exe",
        "/home/me/.local/share/Quorvantile/QuorvantileAgent.exe",
        "../../Quorvantile/QuorvantileAgent.exe",
        "C:\\Quorvantile\\Quorvantile\u212a\\QuorvantileAgent.exe",
    ]
    out["installpaths_fuzz"] = {f"path-{i}": p.encode() for i, p in enumerate(paths)}
    out["http_framing_fuzz"] = framing_rows()
    return out


def framing_rows():
    """The framing cases the server must tell apart: bodies by length and by chunks, the codings
    it refuses, smuggling shapes, folded and oversized fields, cookies, pipelined requests. The
    first byte of each seed picks the size of the pieces it arrives in (odd: small limits)."""
    get = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n"
    post = "POST /api/events HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n"
    chunked = post + "Transfer-Encoding: chunked\r\n\r\n"
    rows = {
        "get": get + "\r\n",
        "get-http10": "GET / HTTP/1.0\r\n\r\n",
        "get-keepalive-http10": "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "pipelined": get + "\r\n" + get + "\r\n" + get + "Connection: close\r\n\r\n",
        "content-length": post + "Content-Length: 5\r\n\r\nhello" + get + "\r\n",
        "content-length-zero": post + "Content-Length: 0\r\n\r\n",
        "content-length-twice-equal": post + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
        "content-length-twice-different": post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
        "content-length-list": post + "Content-Length: 3, 3\r\n\r\nabc",
        "content-length-negative": post + "Content-Length: -1\r\n\r\n",
        "content-length-huge": post + "Content-Length: 99999999999999999999\r\n\r\n",
        "content-length-plus": post + "Content-Length: +3\r\n\r\nabc",
        "chunked": chunked + "5\r\nhello\r\n0\r\n\r\n" + get + "\r\n",
        "chunked-extensions": chunked + "5;a=b;c=\"d e\"\r\nhello\r\n0;last\r\n\r\n",
        "chunked-trailer": chunked + "1\r\nx\r\n0\r\nX-Trailer: 1\r\nCookie: c=1\r\n\r\n",
        "chunked-uppercase-hex": chunked + "A\r\n0123456789\r\n0\r\n\r\n",
        "chunked-size-overflow": chunked + "fffffffffffffffff\r\nx\r\n0\r\n\r\n",
        "chunked-leading-zeros": chunked + "0005\r\nhello\r\n0\r\n\r\n",
        "chunked-bare-lf": chunked + "5\nhello\n0\n\n",
        "chunked-missing-crlf": chunked + "5\r\nhelloX0\r\n\r\n",
        "chunked-and-length": post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        "length-and-chunked": post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        "chunked-twice": post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "te-gzip": post + "Transfer-Encoding: gzip\r\n\r\nabc",
        "te-chunked-gzip": post + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n",
        "te-gzip-chunked": post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
        "te-gzip-then-length": post + "Transfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc",
        "te-space-before-colon": post + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n",
        "te-vertical-tab": post + "Transfer-Encoding:\x0bchunked\r\n\r\n0\r\n\r\n",
        "te-xchunked": post + "Transfer-Encoding: xchunked\r\n\r\n0\r\n\r\n",
        "folded-field": get + "X-Fold: a\r\n b\r\n\tc\r\n\r\n",
        "folded-first-line": "GET / HTTP/1.1\r\n Host: h\r\n\r\n",
        "no-colon": get + "Bad Header\r\n\r\n",
        "empty-name": get + ": v\r\n\r\n",
        "nul-in-value": get + "X-Nul: a\x00b\r\n\r\n",
        "bare-lf-head": "GET / HTTP/1.1\nHost: h\n\n",
        "bare-cr-head": "GET / HTTP/1.1\rHost: h\r\r",
        "leading-empty-line": "\r\n" + get + "\r\n",
        "absolute-target": "GET http://127.0.0.1:8765/api/health HTTP/1.1\r\nHost: x\r\n\r\n",
        "asterisk-target": "OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n",
        "http2-preface": "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
        "http09": "GET /\r\n\r\n",
        "version-junk": "GET / HTTP/1.x\r\nHost: h\r\n\r\n",
        "expect-continue": post + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n{}",
        "upgrade": get + "Connection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
        "cookies": get + "Cookie: a=1; b=2\r\ncookie: c=3\r\nCOOKIE: d=4\r\n\r\n",
        "cookie-folded": get + "Cookie: a=1\r\n b=2\r\n\r\n",
        "cookie-like-name": get + "Cookies: a=1\r\nCookie2: b\r\n\r\n",
        "tls-client-hello": "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + "\x00" * 40,
    }
    seeds = {name: b"\x02" + text.encode("latin-1") for name, text in rows.items()}
    for name, text in list(rows.items())[:8]:
        seeds[name + "-small-pieces"] = b"\x01" + text.encode("latin-1")
    # The large shapes: one field past the 16-bit lengths, fields past the head limit together,
    # 80 KB of cookies, a chunk line and a trailer that never end.
    seeds["field-65534"] = b"\x02" + recipe(65534, get + "X-Big: ", "a", "\r\n\r\n")
    seeds["many-fields"] = b"\x02" + recipe(3000, get, "X-\x02: vvvvvvvvvvvvvvvvvvvv\r\n", "\r\n")
    seeds["cookies-80k"] = b"\x02" + recipe(20, get + "Cookie: ", "c\x02=" + "v" * 4000 + "; ",
                                             "\r\n\r\n")
    seeds["chunk-extension-endless"] = b"\x02" + recipe(65535, chunked + "1;", "aaaaaaaaaaaaaaaa", "")
    seeds["chunk-extensions-many"] = b"\x02" + recipe(2000, chunked, "1;e=\x02\r\nx\r\n", "0\r\n\r\n")
    seeds["trailer-endless"] = b"\x02" + recipe(65535, chunked + "0\r\nX-T: ", "tttttttttttttttt", "")
    seeds["body-over-cap"] = b"\x02" + recipe(40000, chunked, "40\r\n" + "b" * 64 + "\r\n", "0\r\n\r\n")
    return seeds


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for target, files in seeds().items():
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
