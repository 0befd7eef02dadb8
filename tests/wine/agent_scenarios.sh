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

kill "$agent" 2>/dev/null
wait "$agent" 2>/dev/null

if ((started_here)); then qv_wine_stop; fi
echo "wine scenarios: $passed passed, $failed failed"
((failed == 0))
