#!/usr/bin/env python3
"""Starts, stops and starts again fired a few milliseconds apart at the running Linux agent while
its UI thread is busy (it closes an overlay that saves a 20,000-action macro), as a person
double-clicking Record and Stop would. Every try must end recording with its hooks in place: two
keys fed to the simulated desktop afterwards are in the macro, and what the agent holds matches
its mode. Then random starts and stops fired a few ms apart must always settle with what the
agent holds matching its mode.

Usage: tests/e2e/run_protocol.py path/to/QuorvantileAgent [tries]
Exit code 0 only when every try held and the agent ended by itself with exit code 0 and a clean
log.
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

BASE = "http://127.0.0.1:8765"
SANITIZER = re.compile(
    r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|WARNING: ThreadSanitizer")


def request(path, token=None, body=None, timeout=10):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(BASE + path, data=data, method="GET" if data is None else "POST")
    if token:
        req.add_header("X-Macro-Token", token)
    if data is not None:
        req.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(req, timeout=timeout) as reply:
            return reply.status, reply.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()
    except (urllib.error.URLError, ConnectionError):
        return 0, ""


def poll(check, limit=10.0):
    deadline = time.monotonic() + limit
    while True:
        if check():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)


def held_matches(token):
    """What the UI thread holds against the mode, once the agent has settled (polled)."""
    wanted_by_mode = {
        "recording": {"hooks": True, "stopHotkey": True, "indicator": True, "overlay": False},
        "playing": {"hooks": False, "stopHotkey": True, "indicator": True, "overlay": False},
        "overlay": {"hooks": False, "stopHotkey": True, "indicator": False, "overlay": True},
        "idle": {"hooks": False, "stopHotkey": False, "indicator": False, "overlay": False},
    }
    seen = {}

    def agrees():
        mode = json.loads(request("/api/status", token)[1])["mode"]
        held = json.loads(request("/api/diagnostics", token)[1]).get("held")
        seen["last"] = (mode, held)
        return held == wanted_by_mode[mode]

    return poll(agrees, 5.0), seen.get("last")


def fire(token, paths, gap):
    """Each request on its own thread, `gap` seconds after the one before."""
    answers = [None] * len(paths)

    def send(i, path):
        answers[i] = request(path, token, {})

    threads = []
    for i, path in enumerate(paths):
        t = threading.Thread(target=send, args=(i, path))
        t.start()
        threads.append(t)
        time.sleep(gap)
    for t in threads:
        t.join()
    return answers


def main():
    agent_bin = sys.argv[1]
    tries = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    failures = []
    with tempfile.TemporaryDirectory() as work:
        feed = os.path.join(work, "physical-input")
        open(feed, "w").close()
        env = dict(os.environ, QV_DESKTOP="sim", QV_SIM_PHYSICAL_INPUT=feed,
                   LOCALAPPDATA=os.path.join(work, "local"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        log_path = os.path.join(work, "agent.log")
        with open(log_path, "w") as log:
            agent = subprocess.Popen([agent_bin, "--agent"], stdout=log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, env=env)
        try:
            if not poll(lambda: agent.poll() is None and request("/api/health")[0] == 200):
                print("FAIL: the agent did not answer")
                return 1
            token = json.loads(request("/api/boot")[1])["token"]
            clicks = [{"type": "click", "x": 10 + i % 500, "y": 20 + i % 300, "button": "left",
                       "delay_ms": 1} for i in range(20000)]
            key_seen = 0
            for n in range(tries):
                status, _ = request("/api/events", token, {"events": clicks})
                if status != 200:
                    failures.append(f"try {n}: loading the macro answered {status}")
                    continue
                if request("/api/overlay", token, {})[0] != 200:
                    failures.append(f"try {n}: the overlay did not open")
                    continue
                # The stop closes the overlay on the UI thread, which saves the 20,000 actions
                # there; the record, stop, record after it land while it is busy.
                answers = fire(token, ["/api/stop", "/api/record", "/api/stop", "/api/record"],
                               0.002)
                if not poll(lambda: json.loads(request("/api/status", token)[1])["mode"]
                            != "overlay"):
                    failures.append(f"try {n}: the overlay did not close")
                    continue
                mode = json.loads(request("/api/status", token)[1])["mode"]
                if answers[3][0] == 200 and mode != "recording":
                    failures.append(f"try {n}: the last record answered 200, the mode is {mode}")
                if mode == "recording":
                    key_seen += 1
                    vk = 65 + n % 26
                    with open(feed, "a") as f:
                        f.write(f"key down {vk}\nkey up {vk}\n")

                    def has_keys():
                        events = json.loads(request("/api/events", token)[1])["events"]
                        keys = [(e["type"], e.get("key")) for e in events
                                if e["type"] in ("key_down", "key_up")]
                        return keys == [("key_down", vk), ("key_up", vk)]

                    if not poll(has_keys, 5.0):
                        failures.append(f"try {n}: two keys typed while recording were not "
                                        f"recorded: {request('/api/events', token)[1][:300]}")
                ok, last = held_matches(token)
                if not ok:
                    failures.append(f"try {n}: the agent holds {last[1]} in mode {last[0]}")
                request("/api/stop", token, {})
                ok, last = held_matches(token)
                if not ok:
                    failures.append(f"try {n}, after the stop: {last[1]} in mode {last[0]}")
            print(f"run protocol: {tries} tries of stop/record/stop/record 2 ms apart behind a "
                  f"busy UI thread, {key_seen} ended recording, {len(failures)} went wrong")

            # Random starts and stops a few ms apart, on a small macro the playback can play.
            rng = random.Random(0x5eed)
            small = [{"type": "wait", "ms": 300, "delay_ms": 0}]
            settled_wrong = 0
            rounds = 30
            for n in range(rounds):
                request("/api/stop", token, {})
                poll(lambda: json.loads(request("/api/status", token)[1])["mode"] == "idle")
                poll(lambda: request("/api/events", token, {"events": small})[0] == 200, 3.0)
                paths = [rng.choice(["/api/record", "/api/play", "/api/overlay", "/api/stop"])
                         for _ in range(rng.randint(2, 5))]
                fire(token, paths, rng.choice([0.0, 0.001, 0.002, 0.004]))
                ok, last = held_matches(token)
                if not ok:
                    settled_wrong += 1
                    failures.append(f"random round {n} {paths}: {last[1]} in mode {last[0]}")
            print(f"run protocol: {rounds} random rounds of starts and stops, "
                  f"{settled_wrong} settled holding what the mode does not need")
            request("/api/stop", token, {})
        finally:
            if agent.poll() is None:
                agent.terminate()
            try:
                rc = agent.wait(timeout=15)
            except subprocess.TimeoutExpired:
                agent.kill()
                rc = agent.wait()
                failures.append("the agent did not end within 15 s of SIGTERM")
        if rc != 0:
            failures.append(f"the agent ended with exit code {rc}")
        with open(log_path) as log:
            text = log.read()
        if SANITIZER.search(text):
            failures.append("a sanitizer report in the agent's output:\n" + text[:4000])
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
