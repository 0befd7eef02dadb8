#!/usr/bin/env bash
# Recording and playback on the real QuorvantileAgent.exe under Wine + Xvfb: xdotool plays the
# user, the typing probe is the application the macro types into.
# Usage: tests/wine/record_play_scenarios.sh [build/windows/QuorvantileAgent.exe] [ARTIFACTS]
# With QV_PAGE_MACRO naming the macro the browser test built in the editor page
# (build/web-artifacts/page-made-macro.json), that macro is played too.
#
# Replies are checked by status and body, files by content, every process started here by its
# exit code, and every wait is a poll with a deadline.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
artifacts=${2:-$root/build/record-play-artifacts}
typing=$(dirname "$exe")/tests/typing_probe.exe
timing=$(dirname "$exe")/tests/replay_timing_probe.exe
keys=$(dirname "$exe")/tests/key_probe.exe
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
ok='{"ok":true}'
work=$(mktemp -d)
mkdir -p "$artifacts"
agent=
token=
desktop=
probe=
started_here=0
passed=0
failed=0
why=

finish() {
    trap - EXIT INT TERM
    quit_remaining_agent
    stop_process "$probe"
    stop_process "$desktop"
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "record/play scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

start_wine_here
open_wine_desktop

timeout -k 5 300 wine "$exe" --agent </dev/null >"$work/agent.log" 2>&1 &
agent=$!
poll 30 answers_health || abort "agent answers /api/health" "$(show_log "$work/agent.log")"
pass "agent answers /api/health"
# Without a window manager the keyboard focus stays where an earlier program left it (on a
# window that is gone, nothing gets the keys): give it to the desktop.
desktop_window=$(xdotool search --name '^Default - Wine desktop$' | head -1)
[[ -n $desktop_window ]] && xdotool windowfocus --sync "$desktop_window" ||
    abort "the Wine desktop takes the keyboard focus"
get /api/boot
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$work/body")
post /api/session/open '{"id":"wine-rp-000000001"}'
check "a browser session opens" reply_is 200 "$ok"

mode_is() {  # mode_is MODE
    get /api/status
    grep -q "\"mode\":\"$1\"" "$work/body" && return 0
    why="status: $(seen)"
    return 1
}

# === recording ==================================================================================
post /api/record '{}'
check "POST /api/record starts a recording" reply_is 200 "$ok"
check "the status says recording" mode_is recording
import -window root "$artifacts/recording-indicator.png"
indicator_colour() {  # the indicator's background, 18 px in from the top-left corner
    local c
    c=$(convert "$artifacts/recording-indicator.png" -format '%[pixel:p{200,70}]' info:)
    [[ $c == "srgb(24,36,48)" ]] && return 0
    why="pixel (200, 70) is $c"
    return 1
}
check "the indicator shows while recording (screenshot)" indicator_colour

xdotool mousemove 400 300
sleep 0.2
xdotool mousemove 640 360
sleep 0.2
xdotool click 1
sleep 0.1
xdotool click 3
sleep 0.1
xdotool click 5
sleep 0.1
# A side button and a turn of the horizontal wheel: no macro stores them, the recording says so.
xdotool click 8
xdotool click 6
xdotool type --delay 50 ab
xdotool key alt+d
sleep 0.2
xdotool key F8
poll 10 mode_is idle
check "F8 ends the recording" mode_is idle

get /api/events
cp "$work/body" "$artifacts/recorded-events.json"
workspace=$(compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Quorvantile/workspace.json" | head -1)
recorded_as_done() {
    python3 - "$work/body" "${workspace:-/nonexistent}" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["events"]
problems = []
def has(**want):
    return any(all(e.get(k) == v for k, v in want.items()) for e in events)
for want in [dict(type="move", x=640, y=360),
             dict(type="mouse_down", x=640, y=360, button="left"),
             dict(type="mouse_up", x=640, y=360, button="left"),
             dict(type="mouse_down", x=640, y=360, button="right"),
             dict(type="mouse_up", x=640, y=360, button="right"),
             dict(type="scroll", x=640, y=360, delta=-120),
             dict(type="key_down", key=65), dict(type="key_up", key=65),
             dict(type="key_down", key=66), dict(type="key_up", key=66),
             dict(type="key_down", key=68)]:
    if not has(**want):
        problems.append("missing %s" % want)
if not (has(type="key_down", key=18) or has(type="key_down", key=164)):
    problems.append("no Alt key_down")
if any(e.get("key") in (118, 119) for e in events):
    problems.append("an F7/F8 key was recorded")
try:
    saved = json.load(open(sys.argv[2]))
    if saved.get("events") != events:
        problems.append("workspace.json holds other events than /api/events")
except Exception as error:
    problems.append("workspace.json: %s" % error)
print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
}
if recorded=$(recorded_as_done); then pass "the recording holds the real input, and workspace.json the same"
else fail "the recording holds the real input, and workspace.json the same" "$recorded"; fi
# Alt+D stays a chord: the system's key state, asked at D's press, has Alt down.
chord_kept() {
    python3 - "$work/body" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["events"]
keys = [(e["type"], e.get("key")) for e in events if e["type"] in ("key_down", "key_up")]
alt = [k for k in (18, 164) if ("key_down", k) in keys]
if not alt or ("key_down", 68) not in keys:
    print(keys); sys.exit(1)
d = keys.index(("key_down", 68))
up = [i for i, k in enumerate(keys) if k == ("key_up", alt[0])]
print(keys)
sys.exit(0 if keys.index(("key_down", alt[0])) < d and up and up[0] > d else 1)
PY
}
if said=$(chord_kept); then pass "Alt is still held in the recording when D goes down"
else fail "Alt is still held in the recording when D goes down" "$said"; fi
# The recording keeps the screen it was made on, Wine's 1920x1080 desktop, in a side file of its
# own beside workspace.json.
get /api/screen
desk='{"left":0,"top":0,"width":1920,"height":1080}'
check "the recording keeps the desktop it was made on" reply_is 200 \
    "{\"current\":{\"screen\":$desk,\"monitors\":[$desk]},\"made_on\":{\"screen\":$desk,\"monitors\":[$desk]}}"
check "its side file lies beside workspace.json" test -f "${workspace%.json}.screen.json"
get /api/diagnostics
not_recordable_counted() {
    python3 - "$work/body" <<'PY'
import json, sys
warnings = json.load(open(sys.argv[1]))["recording"]["warnings"]
print(warnings)
sys.exit(0 if warnings == [{"code": "notRecordable", "count": 2}] else 1)
PY
}
if said=$(not_recordable_counted); then pass "the side button and the horizontal wheel are counted as not recordable"
else fail "the side button and the horizontal wheel are counted as not recordable" "$said"; fi

# === a recording ended by F8 while Shift is held ends balanced ====================================
# The hooks never see Shift come up once F8 has ended the recording; played back, a recording
# that kept Shift down would hold it for the rest of the run.
post /api/record '{}'
check "a second recording starts" reply_is 200 "$ok"
xdotool type --delay 50 q
xdotool keydown shift
sleep 0.2
xdotool key F8
poll 10 mode_is idle
check "Shift+F8 ends the recording" mode_is idle
xdotool keyup shift
get /api/events
cp "$work/body" "$artifacts/recorded-shift-f8.json"
balanced() {
    python3 - "$work/body" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["events"]
held, problems = [], []
for e in events:
    name = (e["type"], e.get("key", 0), e.get("button", ""))
    if e["type"] in ("key_down", "mouse_down"):
        if name[1:] not in held: held.append(name[1:])
    elif e["type"] in ("key_up", "mouse_up"):
        if name[1:] in held: held.remove(name[1:])
if held: problems.append("left down at the end: %s" % held)
if not any(e["type"] == "key_down" and e.get("key") in (16, 160) for e in events):
    problems.append("no Shift key_down recorded")
if not events or events[-1].get("type") != "key_up" or events[-1].get("key") not in (16, 160):
    problems.append("the recording does not end with Shift's release: %s" % events[-1:])
print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
}
if why=$(balanced); then pass "the recording ends with Shift released"
else fail "the recording ends with Shift released" "$why"; fi

# === playback into the typing probe ================================================================
text_file="$work/typed.txt"
wine_text_file=$(qv_wine winepath -w "$text_file" 2>/dev/null | tr -d '\r')
timeout -k 5 120 wine "$typing" "$wine_text_file" </dev/null >/dev/null 2>&1 &
probe=$!
probe_up() { [[ -f $text_file ]]; }
poll 30 probe_up || abort "the typing probe's window opens"
expected_text=$'한글 😀 tab\tend'
events=$(python3 -c 'import json,sys; print(json.dumps({"events":[
 {"type":"click","x":300,"y":220,"button":"left","delay_ms":200},
 {"type":"text","text":sys.argv[1],"delay_ms":100}]}))' "$expected_text")
