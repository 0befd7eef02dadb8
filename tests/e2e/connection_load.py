#!/usr/bin/env python3
"""Loads the agent at 127.0.0.1:8765 the way a hostile or careless client would, and reports.

  connection_load.py hoard N
      Opens N connections, each sending one request and reading its reply and then staying
      open (kept alive), then asks for the health check on a new connection. Prints
      "hoard: N held, M still open, health 200 in T ms" (health 0 when it went unanswered
      within 10 s). Exit code 0 when the health check was answered.
  connection_load.py chunk-extension PID MEGABYTES
      Sends a chunked POST whose chunk-size line carries an extension that never ends, up to
      MEGABYTES or until the agent closes the connection, and prints
      "chunk extension: S MB sent, peak RSS A -> B MB" from /proc/PID/status.
"""
import resource
import socket
import sys
import time

AGENT = ("127.0.0.1", 8765)
HEALTH = b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n"


def read_reply(sock, deadline):
    data = b""
    while b"\r\n\r\n" not in data:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            return None
        rest += chunk
    return int(head.split(b" ")[1])


def hoard(count):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    need = count + 64
    if soft < need:
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(need, soft), max(need, hard)))
    held = []
    for _ in range(count):
        try:
            sock = socket.create_connection(AGENT, timeout=5)
        except OSError:
            continue
        try:
            sock.sendall(HEALTH)
            if read_reply(sock, time.monotonic() + 5) == 200:
                held.append(sock)
            else:
                sock.close()
        except OSError:
            sock.close()
    started = time.monotonic()
    status = 0
    try:
        with socket.create_connection(AGENT, timeout=10) as sock:
            sock.sendall(HEALTH)
            status = read_reply(sock, started + 10) or 0
    except OSError:
        status = 0
    elapsed = (time.monotonic() - started) * 1000
    still_open = 0
    for sock in held:
        sock.setblocking(False)
        try:
            still_open += sock.recv(1) != b""
        except BlockingIOError:
            still_open += 1
        except OSError:
            pass
        sock.close()
    print(f"hoard: {len(held)} held, {still_open} still open, health {status} in {elapsed:.0f} ms")
    return 0 if status == 200 else 1


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def chunk_extension(pid, megabytes):
    try:
        before = peak_rss_mb(pid)
    except OSError:
        print("chunk extension: the agent is not running")
        return 1
    sent = 0
    piece = b"a" * 65536
    try:
        with socket.create_connection(AGENT, timeout=10) as sock:
            sock.sendall(b"POST /api/events HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n"
                         b"Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n1;")
            while sent < megabytes << 20:
                sock.sendall(piece)
                sent += len(piece)
    except OSError:
        pass  # the agent closed the connection
    try:
        after = peak_rss_mb(pid)
    except OSError:
        print(f"chunk extension: {sent / 1048576:.1f} MB sent, and the agent ended")
        return 1
    print(f"chunk extension: {sent / 1048576:.1f} MB sent, peak RSS {before:.0f} -> {after:.0f} MB")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "hoard":
        return hoard(int(sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[1] == "chunk-extension":
        return chunk_extension(int(sys.argv[2]), int(sys.argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
