#!/usr/bin/env bash
# Load on /api/health with wrk: 64 connections for 10 s against a running agent
# (scripts/run-agent in another terminal, or pass the agent binary to start one here).
#
# With --pinned (and the binary), the agent runs on CPU 0 and a one-thread wrk on CPU 1, so that
# on a two-core machine the figures show the server rather than the fight between the load
# generator and the server for the same cores.
set -euo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
pinned=0
if [[ ${1:-} == --pinned ]]; then
    pinned=1
    shift
fi
agent_cpu=() wrk_cpu=() threads=2
if ((pinned)); then
    agent_cpu=(taskset -c 0) wrk_cpu=(taskset -c 1) threads=1
fi
if [[ $# -ge 1 ]]; then
    "${agent_cpu[@]}" "$1" --agent >/dev/null 2>&1 &
    agent=$!
    trap 'kill $agent 2>/dev/null' EXIT
    for _ in $(seq 50); do curl -s -m 1 http://127.0.0.1:8765/api/health >/dev/null && break; sleep 0.1; done
fi
"${wrk_cpu[@]}" wrk -t$threads -c64 -d10s --latency http://127.0.0.1:8765/api/health
