#!/usr/bin/env bash
# Load and soak figures for a running Linux agent (figures, not pass/fail thresholds):
#  1. the agent's RSS before;
#  2. a continuous simulated playback started, then wrk with 64 keep-alive connections on the
#     editor's two polls, /api/status and /api/events, for DURATION seconds: requests, p99,
#     errors (socket errors and non-2xx replies);
#  3. slowloris: CLIENTS connections sending one byte every 2 s while the health check is timed;
#  4. a 3 MB body to POST /api/events: the status and message, then the agent's health;
#  5. the RSS after, and the agent's exit code after SIGTERM.
# Usage: bench/load/load_soak.sh path/to/QuorvantileAgent [DURATION=60] [CLIENTS=64]
# Waits (up to QV_PORT_WAIT s, default 300) for port 8765 to be free; starts and stops its own
# agent with data folders of its own.
set -uo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$1
duration=${2:-60}
clients=${3:-64}
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config
mkdir -p "$LOCALAPPDATA" "$XDG_CONFIG_HOME"
base=http://127.0.0.1:8765
agent=
failed=0
cleanup() {
    if [[ -n $agent ]] && kill -0 "$agent" 2>/dev/null; then kill -KILL "$agent"; fi
    rm -rf "$work"
}
trap cleanup EXIT
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$agent/status"; }
port_taken() { timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8765' 2>/dev/null; }

deadline=$((SECONDS + ${QV_PORT_WAIT:-300}))
while port_taken; do
    ((SECONDS > deadline)) && { echo "load: port 8765 still taken; not run"; exit 1; }
    sleep 1
done
"$agent_bin" --agent >"$work/agent.log" 2>&1 &
agent=$!
for _ in $(seq 200); do
    curl -s -m 1 $base/api/health >/dev/null 2>&1 && break
    sleep 0.05
done
token=$(curl -s -m 2 $base/api/boot | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
[[ ${#token} -eq 64 ]] || { echo "load: the agent did not start"; cat "$work/agent.log"; exit 1; }
post() {  # post PATH BODY -> prints the status code, the body goes to $work/reply
    curl -s -m 30 -o "$work/reply" -w '%{http_code}' -X POST "$base$1" \
        -H "X-Macro-Token: $token" -H 'Content-Type: application/json' --data-binary "$2"
}
rss_before=$(rss)

# A playback that runs until stopped: moves and waits on the simulated desktop.
events='{"events":['
for i in $(seq 0 49); do
    events+="{\"type\":\"move\",\"x\":$((i * 10)),\"y\":$((i * 5)),\"delay_ms\":2},"
done
events+='{"type":"wait","delay_ms":0,"ms":5}]}'
playing=no
if [[ $(post /api/events "$events") == 200 ]] &&
    [[ $(post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":true}') == 200 ]]; then
    curl -s $base/api/status | grep -q '"mode":"playing"' && playing=yes
fi

wrk -t2 -c64 -d"${duration}s" --latency -s "$here/mixed.lua" "$base" >"$work/wrk.txt" 2>&1
rc=$?
still_playing=no
curl -s $base/api/status | grep -q '"mode":"playing"' && still_playing=yes
post /api/stop '{}' >/dev/null
requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
rate=$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.txt")
p99=$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")
p50=$(awk '$1 == "50%" {print $2}' "$work/wrk.txt")
socket_errors=$(awk -F'Socket errors: ' '/Socket errors/ {print $2}' "$work/wrk.txt")
non2xx=$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")
rss_after_load=$(rss)
echo "load: ${duration} s, 64 keep-alive connections on /api/status + /api/events (playback running: $playing, still at the end: $still_playing):" \
    "${requests:-?} requests, ${rate:-?} req/s, p50 ${p50:-?}, p99 ${p99:-?}, errors: non-2xx ${non2xx:-0}, socket ${socket_errors:-none}"
((rc == 0)) || { echo "load: wrk failed ($rc)"; cat "$work/wrk.txt"; failed=1; }

python3 "$here/slow_clients.py" "$clients" 20 || failed=1

# 3 MB of one JSON value: refused as too large, the agent carries on.
python3 -c 'import sys; sys.stdout.write("{\"events\":[" + ",".join(["{\"type\":\"wait\",\"delay_ms\":0,\"ms\":1}"] * 80000) + "]}")' \
    >"$work/big.json"
big_size=$(stat -c %s "$work/big.json")
big_status=$(post /api/events "@$work/big.json")
big_reply=$(cat "$work/reply")
healthy=no
[[ $(curl -s -m 2 $base/api/health) == *'"ready":true'* ]] && healthy=yes
echo "large body: $big_size bytes to POST /api/events -> $big_status ${big_reply%$'\n'}; healthy after: $healthy"
[[ $big_status == 400 && $big_reply == *"too large"* && $healthy == yes ]] || failed=1

rss_after=$(rss)
kill -TERM "$agent"
for _ in $(seq 100); do kill -0 "$agent" 2>/dev/null || break; sleep 0.1; done
wait "$agent"
exit_code=$?
agent=
echo "rss: before ${rss_before} kB, after the load ${rss_after_load} kB, at the end ${rss_after} kB; exit code after SIGTERM: $exit_code"
((exit_code == 0)) || failed=1
exit $failed
