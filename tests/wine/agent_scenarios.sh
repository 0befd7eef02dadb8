#!/usr/bin/env bash
# Runs the real QuorvantileAgent.exe under Wine + Xvfb and talks to it from Linux.
# Usage: tests/wine/agent_scenarios.sh [build/windows/QuorvantileAgent.exe]
#
# Every step can fail: replies are checked by HTTP status and exact body, reg.exe and the hotkey
# probe by their exit codes, every agent process by its exit code, and every wait is a poll with
# a deadline. Wine keeps a program's exit code because the prefix runs a virtual desktop
# (scripts/wine-env.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
probe=$(dirname "$exe")/tests/hotkey_probe.exe
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_value=QuorvantileAgent
expected_health='{"service":"quorvantile-windows-agent","name":"Quor Vantile","version":"17.6.0-rc6","ready":true}'
ok='{"ok":true}'

work=$(mktemp -d)
agent=          # the first agent's `timeout` wrapper, while it may still run
started_here=0
passed=0
failed=0
why=            # what a failed condition saw; printed under its FAIL line

finish() {
    trap - EXIT INT TERM
    if [[ -n $agent ]] && kill -0 "$agent" 2>/dev/null; then
        kill "$agent" 2>/dev/null
        wait "$agent" 2>/dev/null
        fail "the agent was still running at the end and had to be killed"
    fi
    agent=
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "wine scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
abort() {  # abort NAME [DETAIL...]: a failure after which the remaining steps mean nothing
    fail "$@"
    finish
    exit 1
}
trap 'abort "interrupted"' INT TERM
trap 'finish' EXIT

# --- registry (reg.exe: 0 and the value when present, 1 and a message when absent) ---------------
reg_rc=
reg_query() {
    qv_wine reg query "$run_key" /v "$run_value" >"$work/reg.txt" 2>&1
    reg_rc=$?
    tr -d '\r' <"$work/reg.txt" >"$work/reg.out"
}
reg_seen() { echo "reg query exit code $reg_rc, output [$(tr '\n' ' ' <"$work/reg.out")]"; }
run_value_absent() {
    reg_query
    [[ $reg_rc == 1 ]] && grep -q 'Unable to find' "$work/reg.out" &&
        ! grep -q "REG_" "$work/reg.out" && return 0
    why=$(reg_seen)
    return 1
}
run_value_starts_agent() {  # the value starts this user's agent in its agent role
    reg_query
    [[ $reg_rc == 0 ]] &&
        grep -Eq "^ +$run_value +REG_SZ +\"[^\"]+\\\\QuorvantileAgent\\.exe\" --agent\$" \
            "$work/reg.out" && return 0
    why=$(reg_seen)
    return 1
}

f7_is() { key_is "$vk_f7" "$1"; }
f7_stays_held() {  # f7_stays_held SECONDS: held in every probe for that long, at least twice
    local deadline=$(($(now_ms) + $1 * 1000)) probes=0
    while :; do
        f7_is 1 || return 1
        ((++probes >= 2 && $(now_ms) >= deadline)) && return 0
    done
}

# === before the agent ===========================================================================
# The agent listens on a fixed port: with something else there, every answer below would come
# from that program, so nothing is run.
if ! nothing_listens; then
    abort "port 8765 is free before the agent starts" \
        "something already listens on 127.0.0.1:8765; stop it first (an agent left running?)" \
        "$(port_holders)"
fi

if [[ -z ${WINESERVER_STARTED:-} ]]; then
    started_here=1
    qv_wine_start || abort "Xvfb and the Wine prefix start"
fi

check "QuorvantileAgent.exe is a PE32+ GUI x86-64 executable" \
    bash -c "file '$exe' | grep -q 'PE32+ executable (GUI) x86-64'"
check "hotkey_probe.exe is there" test -f "$probe"

# Start from no saved work, so that what is found on disk at the end was written by this run.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Quorvantile
check "no saved work before the agent starts" \
    bash -c "! compgen -G '$WINEPREFIX/drive_c/users/*/AppData/Local/Quorvantile' >/dev/null"

# Unit tests run under Wine in this prefix and may leave the autostart value behind; the agent
# reads it at start, so it must be gone for the autostart steps below to mean anything.
qv_wine reg delete "$run_key" /v "$run_value" /f >"$work/reg.txt" 2>&1
delete_rc=$?
check "reg delete of a leftover Run value answers 0 (deleted) or 1 (not there)" \
    test "$delete_rc" = 0 -o "$delete_rc" = 1
check "no Run value before the agent starts" run_value_absent

# === the first agent ============================================================================
start=$(now_ms)
timeout -k 5 300 wine "$exe" --agent </dev/null >"$work/agent1.log" 2>&1 &
agent=$!
poll 30 bash -c "curl -s -m 1 -o /dev/null -f $base/api/health || ! kill -0 $agent 2>/dev/null"
if ! answers_health; then
    if ended "$agent"; then
        wait "$agent"
        abort "agent answers /api/health" "it ended with exit code $?" \
            "$(show_log "$work/agent1.log")"
    fi
    abort "agent answers /api/health" "no answer within 30 s" "$(show_log "$work/agent1.log")"
fi
pass "agent answers /api/health"
echo "      start to first health answer: $(awk "BEGIN{printf \"%.2f\", ($(now_ms) - $start) / 1000}") s"

get /api/health
check "health reply is exact" reply_is 200 "$expected_health"
request -X OPTIONS "$base/api/health"
check "OPTIONS /api/health gives 204 without a body" empty_reply_is 204
request -H 'Host: evil.example:8765' "$base/api/health"
check "foreign Host gets 403 Invalid host" reply_is 403 "Invalid host"

get /api/boot
check "boot answers 200 with a token" status_is 200 '"token":"[0-9a-f]{64}"'
token1=$(sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p' "$work/body")
get /api/boot
check "boot answers 200 again" status_is 200
token2=$(sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p' "$work/body")
check "boot token is 64 hex digits and stable" \
    bash -c "[[ ${#token1} -eq 64 && '$token1' == '$token2' ]]"
token=$token1
get /agent-v17_6.svg
check "marker image is served" status_is 200 '<svg'
# A header field of 65,534 bytes and 80 KB of cookies, which a web page can make the browser
# send: the first gets 431, the second is served, and the agent goes on serving.
request -H "X-Big: $(head -c 65534 /dev/zero | tr '\0' a)" "$base/api/health"
check "a 65,534-byte field gets 431" status_is 431
request -H "Cookie: $(python3 -c 'print("; ".join(f"c{i}=" + "v" * 4000 for i in range(20)))')" \
    "$base/api/health"
check "80 KB of cookies are served" reply_is 200 "$expected_health"
check "the agent still answers after both" answers_health

# One agent per logon session: a second start ends at once with 0 and the first keeps serving.
second_start=$(now_ms)
timeout -k 5 60 wine "$exe" --agent </dev/null >"$work/agent2.log" 2>&1
second_rc=$?
second_ms=$(($(now_ms) - second_start))
check "a second agent ends at once with exit code 0 (got ${second_rc} after ${second_ms} ms)" \
    test "$second_rc" = 0 -a "$second_ms" -lt 15000
((second_rc == 0)) || show_log "$work/agent2.log"
get /api/health
check "the first agent keeps answering" reply_is 200 "$expected_health"
check "the first agent is still running" running "$agent"

# === tabs and F7 =================================================================================
# The agent arms and releases F7 on its UI thread after the reply, so the probe polls for the
# change. No tab open yet: F7 was never armed, so one probe is the whole answer.
check "F7 is free while no tab is open" f7_is 0
post /api/session/open '{"id":"wine-tab-0000000001"}'
check "opening tab 1 answers ok" reply_is 200 "$ok"
post /api/session/open '{"id":"wine-tab-0000000002"}'
check "opening tab 2 answers ok" reply_is 200 "$ok"
check "an open tab makes the agent hold F7" poll 10 f7_is 1
get /api/status
check "two tabs are counted" status_is 200 '"openTabs":2[,}]'
post /api/session/close '{"id":"wine-tab-0000000001"}'
check "closing tab 1 answers ok" reply_is 200 "$ok"
# Keeping F7 has no outward sign to wait for, so the probe watches it for a second: long enough
# for the UI thread to have handled the close many times over.
check "closing one of two tabs keeps F7" f7_stays_held 1
get /api/status
check "one tab is counted" status_is 200 '"openTabs":1[,}]'
post /api/session/close '{"id":"wine-tab-0000000002"}'
check "closing tab 2 answers ok" reply_is 200 "$ok"
check "closing the last tab releases F7" poll 10 f7_is 0

# F8 (stop) is registered only while something runs — recording, playback or the overlay — and
# released when the agent is idle; tests/wine/overlay_scenarios.sh sees it held while the overlay
# is open and a real F8 press close it. Here: an idle agent leaves F8 to other programs.
check "F8 is free while the agent is idle" key_is "$vk_f8" 0

# === actions, settings and the registry =========================================================
post /api/events '{"events":[{"type":"click"}]}'
check "invalid action answers 400 with the timeline message" reply_is 400 "1: 클릭 버튼 오류"
post /api/events '{"events":[{"type":"click","x":10,"y":20,"button":"left"}]}'
check "valid actions are accepted" reply_is 200 "$ok"
post /api/language '{"lang":"EN"}'
check "language EN is refused" reply_is 400 "Invalid language"
request -H "X-Macro-Token: $token" "$base/api/hotkeys/config"
check "GET on the config endpoint is forbidden" reply_is 403 "Forbidden"

post /api/settings '{"autostart":true}'
check "autostart on answers ok" reply_is 200 "$ok"
check "autostart on writes the Run value that starts the agent" run_value_starts_agent
get /api/status
check "status reports autostart on" status_is 200 '"autostart":true'
post /api/settings '{"autostart":false}'
check "autostart off answers ok" reply_is 200 "$ok"
check "autostart off removes the Run value" run_value_absent
get /api/status
check "status reports autostart off" status_is 200 '"autostart":false'

# === quitting ====================================================================================
post /api/quit '{}'
check "quit answers ok" reply_is 200 "$ok"
check "within a second of quit nothing listens" poll 1 nothing_listens
check "the agent process ends within 10 s of quit" poll 10 ended "$agent"
if ended "$agent"; then
    wait "$agent"
    agent_rc=$?
    agent=
    check "the agent exits with code 0 after quit (got $agent_rc)" test "$agent_rc" = 0
    ((agent_rc == 0)) || show_log "$work/agent1.log"
fi
workspace=$(compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Quorvantile/workspace.json" | head -1)
check "the working macro is on disk" bash -c "[[ -n '$workspace' ]] && grep -q '\"x\": 10' '$workspace'"

finish
