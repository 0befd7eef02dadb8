#!/usr/bin/env python3
"""Slow clients against the agent at 127.0.0.1:8765, while the health check is timed.

  slow_clients.py CLIENTS SECONDS
Opens CLIENTS connections that each send a request one byte every 2 s (slowloris), and for
SECONDS times one ordinary GET /api/health every 0.5 s on a fresh connection. Prints
  slowloris: C clients for S s: health N/M answered, p50 X ms, max Y ms; K clients closed by the agent (first after T s)
and exits non-zero when a health check went unanswered or took longer than 1 s.
"""
import select
import socket
import sys
import threading
import time

HOST, PORT = "127.0.0.1", 8765
REQUEST = b"GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nX-Slow: " + b"a" * 200


def slow_client(stop, closed_after, started):
    try:
        s = socket.create_connection((HOST, PORT), timeout=5)
    except OSError:
        return
    try:
        for byte in REQUEST:
            s.sendall(bytes([byte]))
            # The agent closing the connection (with or without a reply) ends this client.
            readable, _, _ = select.select([s], [], [], 2.0)
            if readable:
                s.recv(4096)
                closed_after.append(time.monotonic() - started)
                return
            if stop.is_set():
                return
    except OSError:
        closed_after.append(time.monotonic() - started)
    finally:
        s.close()


def health():
    start = time.monotonic()
    try:
        with socket.create_connection((HOST, PORT), timeout=5) as s:
            s.sendall(b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nConnection: close\r\n\r\n")
            data = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
        ok = data.startswith(b"HTTP/1.1 200") and b'"ready":true' in data
    except OSError:
        ok = False
    return ok, (time.monotonic() - start) * 1000


def main():
    clients, seconds = int(sys.argv[1]), float(sys.argv[2])
    stop = threading.Event()
    closed_after = []
    started = time.monotonic()
    threads = [threading.Thread(target=slow_client, args=(stop, closed_after, started))
               for _ in range(clients)]
    for t in threads:
        t.start()
    results = []
    while time.monotonic() - started < seconds:
        results.append(health())
        time.sleep(0.5)
    stop.set()
    for t in threads:
        t.join()
    answered = [ms for ok, ms in results if ok]
    answered.sort()
    p50 = answered[len(answered) // 2] if answered else float("nan")
    worst = max((ms for _, ms in results), default=float("nan"))
    first = f"{min(closed_after):.1f}" if closed_after else "-"
    print(f"slowloris: {clients} clients for {seconds:.0f} s: health {len(answered)}/{len(results)}"
          f" answered, p50 {p50:.1f} ms, max {worst:.1f} ms; {len(closed_after)} clients closed by"
          f" the agent (first after {first} s)")
    return 0 if len(answered) == len(results) and worst < 1000 else 1


if __name__ == "__main__":
    sys.exit(main())
