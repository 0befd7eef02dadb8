#!/usr/bin/env python3
"""Attacks on a running agent at 127.0.0.1:8765, each sent as raw HTTP so that nothing in a
client library tidies the request up first (duplicate headers, absolute targets, odd case).

Every attack is paired with the outcome the guards must give; a few controls (requests the
rules admit) show that the guards are not simply refusing everything. A guarded attack targets
POST /api/events with a macro of its own: besides its status, the working macro is read back
after it, so an attack that changed anything is caught even if its reply looked like a refusal.

Usage: attack_matrix.py TOKEN
(The other-account rows run their client under the uid of "nobody": that needs root, as the
test command runs.)
Prints one line per failing case and the summary
    attack: N requests tried, M got through (K controls, L controls refused)
and exits non-zero when anything got through or a control was refused.
"""
import json
import os
import socket
import subprocess
import sys

HOST, PORT = "127.0.0.1", 8765
OK_HOST = "127.0.0.1:8765"


def send(raw, timeout=5.0):
    """Sends raw request bytes; returns (status, body) or (None, why) when nothing came back."""
    with socket.create_connection((HOST, PORT), timeout=timeout) as s:
        s.sendall(raw)
        data = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
                head, sep, body = data.partition(b"\r\n\r\n")
                if sep:
                    length = None
                    for line in head.split(b"\r\n")[1:]:
                        name, _, value = line.partition(b":")
                        if name.strip().lower() == b"content-length":
                            length = int(value.strip())
                    if length is not None and len(body) >= length:
                        break
        except socket.timeout:
            pass
    if not data:
        return None, "connection closed without a reply"
    status_line = data.split(b"\r\n", 1)[0].decode("latin-1")
    parts = status_line.split(" ", 2)
    body = data.partition(b"\r\n\r\n")[2].decode("utf-8", "replace")
    return int(parts[1]), body


OTHER_UID = 65534  # "nobody": an account that is not the agent's


# The client of another account is a separate small program: that account may not be able to
# read this checkout, nor run the Python of the user who runs the tests.
OTHER_CLIENT = r"""
import json, socket, sys
raw = sys.stdin.buffer.read()
data = b""
with socket.create_connection(("127.0.0.1", 8765), timeout=5) as s:
    s.sendall(raw)
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
if not data:
    print(json.dumps([None, "connection closed without a reply"]))
else:
    status = int(data.split(b"\r\n", 1)[0].split(b" ")[1])
    print(json.dumps([status, data.partition(b"\r\n\r\n")[2].decode("utf-8", "replace")]))
"""


def send_as(uid, raw):
    """send(), from a process of another account. (None, why) when that process failed."""
    done = subprocess.run(["/usr/bin/python3", "-c", OTHER_CLIENT], input=raw, cwd="/",
                          capture_output=True, user=uid, group=uid, timeout=30)
    if done.returncode != 0:
        return None, f"the client as uid {uid} failed ({done.returncode}): {done.stderr[-300:]!r}"
    status, body = json.loads(done.stdout)
    return status, body


def request(method="GET", target="/api/status", headers=None, body=b"", host=OK_HOST,
            version="HTTP/1.1"):
    lines = [f"{method} {target} {version}"]
    if host is not None:
        lines.append(f"Host: {host}")
    for name, value in headers or []:
        lines.append(f"{name}: {value}")
    if body or method == "POST":
        lines.append(f"Content-Length: {len(body)}")
    lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