post /api/events "$events"
check "the macro is accepted" reply_is 200 "$ok"
post /api/play '{"repeat":1,"speed":1,"countdown":0}'
check "POST /api/play starts it" reply_is 200 "$ok"
typed_is() {  # typed_is TEXT
    [[ -f $text_file ]] && [[ $(cat "$text_file") == "$1" ]] && return 0
    why="the probe's file holds [$(cat "$text_file" 2>/dev/null)]"
    return 1
}
poll 15 typed_is "$expected_text"
check "the probe received exactly the macro's text" typed_is "$expected_text"
poll 10 mode_is idle
check "the agent is idle after the run" mode_is idle
cursor_is() {  # cursor_is X Y
    local location
    location=$(xdotool getmouselocation)
    [[ $location == "x:$1 y:$2 "* ]] && return 0
    why="xdotool reports [$location]"
    return 1
}
check "the cursor is where the macro clicked" cursor_is 300 220

# === continuous playback stopped by F8, and stops that cut a held key ==============================
post /api/events '{"events":[{"type":"move","x":500,"y":400,"delay_ms":5},{"type":"wait","ms":20,"delay_ms":0}]}'
check "the continuous macro is accepted" reply_is 200 "$ok"
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":true}'
check "a continuous run starts" reply_is 200 "$ok"
poll 5 mode_is playing
check "it is playing" mode_is playing
xdotool key F8
poll 10 mode_is idle
check "F8 stops the continuous run" mode_is idle

