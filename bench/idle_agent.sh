#!/usr/bin/env bash
# Start-up time and idle cost of the Linux agent: time from start to the first /api/health
# answer (best of 5), then CPU time and RSS over 60 s with one tab pinging every 5 s.
# Usage: bench/idle_agent.sh build/release/QuorvantileAgent [seconds]
set -euo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
bin=$1
seconds=${2:-60}
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config
trap 'kill $agent 2>/dev/null; rm -rf "$work"' EXIT
base=http://127.0.0.1:8765

best=999
for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$bin" --agent >/dev/null 2>&1 &
    agent=$!
    until curl -s -m 1 $base/api/health >/dev/null 2>&1; do sleep 0.002; done
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v c="$best" 'BEGIN{d=(b-a)*1000; print (d<c)?d:c}')
    kill -TERM $agent; wait $agent 2>/dev/null || true
done
echo "start to first health answer: ${best} ms (best of 5)"

"$bin" --agent >/dev/null 2>&1 &
agent=$!
until curl -s -m 1 $base/api/health >/dev/null 2>&1; do sleep 0.01; done
token=$(curl -s $base/api/boot | sed 's/.*"token":"\([0-9a-f]*\)".*/\1/')
ping() { curl -s -m 2 -H "X-Macro-Token: $token" -H 'Content-Type: application/json' \
    -d '{"id":"bench-tab-00000001"}' "$base/api/session/$1" >/dev/null; }
ping open
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$agent/stat; }
before=$(cpu)
for ((i = 0; i < seconds; i += 5)); do
    sleep 5
    ping ping
done
after=$(cpu)
rss=$(awk '/VmRSS/{print $2}' /proc/$agent/status)
hwm=$(awk '/VmHWM/{print $2}' /proc/$agent/status)
awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN{printf "idle CPU over %d s with one tab pinging every 5 s: %.3f %% (%d ticks)\n", s, t/hz/s*100, t}'
echo "RSS: ${rss} kB now, ${hwm} kB peak"
