#!/usr/bin/env bash
# Keyboard layouts on a real X server: under `setxkbmap de` and `fr`, xdotool (the person) types
# into an xterm while the agent records; the recording then plays into a fresh xterm, which must
# receive exactly the bytes the first one received live: the layout's own letters, digits on
# AZERTY, the 102nd key, AltGr characters and dead keys included.
# Usage: tests/x11/x11_layouts.sh path/to/QuorvantileAgent
# QV_X11_DISPLAY picks the display number (default :98). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
display=${QV_X11_DISPLAY:-:98}
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

terminal=
cleanup() {
    [[ -n $terminal ]] && kill -TERM "$terminal" 2>/dev/null && wait "$terminal"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1

# An xterm whose program writes every byte it gets from the terminal to FILE, unchanged (raw
# mode, no echo). The program's pid lands in FILE.pid once it runs.
start_terminal() {  # start_terminal FILE
    rm -f "$1" "$1.pid"
    # shellcheck disable=SC2016 # the terminal's shell expands them
    LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -geometry 80x24+0+0 -e sh -c \
        'stty raw -echo && echo $$ >"$1.pid" && exec cat >"$1"' sh "$1" \
        >"$1.log" 2>&1 &
    terminal=$!
    poll 10 test -s "$1.pid" || { why="xterm did not start: $(head -3 "$1.log")"; return 1; }
    # Without a window manager the keyboard follows the pointer: into the terminal with it.
    xdotool mousemove 200 150
}
# Ends the terminal's program; the xterm then ends by itself, with 0.
end_terminal() {  # end_terminal FILE
    local rc
    kill -TERM "$(cat "$1.pid")"
    wait "$terminal"
    rc=$?
    terminal=
    [[ $rc -eq 0 ]] || { why="xterm exit code $rc"; return 1; }
}
ends_with_return() { [[ -s $1 && $(tail -c 1 "$1" | od -An -c | tr -d ' ') == '\r' ]]; }
same_bytes() {  # same_bytes LIVE REPLAYED
    cmp -s "$1" "$2" && return 0
    why="live [$(od -An -c "$1" | tr -s ' \n' ' ')] replayed [$(od -An -c "$2" | tr -s ' \n' ' ')]"
    return 1
}
has_bytes() {  # has_bytes FILE TEXT: FILE holds TEXT (UTF-8) somewhere
    grep -qF -- "$2" "$1" || { why="no [$2] in [$(od -An -c "$1" | tr -s ' \n' ' ')]"; return 1; }
}
# The recording's key presses, as virtual-key codes in order.
recorded_presses() {
    curl -s "$base/api/events" | python3 -c '
import json, sys
print(" ".join(str(e["key"]) for e in json.load(sys.stdin)["events"] if e["type"] == "key_down"))'
}
presses_include() {  # presses_include CODE...: each code is among the recorded presses
    local presses code
    presses=" $(recorded_presses) "
    for code in "$@"; do
        [[ $presses == *" $code "* ]] || { why="no $code in [$presses]"; return 1; }
    done
}
# Every AltGr press is a left Ctrl press right before a right Alt press, as Windows records it.
altgr_as_pair() {
    local presses
    presses=" $(recorded_presses) "
    [[ $presses == *" 162 165 "* ]] || { why="presses [$presses]"; return 1; }
}

# The keypad's Down pressed with NumLock off (VK_DOWN) is released as VK_DOWN after NumLock
# went on, not as the keypad's 2 (VK_NUMPAD2) that the key makes by then. xdotool releases a modifier on a second
# keycode as well: a repeated release is X's input too, and counts once here.
held_down_released() {
    local keys
    keys=$(curl -s "$base/api/events" | python3 -c '
import json, sys
keys = [e["type"][4:] + str(e["key"]) for e in json.load(sys.stdin)["events"]
        if e["type"] in ("key_down", "key_up")]
print(" ".join(k for i, k in enumerate(keys) if i == 0 or k != keys[i - 1]))')
    [[ " $keys " == *" down40 down144 up144 up40 down144 up144 "* ]] ||
        { why="keys [$keys]"; return 1; }
}

check "agent starts on the X display" start_agent

# layout TEXT KEYS EXPECTED CODES...: TEXT typed, then the KEYS (keysym names); the live bytes
# must hold EXPECTED, the recording each of CODES.
layout() {
    local name=$1 text=$2 keys=$3 expected=$4
    shift 4
    local live=$work/$name-live.bin replayed=$work/$name-replayed.bin
    check "$name: setxkbmap $name" setxkbmap "$name"
    check "$name: the terminal runs" start_terminal "$live"
    post /api/record '{}'
    check "$name: record starts" reply_is 200 '{"ok":true}'
    check "$name: mode is recording" poll 5 mode_is recording
    xdotool type --delay 20 "$text"
    # shellcheck disable=SC2086 # the keys are words
    xdotool key --delay 20 $keys
    # NumLock goes on and off while the keypad's Down is held: its release is the Down's.
    xdotool keydown KP_Down key Num_Lock keyup KP_Down key Num_Lock key Return
    check "$name: the terminal received the typing" poll 10 ends_with_return "$live"
    xdotool key F8
    check "$name: F8 ends the recording" poll 5 mode_is idle
    check "$name: the terminal ends" end_terminal "$live"
    check "$name: the live bytes hold [$expected]" has_bytes "$live" "$expected"
    check "$name: the layout's keys are recorded" presses_include "$@"
    check "$name: AltGr is recorded as left Ctrl + right Alt" altgr_as_pair
    check "$name: a key held across NumLock is released as it was pressed" held_down_released

    check "$name: a fresh terminal runs" start_terminal "$replayed"
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    check "$name: play starts" reply_is 200 '{"ok":true}'
    check "$name: playback ends" poll 30 mode_is idle
    check "$name: the replay reached the terminal" poll 10 ends_with_return "$replayed"
    check "$name: the terminal ends after the replay" end_terminal "$replayed"
    check "$name: the replay is the live typing byte for byte" same_bytes "$live" "$replayed"
}

# German: ß (the key right of 0, VK_OEM_4 as on Windows) and ´ beside it, ü + ö ä # - (OEM
# keys), < on the 102nd key, Y and Z swapped; AltGr+Q E 8 and the dead ^ and ´. xdotool picks the key for each character
# (AltGr+Ä for the dead ^, here): the recording must hold whatever it pressed.
# With NumLock on, the keypad's keys are its digits.
layout de 'Straße über Öl, ä#<>+*-_ yz 1234567890' \
    'ISO_Level3_Shift+q ISO_Level3_Shift+e ISO_Level3_Shift+8 dead_circumflex e dead_acute a
     Num_Lock KP_End KP_Down KP_Next KP_Insert Num_Lock' \
    'Straße über Öl, ä#<>+*-_ yz 1234567890@€[êá1230' \
    219 221 186 187 192 222 191 189 226 89 90 48 57 144 97 98 99 96
# French AZERTY: every digit only with Shift, A/Q and Z/W swapped, M beside L; AltGr+0 and E,
# the dead ^ and ¨. (xdotool types < and > with AltGr on Z and X, not on the 102nd key.)
layout fr 'azerty qwerty m 1234567890 éèçà ù,;:!<>' \
    'ISO_Level3_Shift+agrave ISO_Level3_Shift+e dead_circumflex e dead_diaeresis i' \
    'azerty qwerty m 1234567890 éèçà ù,;:!<>@€êï' \
    49 50 51 52 53 54 55 56 57 48 65 81 87 90 77 221 188 190 191 223

check "agent quits with exit code 0" stop_agent
echo "x11 layouts: $passed passed, $failed failed"
((failed == 0))
