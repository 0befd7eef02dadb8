#!/usr/bin/env bash
# Starts the Linux agent and checks its HTTP face from outside, as a browser or a script would.
# Usage: tests/e2e/agent_http.sh path/to/QuorvantileAgent
set -uo pipefail
agent_bin=$1
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config
failed=0
agent=

fail() { echo "FAIL: $*"; failed=1; }
expect_eq() { [[ $2 == "$3" ]] || fail "$1: expected [$3], got [$2]"; }

start_agent() {
    "$agent_bin" --agent >"$work/agent.log" 2>&1 &
    agent=$!
    for _ in $(seq 100); do
        curl -s -m 1 http://127.0.0.1:8765/api/health >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "agent did not answer"
}
stop_agent() {
    kill -TERM "$agent" 2>/dev/null
    wait "$agent" 2>/dev/null
}
trap 'stop_agent; rm -rf "$work"' EXIT

base=http://127.0.0.1:8765
if curl -s -m 1 $base/api/health >/dev/null 2>&1; then
    echo "port 8765 is already taken; stop the other agent first"
    exit 1
fi
start_agent

expect_eq "health body" "$(curl -s $base/api/health)" \
    '{"service":"quorvantile-windows-agent","name":"Quor Vantile","version":"17.6.0-rc6","ready":true}'
expect_eq "health ends with a line feed" "$(curl -s $base/api/health | tail -c1 | od -An -c | tr -d ' ')" '\n'
headers=$(curl -s -D - -o /dev/null -X OPTIONS $base/api/health | tr -d '\r')
expect_eq "OPTIONS status" "$(head -1 <<<"$headers")" "HTTP/1.1 204 No Content"
for h in "Access-Control-Allow-Origin: *" "Access-Control-Allow-Methods: GET, OPTIONS" \
    "Access-Control-Allow-Private-Network: true" "Access-Control-Allow-Headers: Accept" \
    "Cache-Control: no-store" "Cross-Origin-Resource-Policy: cross-origin"; do
    grep -qxF "$h" <<<"$headers" || fail "OPTIONS header missing: $h"
done
expect_eq "HEAD health" "$(curl -s -o /dev/null -w '%{http_code}' -I $base/api/health)" 405

for host in localhost:8765 LOCALHOST:8765; do
    expect_eq "host $host" "$(curl -s -o /dev/null -w '%{http_code}' -H "Host: $host" $base/api/health)" 200
done
for host in 127.0.0.1 localhost 127.0.0.1:80 '[::1]:8765' evil.example:8765; do
    expect_eq "host $host" "$(curl -s -w ' %{http_code}' -H "Host: $host" $base/api/health)" $'Invalid host\n 403'
done
for path in /api/status/ /API/STATUS; do
    expect_eq "path $path" "$(curl -s -w ' %{http_code}' $base$path)" $'404 page not found\n 404'
done
expect_eq "unclean path" "$(curl -s --path-as-is -o /dev/null -w '%{http_code} %{redirect_url}' "$base//api/./health")" \
    "301 $base/api/health"

token1=$(curl -s $base/api/boot | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
token2=$(curl -s $base/api/boot | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
[[ ${#token1} -eq 64 ]] || fail "boot token is not 64 hex digits"
expect_eq "boot token stable" "$token2" "$token1"
expect_eq "POST boot" "$(curl -s -w ' %{http_code}' -X POST $base/api/boot)" $'Method\n 405'

stop_agent
start_agent
token3=$(curl -s $base/api/boot | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
[[ ${#token3} -eq 64 && $token3 != "$token1" ]] || fail "restart did not make a new token"

# A client that never finishes its request does not hold up the others.
exec 3<>/dev/tcp/127.0.0.1/8765
printf 'GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n' >&3
expect_eq "served beside a stalled client" "$(curl -s -m 2 -o /dev/null -w '%{http_code}' $base/api/health)" 200
exec 3>&-

# Tabs, the working macro and quitting, as the editor drives them.
post() {
    curl -s -m 5 -H "X-Macro-Token: $token3" -H 'Content-Type: application/json' -d "$2" "$base$1"
}
post /api/session/open '{"id":"e2e-tab-000000000001"}' >/dev/null
post /api/session/open '{"id":"e2e-tab-000000000002"}' >/dev/null
grep -q '"openTabs":2' <<<"$(curl -s $base/api/status)" || fail "two tabs are not counted"
post /api/session/close '{"id":"e2e-tab-000000000001"}' >/dev/null
grep -q '"openTabs":1,' <<<"$(curl -s $base/api/status)" || fail "closing one tab miscounted"
expect_eq "invalid action" "$(post /api/events '{"events":[{"type":"key_down","key":255}]}')" \
    "1: 키 코드 범위 오류"
expect_eq "valid actions" "$(post /api/events '{"events":[{"type":"wait","ms":250}]}')" '{"ok":true}'
expect_eq "quit" "$(post /api/quit '{}')" '{"ok":true}'
sleep 1
curl -s -m 1 $base/api/health >/dev/null 2>&1 && fail "still listening 1 s after quit"
grep -q '"ms": 250' "$LOCALAPPDATA/Quorvantile/workspace.json" 2>/dev/null ||
    fail "the working macro is not on disk after quit"
wait "$agent" 2>/dev/null

if ((failed)); then echo "agent HTTP checks failed"; exit 1; fi
echo "agent HTTP checks passed"