# Shift pressed and held for 5 s of every pass. While it is down the system sees the user's F8 as
# Shift+F8, which must stop the run too; and a stop that left Shift down would make the next "q"
# a "Q". Once stopped by F8, once by the editor's stop button (/api/stop).
shift_macro='{"events":[{"type":"key_down","key":16,"delay_ms":5},{"type":"wait","ms":5000,"delay_ms":0}]}'
typed=$expected_text
for stopper in F8 /api/stop; do
    post /api/events "$shift_macro"
    check "a macro that holds Shift is accepted (to be stopped by $stopper)" reply_is 200 "$ok"
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":true}'
    check "it starts" reply_is 200 "$ok"
    poll 5 mode_is playing
    check "it is playing while Shift is held" mode_is playing
    if [[ $stopper == F8 ]]; then
        xdotool key F8
    else
        post /api/stop '{}'
        check "POST /api/stop answers" reply_is 200 "$ok"
    fi
    poll 10 mode_is idle
    check "$stopper ends it at once, in the middle of its pause" mode_is idle
    xdotool mousemove 300 220 click 1
    sleep 0.3
    xdotool type --delay 50 q
    typed+=q
    poll 10 typed_is "$typed"
    check "no key is left down after $stopper: a typed q stays lower-case" typed_is "$typed"
done

# The probe closes on Alt+F4 and writes its text a last time.
xdotool key alt+F4
poll 15 ended "$probe"
wait "$probe"
probe_rc=$?
probe=
check "the typing probe ended with exit code 0" test "$probe_rc" = 0

# === played keys carry the scan codes and extended bits a keyboard sends ==========================
# Programs that read scan codes (games, remote-desktop clients, terminals) see a key by them, and
# an arrow without the extended bit is the keypad's. The macro clicks into the key probe and
# presses Right, Home, Delete, Right Ctrl and A; then xdotool types Right, Home, Delete and A on
# the X keyboard, for comparison. (Not Right Ctrl: asked for Control_R, xdotool presses Control_L
# around it too, as xev shows on a bare Xvfb.)
key_log="$work/keys.txt"
wine_key_log=$(qv_wine winepath -w "$key_log" 2>/dev/null | tr -d '\r')
timeout -k 5 120 wine "$keys" "$wine_key_log" </dev/null >/dev/null 2>&1 &
probe=$!
key_probe_up() { [[ -f $key_log ]] && grep -q '^ready' "$key_log"; }
poll 30 key_probe_up || abort "the key probe's window opens"
key_events=$(python3 -c 'import json; print(json.dumps({"events":
 [{"type":"click","x":300,"y":220,"button":"left","delay_ms":200}] +
 [e for vk in (0x27, 0x24, 0x2E, 0xA3, 0x41)
    for e in ({"type":"key_down","key":vk,"delay_ms":50}, {"type":"key_up","key":vk,"delay_ms":50})]}))')
