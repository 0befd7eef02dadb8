#!/usr/bin/env bash
# Colour waits on a real screen: the agent plays a macro whose first action waits for a point to
# turn red (within a tolerance) and whose next action moves the cursor. The point is black while
# the run waits; then it turns red and the move must follow; a colour that never comes ends the
# run at its time-out with the error and no move; "gone" waits the other way. GET /api/pixel
# reads the point with the token and refuses without. How long the move took after the colour
# came is measured (the X server's RECORD stream, through motion_recorder) and printed as the
# "x11 colour wait:" line, not asserted.
# Usage: tests/x11/x11_color_wait.sh path/to/QuorvantileAgent path/to/motion_recorder
# With QV_COLOR_WINE=1 the first argument is QuorvantileAgent.exe, run under Wine (Wine's
# virtual desktop covers the X root, so the colour comes from a Wine window: the third argument,
# color_probe.exe, paints it).
# QV_X11_DISPLAY picks the display number (default :97). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
recorder=$(realpath "$2")
display=${QV_X11_DISPLAY:-:97}
wine=${QV_COLOR_WINE:-0}
label="x11 colour wait"
agent_launcher=()
if ((wine)); then
    label="wine colour wait"
    agent_launcher=(timeout -k 5 300 wine)
    color_probe=$(realpath "$3")
fi
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

recording= probe_pid= own_wine=0
cleanup() {
    [[ -n $recording ]] && kill -TERM "$recording" 2>/dev/null && wait "$recording"
    [[ -n $probe_pid ]] && kill -TERM "$probe_pid" 2>/dev/null && wait "$probe_pid"
    stop_processes
    ((own_wine)) && qv_wine_stop
}
trap cleanup EXIT

port_free || exit 1
# The point waited on, away from the corner where the run's indicator shows.
px=640 py=420
if ((wine)); then
    # shellcheck source=../../scripts/wine-env.sh
    QV_DISPLAY=$display source "$here/../../scripts/wine-env.sh"
    if ! xdpyinfo -display "$display" >/dev/null 2>&1 || [[ ! -f $WINEPREFIX/.qv-ready ]]; then
        qv_wine_start || exit 1
        own_wine=1
    fi
    export DISPLAY=$display
    # The probe's window covers the point; it repaints with whatever colour the file names.
    echo "#000000" >"$work/color.txt"
    # Wine's drive Z: is the Linux root; winepath itself would be one more Wine start.
    color_file_windows="Z:${work//\//\\}\\color.txt"
    timeout -k 5 300 wine "$color_probe" "$color_file_windows" \
        $((px - 40)) $((py - 40)) 80 80 </dev/null >"$work/probe.out" 2>&1 &
    probe_pid=$!
    check "the colour probe shows its window" poll 30 grep -qsx ready "$work/color.txt.ready"
    paint() { echo "$1" >"$work/color.txt.new" && mv "$work/color.txt.new" "$work/color.txt"; }
else
    start_xvfb || exit 1
    paint() { xsetroot -solid "$1"; }
fi
paint "#000000"

check "agent starts on the X display" start_agent

start_recorder() {
    "$recorder" >"$work/motion.txt" 2>"$work/recorder.err" &
    recording=$!
    poll 10 grep -qx ready "$work/motion.txt"
}
check "the X server's motion record starts" start_recorder

# ---- /api/pixel ---------------------------------------------------------------------------------
pixel_is() {  # pixel_is COLOUR: what the point shows now, read with the token
    request -H "X-Macro-Token: $token" "$base/api/pixel?x=$px&y=$py"
    reply_is 200 "{\"color\":\"$1\"}"
}
check "the pixel endpoint reads black" poll 10 pixel_is "#000000"
refused_without_token() {
    request "$base/api/pixel?x=$px&y=$py"
    reply_is 403 "Forbidden"
}
check "the pixel endpoint refuses a request without the token" refused_without_token
refused_cross_site() {
    request -H "X-Macro-Token: $token" -H "Origin: http://evil.example" "$base/api/pixel?x=$px&y=$py"
    reply_is 403 "Forbidden"
}
check "the pixel endpoint refuses another site's page" refused_cross_site
off_screen() {
    request -H "X-Macro-Token: $token" "$base/api/pixel?x=-1&y=$py"
    reply_is 400 "화면 좌표 범위 오류"
}
check "a point outside the screen is refused" off_screen
paint "#fa0505"
check "the pixel endpoint reads the new colour" poll 10 pixel_is "#fa0505"
paint "#000000"
check "and black again" poll 10 pixel_is "#000000"

