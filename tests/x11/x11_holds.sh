#!/usr/bin/env bash
# The Linux agent where X makes things hard: a display it cannot use, another client holding the
# keyboard, F7 still down when the run starts, windows mapped over the overlay under several
# window managers, a long text outside the keymap, Caps Lock, far-off points, and the X server
# going away mid-recording. Figures (latencies) are printed, not asserted.
# Usage: tests/x11/x11_holds.sh path/to/QuorvantileAgent path/to/x11_probe
# QV_X11_DISPLAY picks the display number (default :98). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
probe=$(realpath "$2")
display=${QV_X11_DISPLAY:-:98}
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

probes=() wm= other_xvfb=
cleanup() {
    local p
    for p in "${probes[@]}"; do kill -TERM "$p" 2>/dev/null; done
    [[ -n $wm ]] && kill -TERM "$wm" 2>/dev/null && wait "$wm"
    [[ -n $other_xvfb ]] && kill -TERM "$other_xvfb" 2>/dev/null && wait "$other_xvfb"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1
xdotool mousemove 10 10

# ---- a display that cannot be used stops the start ---------------------------------------------
refused_start() {  # refused_start EXPECTED-TEXT ENV...
    local text=$1 rc
    shift
    env "$@" timeout 20 "$agent_bin" --agent >"$work/refused.out" 2>"$work/refused.err"
    rc=$?
    [[ $rc -eq 1 ]] || { why="exit code $rc; $(head -3 "$work/refused.err")"; return 1; }
    { grep -qF "$text" "$work/refused.err" && grep -qF 'QV_DESKTOP=sim' "$work/refused.err"; } ||
        { why="stderr: $(head -3 "$work/refused.err")"; return 1; }
    ! answers_health || { why="an agent answers"; return 1; }
}
check "a DISPLAY without a server stops the start with code 1" refused_start \
    "the X display :57 could not be opened" DISPLAY=:57
Xvfb :97 -screen 0 640x480x24 -extension XTEST -nolisten tcp >"$work/xvfb-noxtest.log" 2>&1 &
other_xvfb=$!
xtest_less_up() { DISPLAY=:97 xdpyinfo >/dev/null 2>&1; }
check "an Xvfb without XTEST runs" poll 20 xtest_less_up
check "a display without XTEST stops the start with code 1" refused_start \
    "the X display :97 cannot be used: the X server has no XTEST extension" DISPLAY=:97
kill -TERM "$other_xvfb"
wait "$other_xvfb"
other_xvfb=
sim_despite_display() {
    local pid rc
    QV_DESKTOP=sim DISPLAY=:57 "$agent_bin" --agent >"$work/sim.log" 2>&1 &
    pid=$!
    poll 20 answers_health || { why="no answer"; kill -KILL "$pid"; wait "$pid"; return 1; }
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    [[ $rc -eq 0 ]] || { why="exit code $rc"; return 1; }
    grep -qF "desktop: simulated (QV_DESKTOP=sim asks" "$work/sim.log"
}
check "QV_DESKTOP=sim still runs with an unusable DISPLAY" sim_despite_display

check "agent starts on the X display" start_agent
post /api/session/open '{"id":"holds-tab-00000001"}'
check "an editor tab is open" reply_is 200 '{"ok":true}'

# ---- F8 while another client holds the keyboard ------------------------------------------------
stop_through_grab() {  # stop_through_grab WHAT: a run or recording is on; F8 must end it
    local start took
    start=$(now_ms)
    xdotool key F8
    poll 5 mode_is idle || { why="$1 still on after F8"; return 1; }
    took=$(($(now_ms) - start))
    echo "  F8 through another client's keyboard grab ended the $1 after $took ms"
}
check "another client holds the whole keyboard" start_probe "$work/grab.out" grab-keyboard
post /api/events '{"events":[{"type":"wait","ms":30000}]}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "a long run plays under the grab" poll 5 mode_is playing
check "F8 stops the run through the grab" stop_through_grab run
post /api/record '{}'
check "a recording runs under the grab" poll 5 mode_is recording
check "F8 stops the recording through the grab" stop_through_grab recording
check "the grab probe ends cleanly" end_probe
post /api/events '{"events":[{"type":"wait","ms":30000}]}'
# Without a grab, F8 comes both through the agent's grab and the raw stream: one stop each press.
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "a run plays without the grab" poll 5 mode_is playing
xdotool key F8
check "F8 stops it" poll 5 mode_is idle
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "the next run is not stopped by the same press" poll 5 mode_is playing
xdotool key F8
check "the next press stops that one" poll 5 mode_is idle

# ---- F7 held while the run types ---------------------------------------------------------------
typed=$work/typed.txt
: >"$typed"
check "probe window ready" start_probe "$work/probe-type.out" type "$typed" 400 300
post /api/hotkeys/config '{"mode":"click","repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "F7 starts with no countdown" reply_is 200 '{"ok":true}'
post /api/events '{"events":[{"type":"text","text":"hello"}]}'
f7_held_types_all() {
    xdotool keydown F7
    poll 5 mode_is playing || poll 5 mode_is idle || { why="F7 started nothing"; return 1; }
    sleep 0.25  # the person holds F7 for a quarter of a second
    xdotool keyup F7
    poll 10 bash -c "[[ \$(cat '$typed') == hello ]]" || { why="typed [$(cat "$typed")]"; return 1; }
}
check "F7 held 250 ms with countdown 0: the whole text arrives" f7_held_types_all
check "the F7 run ends" poll 10 mode_is idle

# ---- text as written under Caps Lock ------------------------------------------------------------
: >"$typed"
xdotool key Caps_Lock
post /api/events '{"events":[{"type":"text","text":"abc Déf"}]}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "text plays with Caps Lock on" reply_is 200 '{"ok":true}'
typed_is() { [[ $(cat "$typed") == "$1" ]] || { why="typed [$(cat "$typed")]"; return 1; }; }
check "Caps Lock leaves the text as written" poll 10 typed_is 'abc Déf'
check "that run ends" poll 10 mode_is idle
caps_still_on() { xset q | grep -q 'Caps Lock: *on' || { why="$(xset q | grep Caps)"; return 1; }; }
check "Caps Lock is on again afterwards" caps_still_on
xdotool key Caps_Lock

# ---- a point far off the screen -----------------------------------------------------------------
post /api/events '{"events":[{"type":"move","x":40000,"y":40000}]}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
cursor_at() {
    [[ $(xdotool getmouselocation) == "x:$1 y:$2 "* ]] || { why="cursor $(xdotool getmouselocation)"; return 1; }
}
check "a move to (40000, 40000) ends in the bottom right corner" poll 5 cursor_at 1279 799
check "the move run ends" poll 10 mode_is idle

# ---- a long text outside the keymap -------------------------------------------------------------
: >"$typed"
# Ten text actions of 200 distinct syllables each (200 is the most one action holds).
post /api/events "$(python3 -c '
import json
text = "".join(chr(0xAC00 + 5 * i) for i in range(2000))
print(json.dumps({"events": [{"type": "text", "text": text[i:i + 200]} for i in range(0, 2000, 200)]}))')"
check "the long text is accepted" reply_is 200 '{"ok":true}'
post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
check "2000 Hangul syllables start typing" poll 5 mode_is playing
typed_chars() { python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$typed"; }
poll 10 bash -c "[[ \$(wc -c <'$typed') -gt 30 ]]"
status_while_typing() {
    local t worst=0 i
    mode_is playing || { why="the text is not typing"; return 1; }
    for i in $(seq 1 10); do
        t=$(curl -s -o /dev/null -w '%{time_total}' "$base/api/status") || return 1
        t=$(python3 -c "print(int(float('$t') * 1000))")
        ((t > worst)) && worst=$t
    done
    echo "  /api/status while Hangul types: slowest of 10 answers $worst ms"
    # Only the stall of a status waiting for the typing's lock (seconds) is caught here.
    ((worst < 2000)) || { why="/api/status took $worst ms"; return 1; }
}
check "/api/status answers while the text types" status_while_typing
f8_cuts_text() {
    local start took at_f8 after
    at_f8=$(typed_chars)
    start=$(now_ms)
    xdotool key F8
    poll 5 mode_is idle || { why="still playing"; return 1; }
    took=$(($(now_ms) - start))
    after=$(typed_chars)
    echo "  F8 ended the Hangul run after $took ms; $at_f8 syllables before F8, $after in all"
    ((at_f8 > 0)) || { why="nothing was typed before F8"; return 1; }
    ((after < 2000)) || { why="the whole text was typed"; return 1; }
}
check "F8 cuts the long text" f8_cuts_text
check "probe ends cleanly" end_probe

# ---- windows mapped over the overlay stay beneath it ------------------------------------------
# The new window is red; above the overlay its pixels would show pure red.
shot() { timeout 20 import -window root "$1" 2>/dev/null && [[ -s $1 ]]; }
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info: 2>/dev/null
}
not_red_at() {  # not_red_at X Y
    shot "$work/stack.png" || return 1
    local got
    got=$(pixel "$work/stack.png" "$1" "$2")
    [[ -n $got && $got != "255 0 0" ]] || { why="pixel ($1, $2) is [$got]"; return 1; }
}
stays_beneath() {  # stays_beneath LABEL
    post /api/events '{"events":[]}'
    post /api/overlay '{}'
    check "$1: the overlay opens" poll 5 mode_is overlay
    check "$1: a window is mapped during the overlay" start_probe "$work/managed.out" managed 500 300 200 150
    check "$1: the new window stays beneath the overlay" poll 10 not_red_at 600 375
    check "$1: the window probe ends cleanly" end_probe
    xdotool key Escape
    check "$1: Escape closes the overlay" poll 5 mode_is idle
}
# A window manager runs when the window its root property names exists (a manager that ended
# leaves the property behind).
wm_runs() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [[ -n $id ]] && xprop -id "$id" _NET_WM_NAME >/dev/null 2>&1
}
wm_gone() { ! wm_runs; }
stays_beneath "no window manager"
# xfwm4 reads its settings over a session bus; it runs under a bus of its own, as the only
# child of dbus-run-session, and is ended itself (the bus then ends).
export NO_AT_BRIDGE=1
for manager in openbox "xfwm4 --compositor=off" xfwm4; do
    xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
    # shellcheck disable=SC2086
    dbus-run-session -- $manager >"$work/wm.log" 2>&1 &
    wm=$!
    if check "$manager runs" poll 20 wm_runs; then
        stays_beneath "$manager"
    else
        show_log "$work/wm.log"
    fi
    manager_pid=$(pgrep -P "$wm" -x "${manager%% *}")
    [[ -n $manager_pid ]] && kill -TERM "$manager_pid"
    wait "$wm"
    check "$manager ends" poll 10 wm_gone
    wm=
