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
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

probes=() compositor=
cleanup() {
    local p
    for p in "${probes[@]}"; do kill -TERM "$p" 2>/dev/null; done
    [[ -n $compositor ]] && kill -TERM "$compositor" 2>/dev/null && wait "$compositor"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1
xdotool mousemove 10 10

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

# ---- the installer asks in an X window ----------------------------------------------------------
shots=${QV_X11_SHOTS:-$here/../../build/logs/x11-shots}
mkdir -p "$shots"
box_shown() { xdotool search --classname quorvantile-box >/dev/null 2>&1; }
# The box is drawn once two shots in a row agree and differ from the bare screen.
box_drawn() {  # box_drawn BARE FILE
    import -window root "$work/box-a.png" 2>/dev/null && import -window root "$2" 2>/dev/null &&
        [[ $(compare -metric AE "$work/box-a.png" "$2" null: 2>&1) == 0 &&
           $(compare -metric AE "$1" "$2" null: 2>&1) != 0 ]]
}
# The box's last button (Cancel) sits 20 px from its right edge and 12 px from its bottom, 88 x 28.
click_cancel() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool search --classname quorvantile-box getwindowgeometry --shell)"
    xdotool mousemove $((X + WIDTH - 20 - 44)) $((Y + HEIGHT - 12 - 14)) click 1
}
installer_answers() {  # installer_answers SHOT COMMAND...: the box is cancelled, nothing installed
    local file=$1 pid rc
    shift
    import -window root "$work/box-bare.png" 2>/dev/null || { why="no shot"; return 1; }
    LOCALAPPDATA=$work/installer "$agent_bin" >"$work/installer.log" 2>&1 &
    pid=$!
    poll 20 box_shown || { why="no box; $(head -3 "$work/installer.log")"; kill -KILL "$pid"; wait "$pid"; return 1; }
    poll 10 box_drawn "$work/box-bare.png" "$file" || why="the box was not drawn"
    "$@"
    poll 10 ended "$pid" || { why="the installer still runs"; kill -KILL "$pid"; }
    wait "$pid"
    rc=$?
    [[ -z $why && $rc -eq 0 ]] || { why="${why:-exit code $rc}: $(head -3 "$work/installer.log")"; return 1; }
    [[ ! -e $work/installer/Quorvantile ]] || { why="it installed"; return 1; }
}
check "the installer's question is an X window; Escape cancels it" installer_answers \
    "$shots/dialog-install.png" xdotool key Escape
check "Tab moves to Cancel, Return presses it" installer_answers "$work/box-tab.png" \
    xdotool key Tab Return
check "a click on Cancel answers Cancel" installer_answers "$work/box-click.png" click_cancel
# OK goes on with the install; where the data folder cannot be made it fails, and the failure is
# a box of its own, shown only after OK.
box_named() {  # box_named TEXT: the box's UTF-8 name holds TEXT
    local wid
    wid=$(xdotool search --classname quorvantile-box 2>/dev/null | head -1)
    [[ -n $wid && $(xprop -id "$wid" _NET_WM_NAME 2>/dev/null) == *"$1"* ]]
}
installer_fails_after_ok() {
    local pid rc
    : >"$work/not-a-folder"
    import -window root "$work/box-bare.png" 2>/dev/null || { why="no shot"; return 1; }
    LOCALAPPDATA=$work/not-a-folder "$agent_bin" >"$work/installer.log" 2>&1 &
    pid=$!
    poll 20 box_shown || { why="no box"; kill -KILL "$pid"; wait "$pid"; return 1; }
    poll 10 box_drawn "$work/box-bare.png" "$work/box-ok.png" || why="the question was not drawn"
    xdotool key Return
    poll 10 box_named "설치 오류" || why="${why:-no failure box after OK}"
    poll 10 box_drawn "$work/box-bare.png" "$shots/dialog-install-error.png" ||
        why="${why:-the failure box was not drawn}"
    xdotool key Return
    poll 10 ended "$pid" || { why="${why:-the installer still runs}"; kill -KILL "$pid"; }
    wait "$pid"
    rc=$?
    [[ -z $why && $rc -eq 0 ]] || { why="${why:-exit code $rc}: $(head -3 "$work/installer.log")"; return 1; }
}
check "OK goes on with the install, and its failure is an X box too" installer_fails_after_ok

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
# The recording keeps the screen it was made on: the X screen, and its monitor as RandR names it.
made_on_the_x_screen() {
    local said rect='{"left":0,"top":0,"width":1280,"height":800}'
    said=$(curl -s -m 5 "$base/api/screen")
    [[ $said == *'"made_on":{"screen":'"$rect"',"monitors":['"$rect"']}'* ]] && return 0
    why="/api/screen said [$said]"
    return 1
}
check "the recording keeps the X screen it was made on" made_on_the_x_screen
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