# ---- the runs -----------------------------------------------------------------------------------
xdotool mousemove 20 20
cursor_at() { [[ $(xdotool getmouselocation) == "x:$1 y:$2 "* ]]; }
check "the cursor starts at (20, 20)" poll 10 cursor_at 20 20
macro() {  # macro COLOUR UNTIL TIMEOUT-MS TARGET-X TARGET-Y
    printf '{"events":[{"type":"wait_color","x":%d,"y":%d,"delay_ms":0,"ms":%d,"color":"%s","tolerance":16,"until":"%s"},{"type":"move","x":%d,"y":%d,"delay_ms":0}]}' \
        "$px" "$py" "$3" "$1" "$2" "$4" "$5"
}
play() {
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    reply_is 200 '{"ok":true}'
}
still_waiting() {  # the run plays and the cursor has not moved
    mode_is playing && cursor_at 20 20 || { why="mode or cursor changed while waiting"; return 1; }
}
# Paints COLOUR, then follows the X server's motion record until the move to (X, Y) arrives:
# prints the milliseconds from the paint to it.
paint_and_time() {  # paint_and_time COLOUR X Y
    local lines
    lines=$(wc -l <"$work/motion.txt")
    python3 - "$work/motion.txt" "$lines" "$2" "$3" "$1" "$wine" "$work/color.txt" <<'PY'
import os, subprocess, sys, time
path, skip, x, y, colour, wine, colour_file = sys.argv[1:]
start = time.monotonic()
if wine == "1":
    with open(colour_file + ".new", "w") as f:
        f.write(colour + "\n")
    os.replace(colour_file + ".new", colour_file)
else:
    subprocess.run(["xsetroot", "-solid", colour], check=True)
want = f" {x} {y}"
with open(path) as f:
    for _ in range(int(skip)):
        f.readline()
    while time.monotonic() - start < 20:
        line = f.readline()
        if not line:
            time.sleep(0.001)
            continue
        if line.rstrip("\n").endswith(want):
            print(round((time.monotonic() - start) * 1000))
            sys.exit(0)
print("never")
sys.exit(1)
PY
}

summary=()
post /api/events "$(macro "#ff0000" shown 20000 300 310)"
check "the wait for red is accepted" reply_is 200 '{"ok":true}'
check "the run starts" play
check "the run waits while the point is black" still_waiting
check "it still waits after a read of the point" pixel_is "#000000"
check "and nothing has moved" still_waiting
if after=$(paint_and_time "#f00808" 300 310); then
    pass "the move follows once the point turns red (within the tolerance)"
    summary+=("shown: the move $after ms after the paint")
else
    get /api/status
    fail "the move follows once the point turns red (within the tolerance)" \
        "status: $(cat "$work/body")" \
        "pixel: $(curl -s -H "X-Macro-Token: $token" "$base/api/pixel?x=$px&y=$py")" \
        "pointer: $(xdotool getmouselocation)"
fi
check "the run ends" poll 10 mode_is idle
no_error() {
    get /api/status
    status_is 200 '"error":""'
}
check "without an error" no_error

# Until gone: the point is red now and the run waits until it is not. The move goes to a point
# the pointer has not been at: under Wine a SetCursorPos back to where xdotool put the pointer
# before the first run makes no motion at all.
post /api/events "$(macro "#f00808" gone 20000 200 220)"
check "the wait for the red to go is accepted" reply_is 200 '{"ok":true}'
check "the run starts" play
still_gone_waiting() {
    mode_is playing && cursor_at 300 310 || { why="mode or cursor changed while waiting"; return 1; }
}
check "the run waits while the point is red" still_gone_waiting
if after=$(paint_and_time "#000000" 200 220); then
    pass "the move follows once the red is gone"
    summary+=("gone: the move $after ms after the paint")
else
    get /api/status
    fail "the move follows once the red is gone" "status: $(cat "$work/body")" \
        "pixel: $(curl -s -H "X-Macro-Token: $token" "$base/api/pixel?x=$px&y=$py")" \
        "pointer: $(xdotool getmouselocation)"
fi
check "the run ends" poll 10 mode_is idle

# A colour that never comes: the run ends at its time-out with the error, nothing after it.
post /api/events "$(macro "#00ff00" shown 700 500 500)"
check "the wait for green is accepted" reply_is 200 '{"ok":true}'
started=$(now_ms)
check "the run starts" play
check "the run ends at the time-out" poll 10 mode_is idle
ended_after=$(($(now_ms) - started))
summary+=("time-out 700 ms: idle after $ended_after ms (polled every 100 ms)")
timed_out() {
    get /api/status
    status_is 200 '"error":"1: 색상을 기다리다 제한 시간이 지났습니다"'
}
check "the status names the step and the time-out" timed_out
check "the move after it never played" cursor_at 200 220

stop_recorder() {
    local rc
    kill -TERM "$recording"
    wait "$recording"
    rc=$?
    recording=
    [[ $rc -eq 0 ]] || { why="exit code $rc: $(head -3 "$work/recorder.err")"; return 1; }
}
check "the motion record ends cleanly" stop_recorder
check "agent quits with exit code 0" stop_agent
if ((wine)); then
    # "quit" in the file ends the probe, which must end by itself with exit code 0.
    end_color_probe() {
        local rc
        paint quit
        poll 20 ended "$probe_pid"
        wait "$probe_pid"
        rc=$?
        probe_pid=
        [[ $rc -eq 0 ]] || { why="exit code $rc"; return 1; }
    }
    check "the colour probe ends" end_color_probe
fi
(IFS=';'; echo "$label: ${summary[*]}")
echo "$label scenarios: $passed passed, $failed failed"
((failed == 0))
