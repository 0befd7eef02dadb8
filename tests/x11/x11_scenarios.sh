#!/usr/bin/env bash
# The Linux agent on a real X server: Xvfb, with xdotool standing for the person at the keyboard
# and mouse, and a small X client (x11_probe) that receives what the agent types.
# Usage: tests/x11/x11_scenarios.sh path/to/QuorvantileAgent path/to/x11_probe
# QV_X11_DISPLAY picks the display number (default :99). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
probe=$(realpath "$2")
display=${QV_X11_DISPLAY:-:99}
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
base=http://127.0.0.1:8765
token=
passed=0 failed=0 why=
# shellcheck source=../wine/scenario_lib.sh
source "$here/../wine/scenario_lib.sh"

xvfb= agent= agent_log= probes=()
cleanup() {
    local p
    for p in "${probes[@]}"; do kill -TERM "$p" 2>/dev/null; done
    [[ -n $agent ]] && kill -TERM "$agent" 2>/dev/null && wait "$agent"
    [[ -n $xvfb ]] && kill -TERM "$xvfb" 2>/dev/null && wait "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT

if curl -s -m 1 -o /dev/null "$base/api/health"; then
    echo "port 8765 is already taken; run this where no other agent listens"
    exit 1
fi
Xvfb "$display" -screen 0 1280x800x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
if ! poll 20 xdpyinfo >/dev/null 2>&1; then
    echo "Xvfb $display did not start"
    show_log "$work/xvfb.log"
    exit 1
fi
xdotool mousemove 10 10

start_agent() {
    agent_log=$work/agent.log
    "$agent_bin" --agent >"$agent_log" 2>&1 &
    agent=$!
    poll 20 answers_health || return 1
    token=$(curl -s "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
    [[ ${#token} -eq 64 ]]
}
stop_agent() {  # stops the agent and checks that it ended by itself with exit code 0
    local rc
    post /api/quit '{}'
    poll 10 ended "$agent"
    if running "$agent"; then kill -KILL "$agent"; fi
    wait "$agent"
    rc=$?
    agent=
    [[ $rc -eq 0 ]] || { why="exit code $rc"; return 1; }
}
mode_is() { curl -s "$base/api/status" | grep -q "\"mode\":\"$1\""; }
events_json() { curl -s "$base/api/events"; }
# The recorded actions, one per line, without their pauses: "key_down 65", "mouse_down left 300 200".
recorded() {
    events_json | python3 -c '
import json, sys
for e in json.load(sys.stdin)["events"]:
    t = e["type"]
    if t in ("key_down", "key_up"): print(t, e["key"])
    elif t in ("mouse_down", "mouse_up"): print(t, e["button"], e["x"], e["y"])
    elif t == "scroll": print(t, e["delta"], e["x"], e["y"])
    elif t == "move": print(t, e["x"], e["y"])
    else: print(t)'
}
start_probe() {  # start_probe OUTPUT ARGS...: waits for the probe's "ready"
    local out=$1
    shift
    "$probe" "$@" >"$out" 2>&1 &
    probes+=($!)
    poll 10 grep -qx ready "$out"
}
end_probe() {  # ends the last probe; it must end with 0
    local pid=${probes[-1]} rc
    unset 'probes[-1]'
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    [[ $rc -eq 0 ]] || { why="probe exit code $rc"; return 1; }
}

# ---- the Linux command line ---------------------------------------------------------------------
help_prints_roles() {
    "$agent_bin" --help >"$work/help.out" 2>"$work/help.err" || { why="exit code $?"; return 1; }
    grep -q '^usage: QuorvantileAgent' "$work/help.out" && grep -q -- '--agent' "$work/help.out" &&
        [[ ! -s $work/help.err ]]
}
check "--help prints the roles and exits 0" help_prints_roles
unknown_argument_refused() {
    "$agent_bin" --bogus >"$work/bogus.out" 2>"$work/bogus.err"
    local rc=$?
    [[ $rc -eq 2 ]] || { why="exit code $rc"; return 1; }
    grep -q 'unknown argument --bogus' "$work/bogus.err" &&
        grep -q '^usage: QuorvantileAgent' "$work/bogus.err" && [[ ! -s $work/bogus.out ]]
}
check "an unknown argument prints the roles on stderr and exits 2" unknown_argument_refused
# Without X the agent runs on the simulated desktop and says why; each run quits through its API.
simulated_start() {  # simulated_start EXPECTED-REASON ENV...
    local reason=$1 pid rc
    shift
    env "$@" "$agent_bin" --agent >"$work/sim.log" 2>&1 &
    pid=$!
    poll 20 answers_health || { why="no answer"; kill -KILL "$pid"; wait "$pid"; return 1; }
    local said
    said=$(curl -s -m 5 "$base/api/diagnostics")
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    [[ $rc -eq 0 ]] || { why="exit code $rc"; return 1; }
    grep -qF "desktop: simulated ($reason" "$work/sim.log" || { why="$(head -3 "$work/sim.log")"; return 1; }
    [[ $said == *'"desktop":"simulated","desktopReason":"'"$reason"* ]] ||
        { why="/api/diagnostics said [$said]"; return 1; }
}
check "QV_DESKTOP=sim picks the simulated desktop" simulated_start "QV_DESKTOP=sim asks" \
    QV_DESKTOP=sim
check "Wayland without X picks the simulated desktop and says so" simulated_start \
    "a Wayland session without an X display" -u DISPLAY WAYLAND_DISPLAY=wayland-0
check "no display picks the simulated desktop" simulated_start "no X display" -u DISPLAY \
    -u WAYLAND_DISPLAY XDG_SESSION_TYPE=x11

# ---- start: the agent says which desktop it acts on ---------------------------------------------
check "agent starts on the X display" start_agent
check "agent names the X11 desktop on stderr" grep -q "desktop: X11 (on the X display $display)" \
    "$agent_log"
diagnostics_name_x11() {
    local said
    said=$(curl -s -m 5 "$base/api/diagnostics")
    [[ $said == *'"desktop":"X11","desktopReason":"on the X display '"$display"'"'* ]] && return 0
    why="/api/diagnostics said [$said]"
    return 1
}
check "/api/diagnostics names the X11 desktop" diagnostics_name_x11

# ---- recording what the person does -------------------------------------------------------------
post /api/record '{}'
check "record starts" reply_is 200 '{"ok":true}'
check "mode is recording" poll 5 mode_is recording
# A person's moves are relative motion of a pointer device (XTest's here); a warp, which
# `xdotool mousemove` makes, is no input and is not recorded.
xdotool mousemove 100 100
xdotool mousemove_relative 100 50
sleep 0.1  # two moves further apart than the recorder's thinning
xdotool mousemove_relative 100 50
xdotool click 1
xdotool click 3
xdotool click 4
xdotool type ab
xdotool keydown alt keydown d keyup d keyup alt
xdotool key F8
check "F8 ends the recording" poll 5 mode_is idle
recorded >"$work/recorded"
expected=$(cat <<'LIST'
move 200 150
move 300 200
mouse_down left 300 200
mouse_up left 300 200
mouse_down right 300 200
mouse_up right 300 200
scroll 120 300 200
key_down 65
key_up 65
key_down 66
key_up 66
key_down 164
key_down 68
key_up 68
key_up 164
LIST
)
same_recording() {
    # Moves may be thinned or split by the server's motion; the rest must be exactly this.
    # xdotool releases Alt on a second keycode as well: a repeated release is X's input too.
    diff <(grep -v '^move' <<<"$expected") <(grep -v '^move' "$work/recorded" | uniq) \
        >"$work/diff" &&
        grep -qx 'move 300 200' "$work/recorded" && return 0
    why="recorded: $(tr '\n' ';' <"$work/recorded")"
    return 1
}
check "the recording holds the moves, clicks, wheel, ab and Alt+D" same_recording
check "F7 and F8 are not recorded" bash -c "! grep -qE '^key_(down|up) (118|119)\$' '$work/recorded'"
saved_has_recording() {
    python3 - "$LOCALAPPDATA/Quorvantile/workspace.json" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["events"]
keys = [e.get("key") for e in events if e["type"] == "key_down"]
sys.exit(0 if keys == [65, 66, 164, 68] else 1)
PY
}
check "workspace.json holds the recording" poll 5 saved_has_recording

# ---- playing into an X client -------------------------------------------------------------------
typed=$work/typed.txt
: >"$typed"
check "probe window ready" start_probe "$work/probe-type.out" type "$typed" 400 300
text='한글 😀 tab\tend'
post /api/events "$(python3 -c '
import json, sys
print(json.dumps({"events": [
    {"type": "move", "x": 450, "y": 340},
    {"type": "text", "text": sys.argv[1].replace("\\t", "\t")},
    {"type": "move", "x": 520, "y": 360}]}))' "$text")"
check "macro accepted" reply_is 200 '{"ok":true}'
read_keymap() { "$probe" keymap >"$work/keymap-before"; }
check "keyboard mapping read" read_keymap
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "play starts" reply_is 200 '{"ok":true}'
typed_is() { [[ $(cat "$typed") == "$(printf '한글 😀 tab\tend')" ]] || { why="typed [$(cat "$typed")]"; return 1; }; }
check "the probe received the text, Korean and the emoji included" poll 15 typed_is
check "playback ends" poll 10 mode_is idle
cursor_at() {
    [[ $(xdotool getmouselocation) == "x:$1 y:$2 "* ]] || { why="cursor $(xdotool getmouselocation)"; return 1; }
}
check "the cursor ends where the macro says" cursor_at 520 360
keymap_restored() {
    # Every keycode lent to a character is empty again once typing has paused.
    "$probe" keymap >"$work/keymap-after" || return 1
    cmp -s "$work/keymap-before" "$work/keymap-after" || { why="keymap differs"; return 1; }
}
check "the keyboard mapping is restored after typing" poll 5 keymap_restored

# A key the macro holds is released when the run is stopped.
post /api/events '{"events":[{"type":"key_down","key":160},{"type":"wait","ms":20000}]}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "held-key macro plays" poll 5 mode_is playing
sleep 0.3  # the Shift press goes out at the start of the run
post /api/stop '{}'
check "stop ends the run" poll 5 mode_is idle
: >"$typed"
xdotool key a
typed_a() { [[ $(cat "$typed") == a ]] || { why="typed [$(cat "$typed")]"; return 1; }; }
check "Shift is released after the stop" poll 5 typed_a
check "probe ends cleanly" end_probe

# ---- hotkeys ------------------------------------------------------------------------------------
xdotool key Num_Lock Caps_Lock
post /api/record '{}'
check "record starts with NumLock and CapsLock on" poll 5 mode_is recording
xdotool key F8
check "F8 stops with NumLock and CapsLock on" poll 5 mode_is idle
xdotool key Num_Lock Caps_Lock

# A held F8 stops once: the key repeats while held, and a run started meanwhile keeps running.
post /api/events '{"events":[{"type":"wait","ms":20000}]}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "long run plays" poll 5 mode_is playing
xdotool keydown F8
check "F8 pressed stops the run" poll 5 mode_is idle
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "a new run starts while F8 is held" poll 5 mode_is playing
# The person keeps holding F8 past the keyboard's repeat delay (660 ms on Xvfb).
sleep 1.5
check "the held F8's repeats do not stop the new run" mode_is playing
xdotool keyup F8
xdotool key F8
check "the next F8 press stops it" poll 5 mode_is idle
# F8 released while nothing holds it: the next run's F8 is a press, not a repeat.
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "another run plays" poll 5 mode_is playing
xdotool keydown F8
check "F8 held down stops it" poll 5 mode_is idle
xdotool keyup F8
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "a run after F8 was released plays" poll 5 mode_is playing
xdotool key F8
check "a fresh F8 press stops it" poll 5 mode_is idle

check "another client holds F8" start_probe "$work/probe-grab.out" grab-f8
post /api/record '{}'
check "record refused while F8 is held elsewhere" status_is 409 'Hot key is already registered'
check "the agent stays idle" mode_is idle
check "grab probe ends cleanly" end_probe

# A second agent (another session's lock) finds the port taken and says so on stderr.
port_taken_reported() {
    local pid rc
    XDG_RUNTIME_DIR=$work "$agent_bin" --agent >"$work/second.log" 2>&1 &
    pid=$!
    poll 10 grep -q 'listen tcp 127.0.0.1:8765' "$work/second.log" || why="$(head -3 "$work/second.log")"
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    [[ -z $why && $rc -eq 0 ]] || { why="${why:-exit code $rc}"; return 1; }
}
check "a taken port is reported on stderr" port_taken_reported

check "agent quits with exit code 0" stop_agent
echo "x11 scenarios: $passed passed, $failed failed"
((failed == 0))