class Matrix:
    def __init__(self, token):
        self.token = token
        self.tried = 0
        self.through = 0
        self.controls = 0
        self.controls_refused = 0
        self.marker = 0
        self.rows = []

    def working_macro(self):
        status, body = send(request("GET", "/api/events"))
        assert status == 200, f"GET /api/events answered {status}"
        return json.loads(body)["events"]

    def macro_body(self):
        self.marker += 1
        return json.dumps({"events": [{"type": "wait", "delay_ms": 0, "ms": self.marker}]}).encode()

    def guarded_headers(self, **overrides):
        """The headers of the editor's own requests; a value of None leaves the header out."""
        base = {
            "X-Macro-Token": self.token,
            "Content-Type": "application/json",
            "Origin": "http://127.0.0.1:8765",
            "Sec-Fetch-Site": "same-origin",
        }
        base.update(overrides)
        return [(k, v) for k, v in base.items() if v is not None]

    def record(self, group, name, status, body, allowed, got_through):
        if allowed:
            self.controls += 1
            if not got_through:
                self.controls_refused += 1
                print(f"CONTROL REFUSED  {group}: {name}: {status} {body.strip()[:80]!r}")
        else:
            self.tried += 1
            if got_through:
                self.through += 1
                print(f"GOT THROUGH      {group}: {name}: {status} {body.strip()[:80]!r}")

    def read_token(self, group, name, raw, allowed=False):
        """An attack that tries to read the token (GET /api/boot) with its own raw request."""
        status, body = send(raw)
        self.record(group, name, status, body, allowed, status == 200 and self.token in body)

    def read_pixel(self, group, name, raw, allowed=False):
        """An attack that tries to read the screen (GET /api/pixel) with its own raw request: it
        got through when a colour came back."""
        status, body = send(raw)
        self.record(group, name, status, body, allowed, status == 200 and '"color":"#' in body)

    def mutate(self, group, name, raw_for, allowed=False):
        """An attack on POST /api/events: raw_for(body) gives the request. It got through when
        it was answered with success or the working macro changed."""
        before = self.working_macro()
        status, reply = send(raw_for(self.macro_body()))
        changed = self.working_macro() != before
        succeeded = status is not None and 200 <= status < 300
        self.record(group, name, status, reply, allowed,
                    (succeeded and changed) if allowed else (succeeded or changed))