post /api/events "$key_events"
check "the key macro is accepted" reply_is 200 "$ok"
post /api/play '{"repeat":1,"speed":1,"countdown":0}'
check "POST /api/play starts it" reply_is 200 "$ok"
key_lines() { grep -c -E '^(down|up) ' "$key_log" 2>/dev/null; }
ten_keys_logged() { (($(key_lines) >= 10)) && return 0; why="$(key_lines) key messages logged"; return 1; }
poll 15 ten_keys_logged
check "the key probe got the ten played key messages" ten_keys_logged
poll 10 mode_is idle
check "the agent is idle after the key macro" mode_is idle
xdotool key --delay 50 Right Home Delete a
typed_keys_logged() { (($(key_lines) >= 18)) && return 0; why="$(key_lines) key messages logged"; return 1; }
poll 15 typed_keys_logged
check "the key probe got the eight typed key messages" typed_keys_logged
cp "$key_log" "$artifacts/key-messages.txt"
keys_as_a_keyboard() {
    python3 - "$key_log" <<'PY'
import re, sys
lines = [l.strip() for l in open(sys.argv[1], encoding="utf-8", errors="replace")]
keys = [re.match(r"^(down|up) vk=(\w+) scan=(\w+) ext=(\d)$", l) for l in lines if l[:2] in ("do", "up")]
if None in keys:
    print("unreadable lines in the log: %s" % lines); sys.exit(1)
keys = [(m[1], int(m[3], 16), int(m[4])) for m in keys]
want = []
for scan, ext in ((0x4D, 1), (0x47, 1), (0x53, 1), (0x1D, 1), (0x1E, 0)):
    want += [("down", scan, ext), ("up", scan, ext)]
problems = []
if keys[:10] != want:
    problems.append("played: %s, wanted %s" % (keys[:10], want))
played_but_right_ctrl = keys[:6] + keys[8:10]
if keys[10:18] != played_but_right_ctrl:
    problems.append("typed on the X keyboard: %s, played: %s" % (keys[10:18], played_but_right_ctrl))
if len(keys) != 18:
    problems.append("%d key messages, wanted 18: %s" % (len(keys), keys))
print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
}
if why=$(keys_as_a_keyboard); then
    pass "played Right/Home/Delete/Right Ctrl/A carry scan codes 4D/47/53/1D/1E, extended but A, as typed"
else
    fail "played Right/Home/Delete/Right Ctrl/A carry scan codes 4D/47/53/1D/1E, extended but A, as typed" "$why"
fi
xdotool key alt+F4
poll 15 ended "$probe"
wait "$probe"
probe_rc=$?
probe=
check "the key probe ended with exit code 0" test "$probe_rc" = 0

# === a macro made in the editor page (the browser test leaves it) plays on the executable =========
page_macro=${QV_PAGE_MACRO:-}
if [[ -n $page_macro ]]; then
    if [[ -f $page_macro ]]; then
        post /api/events "$(cat "$page_macro")"
        check "the page-made macro is accepted" reply_is 200 "$ok"
        post /api/play '{"repeat":1,"speed":1,"countdown":0}'
        check "the page-made macro starts" reply_is 200 "$ok"
        poll 15 mode_is idle
        check "the page-made macro ends" mode_is idle
        check "the cursor lands on the page-made click (100, 300)" cursor_is 100 300
    else
        fail "the page-made macro is there" "no file $page_macro (the browser test makes it)"
    fi
fi

# === replay timing on the real Windows timers =================================================
if QV_WINE_TIMEOUT=120 qv_wine "$timing" >"$work/timing.txt" 2>&1; then
    pass "replay timing measured: $(tr -d '\r' <"$work/timing.txt")"
else
    fail "replay timing probe" "$(show_log "$work/timing.txt")"
fi

post /api/quit '{}'
poll 15 ended "$agent"
wait "$agent"
agent_rc=$?
agent=
check "the agent ended with exit code 0 after /api/quit" test "$agent_rc" = 0
