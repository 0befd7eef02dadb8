#!/usr/bin/env bash
# Starts the Linux agent and checks its HTTP face from outside, as a browser or a script would.
# Usage: tests/e2e/agent_http.sh path/to/QuorvantileAgent
# Every run of the agent must end by itself with exit code 0 (after SIGTERM or /api/quit) and
# leave no sanitizer report in its output: the asan preset runs this same script, and ASan/UBSan
# findings in a process that still exits 0 would otherwise go unseen.
set -uo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
agent_bin=$1
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config
failed=0
agent=
run=0
log=

fail() { echo "FAIL: $*"; failed=1; }
expect_eq() { [[ $2 == "$3" ]] || fail "$1: expected [$3], got [$2]"; }

# A command the agent runs under (prlimit for a descriptor limit); none unless set.
agent_prefix=()
start_agent() {
    run=$((run + 1))
    log=$work/agent-$run.log
    "${agent_prefix[@]}" "$agent_bin" --agent >"$log" 2>&1 &
    agent=$!
    for _ in $(seq 100); do
        curl -s -m 1 http://127.0.0.1:8765/api/health >/dev/null 2>&1 && return 0
        kill -0 "$agent" 2>/dev/null || break
        sleep 0.05
    done
    fail "agent did not answer"
}
# After SIGTERM or /api/quit the agent ends by itself, with exit code 0 and a clean log.
end_agent() {  # end_agent HOW
    local rc
    for _ in $(seq 100); do
        kill -0 "$agent" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$agent" 2>/dev/null; then
        fail "agent run $run still running 10 s after $1; killed"
        kill -KILL "$agent" 2>/dev/null
    fi
    wait "$agent"
    rc=$?
    agent=
    expect_eq "exit code of agent run $run after $1" "$rc" 0
    if grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|WARNING: ThreadSanitizer' \
        "$log"; then
        fail "sanitizer report in the output of agent run $run"
    fi
}
stop_agent() {
    kill -TERM "$agent" 2>/dev/null
    end_agent SIGTERM
}
show_logs() {
    local f
    for f in "$work"/agent-*.log; do
        [[ -e $f ]] || continue
        echo "---- $(basename "$f")"
        head -c 20000 "$f"
    done
}
cleanup() {
    # Reached with an agent still running only when the script stopped early.
    if [[ -n $agent ]]; then stop_agent; fi
    if ((failed)); then show_logs; fi
    rm -rf "$work"
}
trap cleanup EXIT

base=http://127.0.0.1:8765
# Any listener counts, not only one that speaks HTTP: the agent could not bind the port.
if curl -s -m 1 $base/api/health >/dev/null 2>&1 ||
    timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8765' 2>/dev/null; then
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
# Another account of the machine shares loopback but not the agent: every request it makes is
# refused before a route runs, the token in hand or not. (The tests run as root; "nobody" is
# another account.)
as_nobody() { runuser -u nobody -- curl -s -m 5 -w ' %{http_code}' "$@"; }
refused=$'Forbidden: not the agent\'s own user 403'
expect_eq "another user's boot" "$(as_nobody $base/api/boot)" "$refused"
expect_eq "another user's health" "$(as_nobody $base/api/health)" "$refused"
expect_eq "another user's post" "$(as_nobody -H "X-Macro-Token: $token3" \
    -H 'Content-Type: application/json' -d '{"events":[]}' $base/api/events)" "$refused"
grep -q '"ms":250' <<<"$(curl -s $base/api/events)" || fail "another user's post changed the macro"
# The overlay opens on the simulated desktop, refuses a second start and closes with a stop.
expect_eq "overlay opens" "$(post /api/overlay '{}')" '{"ok":true}'
grep -q '"mode":"overlay"' <<<"$(curl -s $base/api/status)" || fail "the overlay mode is not reported"
expect_eq "second overlay" "$(post /api/overlay '{}')" "다른 작업이 진행 중입니다"
expect_eq "stop" "$(post /api/stop '{}')" '{"ok":true}'
grep -q '"mode":"idle"' <<<"$(curl -s $base/api/status)" || fail "the stop did not end the overlay"
expect_eq "quit" "$(post /api/quit '{}')" '{"ok":true}'
# Polled: done as soon as nothing answers, failed if something still does a second later.
deadline=$(($(date +%s%3N) + 1000))
while curl -s -m 1 $base/api/health >/dev/null 2>&1; do
    if (($(date +%s%3N) >= deadline)); then
        fail "still listening 1 s after quit"
        break
    fi
    sleep 0.05
done
grep -q '"ms": 250' "$LOCALAPPDATA/Quorvantile/workspace.json" 2>/dev/null ||
    fail "the working macro is not on disk after quit"
end_agent /api/quit

# ---- Inputs that once ended the agent or held it up, and descriptors.
here=$(cd "$(dirname "$0")" && pwd)
start_agent
# One header field of 65,534 bytes (a web page can make the browser send one): 431, and the
# agent serves on.
big=$(head -c 65534 /dev/zero | tr '\0' a)
expect_eq "a 65,534-byte field" "$(curl -s -m 5 -o /dev/null -w '%{http_code}' -H "X-Big: $big" $base/api/health)" 431
expect_eq "served after the 65,534-byte field" "$(curl -s -m 2 -o /dev/null -w '%{http_code}' $base/api/health)" 200
# 80 KB of cookies, as a page of another port of 127.0.0.1 can make the browser send: served.
cookies=$(python3 -c 'print("; ".join(f"c{i}=" + "v" * 4000 for i in range(20)))')
expect_eq "80 KB of cookies" "$(curl -s -m 5 -o /dev/null -w '%{http_code}' -H "Cookie: $cookies" $base/api/health)" 200
# A chunk-size line whose extension never ends is refused early: the agent's peak memory grows
# by no more than 64 MB while 256 MB are offered.
line=$(python3 "$here/connection_load.py" chunk-extension "$agent" 256)
echo "$line"
read -r rss_before rss_after < <(sed -n 's/.*peak RSS \([0-9]*\) -> \([0-9]*\) MB.*/\1 \2/p' <<<"$line")
if [[ -z ${rss_before:-} ]] || ((rss_after - rss_before > 64)); then
    fail "chunk extension: peak RSS grew by more than 64 MB ($line)"
fi
expect_eq "served after the chunk extension" "$(curl -s -m 2 -o /dev/null -w '%{http_code}' $base/api/health)" 200
grep -q '"server":{"connectionFaults":0}' <<<"$(curl -s -m 2 $base/api/diagnostics)" ||
    fail "diagnostics: no server member, or connection faults counted"
stop_agent

# The soft descriptor limit a desktop session hands down is raised to the hard one.
agent_prefix=(prlimit --nofile=1024:4096)
start_agent
soft=$(awk '/^Max open files/ {print $4}' "/proc/$agent/limits")
expect_eq "soft descriptor limit raised to the hard one" "$soft" 4096
stop_agent
# With 1,024 descriptors in all, 1,224 kept-alive connections do not keep the health check (the
# editor's first request) from an answer: the oldest idle ones give way.
agent_prefix=(prlimit --nofile=1024:1024)
start_agent
line=$(python3 "$here/connection_load.py" hoard 1224)
rc=$?
echo "$line"
((rc == 0)) || fail "health unanswered through the connection hoard ($line)"
stop_agent
agent_prefix=()

if ((failed)); then echo "agent HTTP checks failed"; exit 1; fi
echo "agent HTTP checks passed"
