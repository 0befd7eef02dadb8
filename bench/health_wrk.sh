#!/usr/bin/env bash
# Load on /api/health with wrk: 64 connections for 10 s against a running agent
# (scripts/run-agent in another terminal, or pass the agent binary to start one here).
set -euo pipefail
if [[ $# -ge 1 ]]; then
    "$1" --agent >/dev/null 2>&1 &
    agent=$!
    trap 'kill $agent 2>/dev/null' EXIT
    for _ in $(seq 50); do curl -s -m 1 http://127.0.0.1:8765/api/health >/dev/null && break; sleep 0.1; done
fi
wrk -t2 -c64 -d10s --latency http://127.0.0.1:8765/api/health
