#!/usr/bin/env bash
# The failsafe on the real QuorvantileAgent.exe under Wine + Xvfb: during a long run with
# "stop_on_input" the person's key (xdotool, on the X keyboard) or mouse move stops the run as F8
# does: the Shift the run held is let go (the key probe's window logs the release), the reason is
# "personInput", and the run's later move never comes; without the option the same key leaves the
# run going. The time each stop took is printed ("wine failsafe:"), not asserted.
# Usage: tests/wine/failsafe_scenarios.sh [build/windows/QuorvantileAgent.exe]
#
# Replies are checked by status and body, every process started here by its exit code, and every
# wait is a poll with a deadline.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
keys=$(dirname "$exe")/tests/key_probe.exe
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
ok='{"ok":true}'
work=$(mktemp -d)
agent= token= desktop= probe= started_here=0
passed=0 failed=0 why=
figures=()

finish() {
    trap - EXIT INT TERM
    quit_remaining_agent
    stop_process "$probe"
    stop_process "$desktop"
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "wine failsafe: ${figures[*]}"
    echo "failsafe scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

start_wine_here
open_wine_desktop
focus_wine_desktop || abort "the Wine desktop takes the keyboard focus"

timeout -k 5 300 wine "$exe" --agent </dev/null >"$work/agent.log" 2>&1 &
agent=$!
poll 30 answers_health || abort "agent answers /api/health" "$(show_log "$work/agent.log")"
desktop_window=$(xdotool search --name '^Default - Wine desktop$' | head -1)
[[ -n $desktop_window ]] && xdotool windowfocus --sync "$desktop_window" ||
    abort "the Wine desktop takes the keyboard focus"
get /api/boot
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$work/body")

# The key probe's window gets the keys the run and the person press.
key_log="$work/keys.txt"
wine_key_log=$(qv_wine winepath -w "$key_log" 2>/dev/null | tr -d '\r')
timeout -k 5 240 wine "$keys" "$wine_key_log" </dev/null >/dev/null 2>&1 &
probe=$!
key_probe_up() { [[ -f $key_log ]] && grep -q '^ready' "$key_log"; }
poll 30 key_probe_up || abort "the key probe's window opens"

mode_is() {
    get /api/status
    grep -q "\"mode\":\"$1\"" "$work/body" && return 0
    why="status: $(seen)"
    return 1
}
cursor_at() { [[ $(xdotool getmouselocation) == "x:$1 y:$2 "* ]]; }
shift_messages() { grep -c -E "^$1 vk=10 " "$key_log"; }
# Every Shift press the probe got has its release.
shift_released() {
    (($(shift_messages down) > 0 && $(shift_messages down) == $(shift_messages up))) && return 0
    why="Shift: $(shift_messages down) down, $(shift_messages up) up"
    return 1
}
last_stop_is() {
    get /api/diagnostics
    grep -q "\"lastStop\":{[^}]*\"reason\":\"$1\"" "$work/body" || { why=$(seen); return 1; }
}

# A click into the probe, Shift held, and a move 4 s later that only a run still going makes.
post /api/events '{"events":[{"type":"click","x":300,"y":220,"button":"left","delay_ms":0},
  {"type":"key_down","key":16,"delay_ms":100},
  {"type":"move","x":600,"y":300,"delay_ms":4000},
  {"type":"wait","ms":600000,"delay_ms":0}]}'
check "the long macro is accepted" reply_is 200 "$ok"

for person in key move none; do
    options='"stop_on_input":true'
    [[ $person == none ]] && options='"stop_on_input":false'
    before=$(shift_messages down)
    post /api/play "{\"repeat\":1,\"speed\":1,\"countdown\":0,$options}"
    check "$person: the run starts" reply_is 200 "$ok"
    holding() { cursor_at 300 220 && (($(shift_messages down) > before)); }
    check "$person: the run has clicked into the probe and holds Shift" poll 10 holding
    started=$(now_ms)
    case $person in
        key | none) xdotool key a ;;
        move) xdotool mousemove_relative 60 40 ;;
    esac
    if [[ $person == none ]]; then
        check "without the option the run goes on past the person's key" poll 10 cursor_at 600 300
        post /api/stop '{}'
        check "none: stopped from the editor" poll 10 mode_is idle
        check "none: the reason is the editor's stop" last_stop_is api
    else
        check "$person: the person's input stops the run" poll 10 mode_is idle
        figures+=("$person $(($(now_ms) - started)) ms")
        check "$person: the reason is personInput" last_stop_is personInput
        check "$person: the run's later move never came" eval '! cursor_at 600 300'
    fi
    check "$person: Shift is let go" poll 5 shift_released
    xdotool mousemove 10 10
done