done

# ---- a click and a move in the same instant ----------------------------------------------------
# Each click goes out with the move after it in one flush: the click is recorded where it
# happened, not where the pointer went next.
clicks_where_made() {
    local i got want
    xdotool mousemove 300 300
    post /api/record '{}'
    poll 5 mode_is recording || { why="no recording"; return 1; }
    for i in $(seq 0 9); do
        "$probe" click-move 50 0 || { why="click-move exit code $?"; return 1; }
    done
    xdotool key F8
    poll 5 mode_is idle || { why="F8 did not stop"; return 1; }
    got=$(curl -s "$base/api/events" | python3 -c '
import json, sys
print(" ".join("%d,%d" % (e["x"], e["y"]) for e in json.load(sys.stdin)["events"] if e["type"] == "mouse_down"))')
    want=$(python3 -c 'print(" ".join(f"{300 + 50 * i},300" for i in range(10)))')
    [[ $got == "$want" ]] || { why="pressed at [$got]"; return 1; }
}
check "clicks sent with a move are recorded where they were made" clicks_where_made

# ---- the X server goes away mid-recording -------------------------------------------------------
post /api/events '{"events":[]}'
post /api/record '{}'
check "a recording runs" poll 5 mode_is recording
xdotool type abcd
recorded_keys() {
    curl -s "$base/api/events" | python3 -c '
import json, sys
print(len([e for e in json.load(sys.stdin)["events"] if e["type"] == "key_down"]))'
}
four_keys() { [[ $(recorded_keys) == 4 ]]; }
check "the recording holds the 4 keys" poll 5 four_keys
lost_server_saves() {
    local rc
    kill -KILL "$xvfb"
    wait "$xvfb"
    xvfb=
    poll 10 ended "$agent" || { why="the agent still runs"; kill -KILL "$agent"; }
    wait "$agent"
    rc=$?
    agent=
    [[ $rc -eq 1 ]] || { why="exit code $rc"; return 1; }
    grep -q "the desktop's display went away" "$agent_log" ||
        { why="log: $(tail -3 "$agent_log" | tr '\n' ' ')"; return 1; }
    python3 - "$LOCALAPPDATA/Quorvantile/workspace.json" <<'PY' || { why="workspace.json lacks the keys"; return 1; }
import json, sys
events = json.load(open(sys.argv[1]))["events"]
keys = [e.get("key") for e in events if e["type"] == "key_down"]
sys.exit(0 if keys == [65, 66, 67, 68] else 1)
PY
}
check "killing the X server saves the recording and ends the agent with code 1" lost_server_saves

# The same with an overlay edit: the click added on the overlay is in workspace.json.
check "a new Xvfb runs" start_xvfb
check "the agent starts again" start_agent
post /api/events '{"events":[]}'
post /api/overlay '{}'
check "the overlay opens" poll 5 mode_is overlay
xdotool mousemove 640 400 click 1
count_is() { curl -s "$base/api/status" | grep -q "\"count\":$1," || { why="$(curl -s "$base/api/status")"; return 1; }; }
check "a click on the overlay adds position 1" poll 10 count_is 1
lost_server_saves_overlay() {
    local rc
    kill -KILL "$xvfb"
    wait "$xvfb"
    xvfb=
    poll 10 ended "$agent" || { why="the agent still runs"; kill -KILL "$agent"; }
    wait "$agent"
    rc=$?
    agent=
    [[ $rc -eq 1 ]] || { why="exit code $rc"; return 1; }
    python3 - "$LOCALAPPDATA/Quorvantile/workspace.json" <<'PY' || { why="workspace.json lacks the click"; return 1; }
import json, sys
events = json.load(open(sys.argv[1]))["events"]
sys.exit(0 if [(e["type"], e["x"], e["y"]) for e in events] == [("click", 640, 400)] else 1)
PY
}
check "killing the X server saves the overlay edit and ends the agent with code 1" \
    lost_server_saves_overlay

echo "x11 holds: $passed passed, $failed failed"
((failed == 0))
