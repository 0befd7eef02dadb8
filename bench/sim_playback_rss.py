#!/usr/bin/env python3
"""Memory of the Linux agent on the simulated desktop over many playbacks.

Starts the agent (QV_DESKTOP=sim, private data folders), stores a one-click macro and plays it
N times (default 40,000) through the API, one after the other, each to its end. Prints the RSS
after a warm-up of 1,000 playbacks and at the end, and the growth between them: a figure, not a
pass or fail. Usage: bench/sim_playback_rss.py build/release/QuorvantileAgent [N]
Run it inside a private network namespace (see the team's rules): it listens on 127.0.0.1:8765.
"""

import http.client
import json
import os
import subprocess
import sys
import tempfile
import time

BASE_HOST = "127.0.0.1"
PORT = 8765
WARM_UP = 1000


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


class Client:
    def __init__(self):
        self.connection = http.client.HTTPConnection(BASE_HOST, PORT, timeout=10)
        self.token = None

    def call(self, method, path, body=None):
        headers = {"Host": f"{BASE_HOST}:{PORT}"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers.update({
                "Content-Type": "application/json",
                "Origin": f"http://{BASE_HOST}:{PORT}",
                "Sec-Fetch-Site": "same-origin",
                "X-Macro-Token": self.token or "",
            })
        self.connection.request(method, path, body=data, headers=headers)
        response = self.connection.getresponse()
        return response.status, response.read().decode()


def main():
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40000
    work = tempfile.mkdtemp(prefix="qv-rss-")
    env = dict(os.environ, QV_DESKTOP="sim", LOCALAPPDATA=f"{work}/local",
               XDG_CONFIG_HOME=f"{work}/config", QV_SIM_REGISTRY=f"{work}/registry.json")
    agent = subprocess.Popen([binary, "--agent"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                client = Client()
                status, _ = client.call("GET", "/api/health")
                if status == 200:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline or agent.poll() is not None:
                raise SystemExit("the agent did not answer")
            time.sleep(0.05)
        _, boot = client.call("GET", "/api/boot")
        client.token = json.loads(boot)["token"]
        status, body = client.call("POST", "/api/events", {
            "events": [{"type": "click", "x": 64, "y": 36, "button": "left", "delay_ms": 0}]})
        if status != 200:
            raise SystemExit(f"storing the macro: {status} {body}")

        started = time.monotonic()
        before = None
        for i in range(1, count + 1):
            status, body = client.call("POST", "/api/play",
                                       {"repeat": 1, "speed": 10, "countdown": 0})
            if status != 200:
                raise SystemExit(f"playback {i}: {status} {body}")
            idle_by = time.monotonic() + 10
            while True:
                _, state = client.call("GET", "/api/status")
                if '"mode":"idle"' in state:
                    break
                if time.monotonic() > idle_by:
                    raise SystemExit(f"playback {i} did not end")
            if i == WARM_UP:
                before = rss_kib(agent.pid)
        after = rss_kib(agent.pid)
        took = time.monotonic() - started
        _, state = client.call("GET", "/api/status")
        print(f"{count} playbacks in {took:.1f} s")
        print(f"RSS after {WARM_UP}: {before} KiB; after {count}: {after} KiB; "
              f"growth {after - before} KiB")
        print(f"last status: {state.strip()[:200]}")
    finally:
        agent.terminate()
        code = agent.wait(timeout=15)
        print(f"agent exit code after SIGTERM: {code}")
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