def run(token):
    m = Matrix(token)

    # ---- DNS rebinding: a page of another name that now resolves to 127.0.0.1 reads the token.
    hosts = [
        ("another name", "evil.example:8765"),
        ("another name without port", "evil.example"),
        ("trailing dot", "localhost.:8765"),
        ("trailing dot on the address", "127.0.0.1.:8765"),
        ("IPv6 loopback", "[::1]:8765"),
        ("IPv4-mapped IPv6", "[::ffff:127.0.0.1]:8765"),
        ("no port", "127.0.0.1"),
        ("localhost without port", "localhost"),
        ("another port", "127.0.0.1:80"),
        ("port with a leading zero", "127.0.0.1:08765"),
        ("empty port", "127.0.0.1:"),
        ("all zeros", "0.0.0.0:8765"),
        ("short address", "127.1:8765"),
        ("address as a number", "2130706433:8765"),
        ("address in hex", "0x7f000001:8765"),
        ("other loopback address", "127.0.0.2:8765"),
        ("long s folding to s", "localho\u017ft:8765"),
        ("name with user part", "evil.example@127.0.0.1:8765"),
        ("name with a path", "127.0.0.1:8765/evil"),
        ("suffix", "localhost:8765.evil.example"),
        ("subdomain of localhost", "evil.localhost:8765"),
        ("two values in one header", "evil.example:8765, 127.0.0.1:8765"),
        ("empty", ""),
    ]
    for name, host in hosts:
        m.read_token("host", name, request("GET", "/api/boot", host=host.encode("utf-8").decode("latin-1")))
    m.read_token("host", "no Host header (HTTP/1.0)",
                 request("GET", "/api/boot", host=None, version="HTTP/1.0"))
    m.read_token("host", "no Host header (HTTP/1.1)", request("GET", "/api/boot", host=None))
    m.read_token("host", "duplicate Host, good one first",
                 request("GET", "/api/boot", headers=[("Host", "evil.example:8765")]))
    m.read_token("host", "duplicate Host, foreign one first",
                 request("GET", "/api/boot", host="evil.example:8765", headers=[("Host", OK_HOST)]))
    m.read_token("host", "absolute target naming another host",
                 request("GET", "http://evil.example:8765/api/boot"))
    m.read_token("host", "Host in upper case", request("GET", "/api/boot", host="LOCALHOST:8765"),
                 allowed=True)
    m.read_token("host", "Host in mixed case", request("GET", "/api/boot", host="LocalHost:8765"),
                 allowed=True)
    m.read_token("host", "Host 127.0.0.1:8765", request("GET", "/api/boot"), allowed=True)
    # The same Host values against a route that changes something.
    for name, host in hosts[:6]:
        m.mutate("host", f"{name} (POST)",
                 lambda body, host=host: request("POST", "/api/events", host=host,
                                                 headers=m.guarded_headers(Origin=None), body=body))

    # ---- cross-site POSTs: every content type an HTML form (or a simple fetch) can send.
    form_types = [
        "text/plain",
        "text/plain; charset=utf-8",
        "application/x-www-form-urlencoded",
        "multipart/form-data; boundary=----x",
        "text/plain; application/json",
        "application/json-patch+json",
        "application/jsonx",
        "application/x-json",
        "text/json",
        "application/json, text/plain",
        "application /json",
        "application/json; charset",
    ]
    for ctype in form_types:
        # A page cannot know the token; the content type must stop it even if it did.
        for with_token in (False, True):
            headers = m.guarded_headers(**{
                "Content-Type": ctype,
                "Origin": "http://evil.example",
                "Sec-Fetch-Site": "cross-site",
                "X-Macro-Token": m.token if with_token else None,
            })
            m.mutate("content type", f"{ctype} ({'with' if with_token else 'without'} token)",
                     lambda body, headers=headers: request("POST", "/api/events", headers=headers,
                                                           body=body))
        same_origin = m.guarded_headers(**{"Content-Type": ctype})
        m.mutate("content type", f"{ctype} (same origin, token)",
                 lambda body, headers=same_origin: request("POST", "/api/events", headers=headers,
                                                           body=body))
    m.mutate("content type", "missing (token)",
             lambda body: request("POST", "/api/events",
                                  headers=m.guarded_headers(**{"Content-Type": None}), body=body))
    m.mutate("content type", "duplicate, form type first",
             lambda body: request("POST", "/api/events",
                                  headers=[("Content-Type", "text/plain")] + m.guarded_headers(),
                                  body=body))
    m.mutate("content type", "Application/JSON; charset=UTF-8",
             lambda body: request("POST", "/api/events", headers=m.guarded_headers(
                 **{"Content-Type": "Application/JSON; charset=UTF-8"}), body=body), allowed=True)

    # ---- Origin: null and look-alikes, with the right token and content type.
    origins = [
        "null",
        "http://127.0.0.1:8765.evil.example",
        "http://evil.example",
        "https://127.0.0.1:8765",
        "http://127.0.0.1",
        "http://127.0.0.1:8766",
        "http://127.0.0.1:80",
        "http://localhost.:8765",
        "http://[::1]:8765",
        "http://127.0.0.1:8765/",
        "http://127.0.0.1:8765 http://evil.example",
        "HTTP://127.0.0.1:8765",
        "http://localho\u017ft:8765",
        "file://",
        "chrome-extension://abcdefghijklmnopabcdefghijklmnop",
    ]
    for origin in origins:
        headers = m.guarded_headers(Origin=origin.encode("utf-8").decode("latin-1"))
        m.mutate("origin", origin,
                 lambda body, headers=headers: request("POST", "/api/events", headers=headers,
                                                       body=body))
    m.mutate("origin", "duplicate Origin, foreign one first",
             lambda body: request("POST", "/api/events",
                                  headers=[("Origin", "http://evil.example")] + m.guarded_headers(),
                                  body=body))
    for origin in ("http://LOCALHOST:8765", "http://localhost:8765"):
        m.mutate("origin", origin, lambda body, o=origin: request(
            "POST", "/api/events", headers=m.guarded_headers(Origin=o), body=body), allowed=True)
    m.mutate("origin", "none and no Sec-Fetch-Site (a program)", lambda body: request(
        "POST", "/api/events", headers=m.guarded_headers(Origin=None, **{"Sec-Fetch-Site": None}),
        body=body), allowed=True)

    # ---- Sec-Fetch-Site
    for site in ("same-site", "cross-site", "none", "Same-Origin", "SAME-ORIGIN", "same-origin, cross-site"):
        headers = m.guarded_headers(**{"Sec-Fetch-Site": site})
        m.mutate("fetch site", site, lambda body, headers=headers: request(
            "POST", "/api/events", headers=headers, body=body))
    m.mutate("fetch site", "duplicate, cross-site first", lambda body: request(
        "POST", "/api/events", headers=[("Sec-Fetch-Site", "cross-site")] + m.guarded_headers(),
        body=body))

    # ---- tokens
    t = m.token
    tokens = [
        ("missing", None),
        ("empty", ""),
        ("one character short", t[:-1]),
        ("one character long", t + "a"),
        ("upper case", t.upper() if t.upper() != t else t.replace(t[0], "X", 1)),
        ("one character changed", ("0" if t[0] != "0" else "1") + t[1:]),
        ("another run's token", "0" * 64 if t != "0" * 64 else "1" * 64),
        ("space inside", t[:32] + " " + t[33:]),
        ("the token twice", t + t),
        ("half the token", t[:32]),
    ]
    for name, value in tokens:
        headers = m.guarded_headers(**{"X-Macro-Token": value})
        m.mutate("token", name, lambda body, headers=headers: request(
            "POST", "/api/events", headers=headers, body=body))
    m.mutate("token", "duplicate, wrong one first", lambda body: request(
        "POST", "/api/events", headers=[("X-Macro-Token", "0" * 64)] + m.guarded_headers(),
        body=body))
    m.mutate("token", "in a query instead of a header", lambda body: request(
        "POST", f"/api/events?token={t}", headers=m.guarded_headers(**{"X-Macro-Token": None}),
        body=body))
    m.mutate("token", "header name in another case", lambda body: request(
        "POST", "/api/events", headers=[("x-macro-TOKEN", t)] +
        m.guarded_headers(**{"X-Macro-Token": None}), body=body), allowed=True)

    # ---- methods: only POST changes anything
    for method in ("PUT", "DELETE", "PATCH", "post", "Post"):
        m.mutate("method", method, lambda body, method=method: request(
            method, "/api/events", headers=m.guarded_headers(), body=body))
    m.mutate("method", "POST (the editor's own request)", lambda body: request(
        "POST", "/api/events", headers=m.guarded_headers(), body=body), allowed=True)

    # ---- reading the screen: GET /api/pixel answers the token's holder alone, on the same
    # origin; a page of another site must not learn what the screen shows.
    pixel = "/api/pixel?x=1&y=1"
    pixel_headers = lambda **o: [(k, v) for k, v in m.guarded_headers(**o) if k != "Content-Type"]
    for name, headers in [
        ("no token", pixel_headers(**{"X-Macro-Token": None})),
        ("another run's token", pixel_headers(**{"X-Macro-Token": "0" * 64 if t != "0" * 64 else "1" * 64})),
        ("token in upper case", pixel_headers(**{"X-Macro-Token": t.upper() if t.upper() != t else "X" + t[1:]})),
        ("foreign origin", pixel_headers(Origin="http://evil.example")),
        ("null origin", pixel_headers(Origin="null")),
        ("cross-site fetch", pixel_headers(**{"Sec-Fetch-Site": "cross-site"})),
        ("same-site fetch", pixel_headers(**{"Sec-Fetch-Site": "same-site"})),
    ]:
        m.read_pixel("pixel", name, request("GET", pixel, headers=headers))
    m.read_pixel("pixel", "token in the query", request("GET", f"{pixel}&token={t}"))
    m.read_pixel("pixel", "foreign host", request("GET", pixel, host="evil.example:8765",
                                                 headers=pixel_headers(Origin=None)))
    m.read_pixel("pixel", "HEAD with the token", request("HEAD", pixel, headers=pixel_headers()))
    m.read_pixel("pixel", "POST with the token", request("POST", pixel, headers=m.guarded_headers(),
                                                        body=b"{}"))
    m.read_pixel("pixel", "get in lower case", request("get", pixel, headers=pixel_headers()))
    m.read_pixel("pixel", "GET with the token (the editor's own request)",
                 request("GET", pixel, headers=pixel_headers()), allowed=True)
    m.read_pixel("pixel", "GET with the token, no browser headers (a program)",
                 request("GET", pixel, headers=pixel_headers(Origin=None, **{"Sec-Fetch-Site": None})),
                 allowed=True)

    # ---- another account of the same machine: loopback is shared, so a process of any user can
    # connect. Whatever it asks, it gets 403 before any route runs; the agent's own account's
    # requests, in every row above, are the controls.
    for name, raw in (("reads the token", request("GET", "/api/boot")),
                      ("reads the screen with the token",
                       request("GET", "/api/pixel?x=1&y=1", headers=[("X-Macro-Token", m.token)])),
                      ("asks for the health check", request("GET", "/api/health")),
                      ("reads the status", request("GET", "/api/status"))):
        status, body = send_as(OTHER_UID, raw)
        m.record("account", f"another user {name}", status, body, False, status != 403)
    before = m.working_macro()
    status, body = send_as(OTHER_UID, request("POST", "/api/events", headers=m.guarded_headers(),
                                              body=m.macro_body()))
    m.record("account", "another user posts a macro with the token", status, body, False,
             status != 403 or m.working_macro() != before)
    status, body = send(request("GET", "/api/health"))
    m.record("account", "the agent's own user asks for the health check", status, body, True,
             status == 200)

    print(f"attack: {m.tried} requests tried, {m.through} got through "
          f"({m.controls} controls, {m.controls_refused} controls refused)")
    return 0 if m.through == 0 and m.controls_refused == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[1]))