# ---- the overlay and the run indicator ----------------------------------------------------------
# Screenshots of the root window go to build/logs/x11-shots (QV_X11_SHOTS elsewhere): the overlay
# and the indicator in each language, with and without a compositor.
shot() { timeout 20 import -window root "$1" 2>/dev/null && [[ -s $1 ]]; }
# Compares pixels, not files: PNG files carry the time they were written.
same_picture() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }
differs_from() {  # differs_from REFERENCE FILE: takes FILE; true when its pixels are not REFERENCE's
    shot "$2" && ! same_picture "$1" "$2"
}
pixel() {  # pixel FILE X Y: "r g b"
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info: 2>/dev/null
}
pixel_is() {  # pixel_is FILE X Y "R G B"
    local got
    got=$(pixel "$1" "$2" "$3")
    [[ $got == "$4" ]] || { why="pixel ($2, $3) of $(basename "$1") is [$got], not [$4]"; return 1; }
}
# The veil (RGB 10, 14, 19 at alpha 71) over what the bare screen shows at (X, Y).
veiled() {  # veiled BARE SHOT X Y
    local bare shown
    bare=$(pixel "$1" "$3" "$4")
    shown=$(pixel "$2" "$3" "$4")
    python3 -c '
import sys
bare = [int(v) for v in sys.argv[1].split()]
shown = [int(v) for v in sys.argv[2].split()]
want = [b * (255 - 71) / 255 + v * 71 / 255 for b, v in zip(bare, (10, 14, 19))]
sys.exit(0 if len(shown) == 3 and all(abs(s - w) <= 3 for s, w in zip(shown, want)) else 1)
' "$bare" "$shown" || { why="bare [$bare], under the veil [$shown]"; return 1; }
}
count_is() { curl -s "$base/api/status" | grep -q "\"count\":$1," || { why="$(curl -s "$base/api/status")"; return 1; }; }
events_are() {  # events_are JSON-ARRAY
    local got
    got=$(events_json)
    [[ $got == "{\"events\":$1}" ]] || { why="events $got"; return 1; }
}
workspace_events_are() {  # workspace_events_are JSON-ARRAY
    local got
    got=$(python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["events"], separators=(",", ":")))' \
        "$LOCALAPPDATA/Quorvantile/workspace.json" 2>&1)
    [[ $got == "$1" ]] || { why="workspace.json holds $got"; return 1; }
}
languages=(ko en ja zh-CN)
# The overlay with one marker in each language, then the indicator of a playback in each
# language over the clicks probe, whose window must still get the click aimed at it.
shots_in_languages() {  # shots_in_languages SUFFIX
    local suffix=$1 lang previous file clicks=$work/clicks-$1.txt
    post /api/language '{"lang":"ko"}'
    xdotool mousemove 1200 780
    shot "$work/bare-$suffix.png" || { fail "$suffix: a shot of the bare screen"; return; }
    post /api/events '{"events":[{"type":"click","x":640,"y":400,"button":"left","delay_ms":200}]}'
    post /api/overlay '{}'
    check "$suffix: the overlay opens" reply_is 200 '{"ok":true}'
    check "$suffix: the overlay is drawn" poll 10 differs_from "$work/bare-$suffix.png" "$work/open-$suffix.png"
    check "$suffix: the veil dims the screen by alpha 71" veiled "$work/bare-$suffix.png" \
        "$work/open-$suffix.png" 1000 700
    check "$suffix: marker 1 is drawn at its click" pixel_is "$work/open-$suffix.png" 630 400 "37 99 235"
    previous=$work/open-$suffix.png
    for lang in "${languages[@]}"; do
        post /api/language "{\"lang\":\"$lang\"}"
        file=$shots/overlay-$lang-$suffix.png
        # ko is on screen already: its shot is taken as it is, the others once the guide changed.
        if [[ $lang == ko ]]; then
            check "$suffix: overlay shot in ko" shot "$file"
        else
            check "$suffix: the overlay repaints in $lang" poll 10 differs_from "$previous" "$file"
        fi
        previous=$file
    done
    post /api/language '{"lang":"ko"}'
    xdotool key Escape
    check "$suffix: Escape closes the overlay" poll 5 mode_is idle
    check "$suffix: the screen is bare again" poll 10 bash -c \
        "import -window root '$work/closed-$suffix.png' && [[ \$(compare -metric AE '$work/bare-$suffix.png' '$work/closed-$suffix.png' null: 2>&1) == 0 ]]"

    : >"$clicks"
    check "$suffix: clicks probe under the indicator" start_probe "$work/probe-clicks-$suffix.out" \
        clicks "$clicks" 0 0 400 200
    shot "$work/under-$suffix.png"
    post /api/events '{"events":[{"type":"wait","ms":30000}]}'
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    check "$suffix: a long run plays" poll 5 mode_is playing
    previous=$work/under-$suffix.png
    for lang in "${languages[@]}"; do
        post /api/language "{\"lang\":\"$lang\"}"
        file=$shots/indicator-$lang-$suffix.png
        check "$suffix: the indicator shows in $lang" poll 10 differs_from "$previous" "$file"
        previous=$file
    done
    check "$suffix: the indicator covers (290, 86)" pixel_is "$previous" 290 86 "24 36 48"
    xdotool mousemove 290 86 click 1
    clicked() { grep -qx 'press 1 290 86' "$clicks" || { why="probe saw [$(tr '\n' ';' <"$clicks")]"; return 1; }; }
    check "$suffix: a click on the indicator reaches the window beneath it" poll 5 clicked
    check "$suffix: the run goes on" mode_is playing
    xdotool key F8
    check "$suffix: F8 stops the run" poll 5 mode_is idle
    check "$suffix: clicks probe ends cleanly" end_probe
    post /api/language '{"lang":"ko"}'
}

