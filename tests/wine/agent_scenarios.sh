#!/usr/bin/env bash
# Runs the real QuorvantileAgent.exe under Wine + Xvfb and talks to it from Linux.
# Usage: tests/wine/agent_scenarios.sh [build/windows/QuorvantileAgent.exe]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
source "$root/scripts/wine-env.sh"

passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
    local name=$1
    shift
    if "$@"; then
        echo "PASS  $name"
        ((passed++))
    else
        echo "FAIL  $name"
        ((failed++))
    fi
}

wait_for_health() {
    for _ in $(seq 150); do
        curl -s -m 1 http://127.0.0.1:8765/api/health >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

started_here=0
if [[ -z ${WINESERVER_STARTED:-} ]]; then
    qv_wine_start
    started_here=1
fi

check "QuorvantileAgent.exe is a PE32+ GUI x86-64 executable" \
    bash -c "file '$exe' | grep -q 'PE32+ executable (GUI) x86-64'"

# Start from no saved work, so that what is found on disk at the end was written by this run.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Quorvantile
start=$(date +%s.%N)
timeout -k 5 300 wine "$exe" --agent </dev/null >/dev/null 2>&1 &
agent=$!
check "agent answers /api/health" wait_for_health
end=$(date +%s.%N)
echo "      start to first health answer: $(awk "BEGIN{printf \"%.2f\", $end - $start}") s"

expected='{"service":"quorvantile-windows-agent","name":"Quor Vantile","version":"17.6.0-rc6","ready":true}'
body=$(curl -s -m 5 http://127.0.0.1:8765/api/health)
check "health reply is exact" test "$body" = "$expected"
check "OPTIONS /api/health gives 204" \
    test "$(curl -s -m 5 -o /dev/null -w '%{http_code}' -X OPTIONS http://127.0.0.1:8765/api/health)" = 204
check "foreign Host gets 403 Invalid host" \
    test "$(curl -s -m 5 -H 'Host: evil.example:8765' http://127.0.0.1:8765/api/health)" = "Invalid host"
token1=$(curl -s -m 5 http://127.0.0.1:8765/api/boot | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
token2=$(curl -s -m 5 http://127.0.0.1:8765/api/boot | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
check "boot token is 64 hex digits and stable" \
    bash -c "[[ ${#token1} -eq 64 && '$token1' == '$token2' ]]"
check "marker image is served" \
    test "$(curl -s -m 5 -o /dev/null -w '%{http_code}' http://127.0.0.1:8765/agent-v17_6.svg)" = 200

probe=$(dirname "$exe")/tests/hotkey_probe.exe
base=http://127.0.0.1:8765

# One agent per logon session: a second start ends at once and the first keeps serving.
second_start=$(date +%s)
timeout -k 5 60 wine "$exe" --agent </dev/null >/dev/null 2>&1
second_rc=$?
second_end=$(date +%s)
check "a second agent ends at once (${second_rc}, $((second_end - second_start)) s)" \
    test "$second_rc" = 0 -a $((second_end - second_start)) -lt 15
check "the first agent keeps answering" \
    test "$(curl -s -m 5 $base/api/health)" = "$expected"

token=$token1
post() {  # post PATH BODY
    curl -s -m 10 -H "X-Macro-Token: $token" -H 'Content-Type: application/json' -d "$2" "$base$1"
}
probe_f7() {
    qv_wine "$probe" >/dev/null 2>&1
    echo $?
}

check "F7 is free while no tab is open" test "$(probe_f7)" = 0
post /api/session/open '{"id":"wine-tab-0000000001"}' >/dev/null
post /api/session/open '{"id":"wine-tab-0000000002"}' >/dev/null
sleep 0.5
check "an open tab makes the agent hold F7" test "$(probe_f7)" = 1
check "two tabs are counted" bash -c "curl -s -m 5 $base/api/status | grep -q '\"openTabs\":2'"
post /api/session/close '{"id":"wine-tab-0000000001"}' >/dev/null
sleep 0.5
check "closing one of two tabs keeps F7" test "$(probe_f7)" = 1
post /api/session/close '{"id":"wine-tab-0000000002"}' >/dev/null
sleep 0.5
check "closing the last tab releases F7" test "$(probe_f7)" = 0

xdotool key F8
sleep 0.5
check "F8 while idle leaves the agent idle and answering" \
    bash -c "curl -s -m 5 $base/api/status | grep -q '\"mode\":\"idle\"'"

check "invalid action answers 400 with the timeline message" \
    test "$(post /api/events '{"events":[{"type":"click"}]}')" = "1: 클릭 버튼 오류"
check "valid actions are accepted" \
    test "$(post /api/events '{"events":[{"type":"click","x":10,"y":20,"button":"left"}]}')" = '{"ok":true}'
check "language EN is refused" test "$(post /api/language '{"lang":"EN"}')" = "Invalid language"
check "GET on the config endpoint is forbidden" \
    test "$(curl -s -m 5 -H "X-Macro-Token: $token" $base/api/hotkeys/config)" = "Forbidden"

run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
post /api/settings '{"autostart":true}' >/dev/null
qv_wine reg query "$run_key" /v QuorvantileAgent >"$WINEPREFIX/run-key.txt" 2>&1
check "autostart on writes the Run value" grep -q -- '--agent' "$WINEPREFIX/run-key.txt"
check "status reports autostart" bash -c "curl -s -m 5 $base/api/status | grep -q '\"autostart\":true'"
post /api/settings '{"autostart":false}' >/dev/null
qv_wine reg query "$run_key" /v QuorvantileAgent >"$WINEPREFIX/run-key.txt" 2>&1
check "autostart off removes it" bash -c "! grep -q -- '--agent' '$WINEPREFIX/run-key.txt'"

check "quit answers ok" test "$(post /api/quit '{}')" = '{"ok":true}'
sleep 1
check "one second after quit nothing listens" \
    bash -c "! curl -s -m 2 $base/api/health >/dev/null"
for _ in $(seq 50); do kill -0 "$agent" 2>/dev/null || break; sleep 0.2; done
check "the agent process has ended" bash -c "! kill -0 $agent 2>/dev/null"
workspace=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Quorvantile/workspace.json 2>/dev/null | head -1)
check "the working macro is on disk" bash -c "[[ -n '$workspace' ]] && grep -q '\"x\": 10' '$workspace'"

kill "$agent" 2>/dev/null
wait "$agent" 2>/dev/null

if ((started_here)); then qv_wine_stop; fi
echo "wine scenarios: $passed passed, $failed failed"
((failed == 0))
