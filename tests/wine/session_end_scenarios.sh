#!/usr/bin/env bash
# The end of the session on the real QuorvantileAgent.exe under Wine + Xvfb: `wineboot
# --end-session` asks every top-level window of the prefix's desktop (WM_QUERYENDSESSION, then
# WM_ENDSESSION) and ends the programs. A recording in progress, with Shift still held, must be
# saved by then, its Shift released at its end.
# Usage: tests/wine/session_end_scenarios.sh [build/windows/QuorvantileAgent.exe]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
ok='{"ok":true}'
work=$(mktemp -d)
started_here=0
passed=0
failed=0
why=
agent=
desktop=

finish() {
    trap - EXIT INT TERM
    xdotool keyup shift 2>/dev/null
    local pid
    for pid in $agent $desktop; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "session end scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

start_wine_here
open_wine_desktop
desktop_window=$(xdotool search --name '^Default - Wine desktop$' | head -1)
[[ -n $desktop_window ]] && xdotool windowfocus --sync "$desktop_window" ||
    abort "the Wine desktop takes the keyboard focus"

workspace_file() { compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Quorvantile/workspace.json" | head -1; }
rm -f "$(workspace_file)"
timeout -k 5 300 wine "$exe" --agent </dev/null >"$work/agent.log" 2>&1 &
agent=$!
poll 30 answers_health || abort "agent answers /api/health" "$(show_log "$work/agent.log")"
pass "agent answers /api/health"
get /api/boot
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$work/body")

post /api/record '{}'
check "POST /api/record starts a recording" reply_is 200 "$ok"
xdotool mousemove 400 300
xdotool click 1
xdotool keydown shift
holds() {  # the recording holds the click and Shift pressed, not yet released
    request -H "X-Macro-Token: $token" "$base/api/events"
    why="events: $(seen)"
    python3 - "$work/body" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["events"]
shift = (16, 160, 161)
clicked = any(e["type"] == "mouse_up" for e in events)
down = any(e["type"] == "key_down" and e.get("key") in shift for e in events)
up = any(e["type"] == "key_up" and e.get("key") in shift for e in events)
sys.exit(0 if clicked and down and not up else 1)
PY
}
check "the recording holds the click and Shift down" poll 10 holds

qv_wine wineboot --end-session >"$work/wineboot.log" 2>&1
wineboot_rc=$?
check "wineboot --end-session ends with exit code 0 (got $wineboot_rc)" test "$wineboot_rc" = 0
saved_balanced() {  # workspace.json: the click, Shift down, and Shift released at the end
    local file
    file=$(workspace_file)
    [[ -n $file ]] || { why="no workspace.json"; return 1; }
    why=$(python3 - "$file" <<'PY'
import json, sys
events = json.load(open(sys.argv[1], encoding="utf-8"))["events"]
types = [e["type"] for e in events]
shift_keys = {16, 160, 161}
downs = [e for e in events if e["type"] == "key_down" and e.get("key") in shift_keys]
last = events[-1] if events else {}
if "mouse_up" not in types:
    print("no click in", types)
elif not downs:
    print("no Shift down in", types)
elif not (last.get("type") == "key_up" and last.get("key") == downs[0]["key"]):
    print("the last action is not the release of Shift:", last)
PY
)
    [[ -z $why ]]
}
check "the recording was saved, Shift released at its end" poll 15 saved_balanced
# wineboot ends the programs once they have answered; the agent is one of them.
if poll 15 ended "$agent"; then
    wait "$agent"
    echo "      the agent was ended by wineboot (exit code $?)"
    agent=
else
    echo "      the agent still runs after the end of the session"
fi