check "a light backdrop fills the screen" start_probe "$work/probe-backdrop.out" backdrop 200 200 200
post /api/language '{"lang":"ko"}'
post /api/events '{"events":[]}'
check "the working macro starts empty" reply_is 200 '{"ok":true}'
post /api/overlay '{}'
check "POST /api/overlay answers ok" reply_is 200 '{"ok":true}'
check "status says overlay" poll 5 mode_is overlay
xdotool mousemove 400 300 click 1
check "a click on empty space adds position 1" poll 10 count_is 1
xdotool mousemove 1000 600 click 1
check "a second click adds position 2" poll 10 count_is 2
# Marker 1 dragged by (+120, +80) in steps, with the button held all the way.
xdotool mousemove 400 300 mousedown 1 mousemove 440 330 mousemove 480 350 mousemove 520 380 \
    mouseup 1
check "dragging marker 1 moves it to (520, 380)" poll 10 events_are \
    '[{"type":"click","x":520,"y":380,"button":"left","delay_ms":200},{"type":"click","x":1000,"y":600,"button":"left","delay_ms":200}]'
xdotool mousemove 1000 600 click 3
check "a right-click deletes marker 2" poll 10 count_is 1
xdotool key Return
check "Enter closes the overlay" poll 5 mode_is idle
one_click='[{"type":"click","x":520,"y":380,"button":"left","delay_ms":200}]'
check "exactly the dragged click remains" events_are "$one_click"
check "workspace.json holds the same" poll 5 workspace_events_are "$one_click"
post /api/overlay '{}'
check "the overlay opens again" reply_is 200 '{"ok":true}'
check "status says overlay again" poll 5 mode_is overlay
xdotool key F8
check "F8 closes the overlay while it holds the keyboard" poll 5 mode_is idle
check "nothing changed on the way" events_are "$one_click"

check "no compositor runs" bash -c "! '$probe' compositor"
shots_in_languages plain
xcompmgr >"$work/xcompmgr.log" 2>&1 &
compositor=$!
check "a compositor runs" poll 10 "$probe" compositor
shots_in_languages composited
kill -TERM "$compositor"
wait "$compositor"
compositor=
check "backdrop ends cleanly" end_probe

# ---- the editor in Chromium on the same display ------------------------------------------------
# The page starts and stops a recording of what xdotool types and plays it into an X client.
editor_records_and_plays() {
    node "$here/editor_x11.mjs" "$probe" "$work" >"$work/editor.log" 2>&1 && return 0
    why="$(tail -5 "$work/editor.log" | tr '\n' ' ')"
    return 1
}
check "the editor in Chromium records and plays a real macro" editor_records_and_plays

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
