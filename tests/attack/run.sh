#!/usr/bin/env bash
# The attack matrix against the real Linux agent: raw HTTP requests (attack_matrix.py) and the
# cases that need a browser (browser_cases.mjs, Debian's Chromium).
# Usage: tests/attack/run.sh path/to/QuorvantileAgent
# The agent's port is fixed; when another agent holds it, this waits (up to QV_PORT_WAIT
# seconds, default 300) for it to go. The agent started here must end with exit code 0 after
# SIGTERM and leave no sanitizer report. Last line:
#   attack: N requests tried, M got through
set -uo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
root=$(cd "$(dirname "$0")/../.." && pwd)
agent_bin=$1
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config
mkdir -p "$LOCALAPPDATA" "$XDG_CONFIG_HOME"
agent=
failed=0
base=http://127.0.0.1:8765

port_taken() { timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8765' 2>/dev/null; }
cleanup() {
    if [[ -n $agent ]] && kill -0 "$agent" 2>/dev/null; then kill -KILL "$agent"; fi
    rm -rf "$work"
}
trap cleanup EXIT

deadline=$((SECONDS + ${QV_PORT_WAIT:-300}))
while port_taken; do
    if ((SECONDS > deadline)); then
        echo "attack: port 8765 is still taken by another program; not run"
        exit 1
    fi
    sleep 1
done
"$agent_bin" --agent >"$work/agent.log" 2>&1 &
agent=$!
for _ in $(seq 200); do
    curl -s -m 1 $base/api/health >/dev/null 2>&1 && break
    kill -0 "$agent" 2>/dev/null || break
    sleep 0.05
done
token=$(curl -s -m 2 $base/api/boot | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
if [[ ${#token} -ne 64 ]]; then
    echo "attack: the agent did not start or gave no token"
    cat "$work/agent.log"
    exit 1
fi

python3 "$root/tests/attack/attack_matrix.py" "$token" | tee "$work/raw.txt"
((PIPESTATUS[0] == 0)) || failed=1
(cd "$root" && node tests/attack/browser_cases.mjs) | tee "$work/browser.txt"
((PIPESTATUS[0] == 0)) || failed=1
# After all that the agent still answers.
[[ $(curl -s -m 2 $base/api/health) == *'"ready":true'* ]] || { echo "FAIL: agent unhealthy"; failed=1; }

kill -TERM "$agent"
for _ in $(seq 100); do kill -0 "$agent" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$agent" 2>/dev/null; then
    echo "FAIL: agent still running 10 s after SIGTERM"
    failed=1
fi
wait "$agent"
rc=$?
agent=
((rc == 0)) || { echo "FAIL: agent exit code $rc after SIGTERM"; failed=1; }
if grep -qE 'ERROR: AddressSanitizer|runtime error:|WARNING: ThreadSanitizer' "$work/agent.log"; then
    echo "FAIL: sanitizer report in the agent's output"
    failed=1
fi

count() { grep -h "^attack.*requests tried" "$@" | awk '{for (i = 1; i <= NF; i++) if ($(i+1) ~ /^requests$|^got$/) s[$(i+1)] += $i} END {print s["requests"]+0, s["got"]+0}'; }
read -r tried through < <(count "$work/raw.txt" "$work/browser.txt")
echo "attack: $tried requests tried, $through got through"
exit $failed
