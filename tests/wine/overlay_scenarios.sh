#!/usr/bin/env bash
# The click-position overlay on the real QuorvantileAgent.exe under Wine + Xvfb: real X mouse and
# keyboard input from xdotool, the working macro read back through the API and from
# workspace.json, F8 through the real global hotkey, and screenshots of the X root window.
# Usage: tests/wine/overlay_scenarios.sh [build/windows/QuorvantileAgent.exe [ARTIFACT-FOLDER]]
#
# Every wait is a poll with a deadline; every agent process is checked for its exit code.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
artifacts=${2:-$root/build/wine-artifacts}
probe=$(dirname "$exe")/tests/hotkey_probe.exe
keys=$(dirname "$exe")/tests/key_probe.exe
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
ok='{"ok":true}'
vk_f8=119
explorer_key='HKCU\Software\Wine\Explorer'

work=$(mktemp -d)
agent=    # the running agent's `timeout` wrapper
compositor=
backdrop=
key_probe=  # the running key probe's `timeout` wrapper
started_here=0
passed=0
failed=0
why=
token=

stop_agent_hard() {
    if [[ -n $agent ]] && kill -0 "$agent" 2>/dev/null; then
        kill "$agent" 2>/dev/null
        wait "$agent" 2>/dev/null
        fail "the agent was still running and had to be killed"
    fi
    agent=
}
finish() {
    trap - EXIT INT TERM
    stop_agent_hard
    [[ -n $compositor ]] && { kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null; }
    [[ -n $backdrop ]] && { kill "$backdrop" 2>/dev/null; wait "$backdrop" 2>/dev/null; }
    [[ -n $key_probe ]] && { kill "$key_probe" 2>/dev/null; wait "$key_probe" 2>/dev/null; }
    # The prefix is shared with the other scenarios: its virtual desktop comes back whatever
    # happened above.
    qv_wine reg add "$explorer_key" /v Desktop /d Default /f >/dev/null 2>&1
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "overlay scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

# --- the agent -----------------------------------------------------------------------------------
start_agent() {  # start_agent LOG
    timeout -k 5 300 wine "$exe" --agent </dev/null >"$1" 2>&1 &
    agent=$!
    poll 30 bash -c "curl -s -m 1 -o /dev/null -f $base/api/health || ! kill -0 $agent 2>/dev/null"
    answers_health || abort "the agent answers /api/health" "$(show_log "$1")"
    get /api/boot
    token=$(sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p' "$work/body")
    [[ ${#token} == 64 ]] || abort "boot gives a token" "$(seen)"
}
quit_agent() {  # quit_agent NAME
    post /api/quit '{}'
    check "$1: quit answers ok" reply_is 200 "$ok"
    if poll 10 ended "$agent"; then
        wait "$agent"
        local rc=$?
        check "$1: the agent exits with code 0 (got $rc)" test "$rc" = 0
    else
        fail "$1: the agent ends within 10 s of quit"
        stop_agent_hard
    fi
    agent=
}
mode_is() {  # mode_is MODE
    get /api/status
    grep -q "\"mode\":\"$1\"" "$work/body" && return 0
    why="expected mode $1; $(seen)"
    return 1
}
count_is() {  # count_is N
    get /api/status
    grep -q "\"count\":$1," "$work/body" && return 0
    why="expected count $1; $(seen)"
    return 1
}
events_are() {  # events_are JSON-ARRAY
    get /api/events
    reply_is 200 "{\"events\":$1}"
}
workspace_file() {
    compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Quorvantile/workspace.json" | head -1
}
# The saved macro, as the API would give it back: decoded by python, re-encoded compactly.
workspace_events_are() {  # workspace_events_are JSON-ARRAY
    local file
    file=$(workspace_file)
    [[ -n $file ]] || { why="no workspace.json"; return 1; }
    local got
    got=$(python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["events"], separators=(",", ":"), ensure_ascii=False))' "$file" 2>&1)
    [[ $got == "$1" ]] && return 0
    why="workspace.json holds $got"
    return 1
}

# --- another program's window in front: the key probe logs every key message it gets ----------
start_key_probe() {  # start_key_probe LOG: its window comes up and takes the foreground
    rm -f "$1"
    # Wine's drive Z: is the root folder.
    timeout -k 5 120 wine "$keys" "Z:${1//\//\\}" </dev/null >/dev/null 2>&1 &
    key_probe=$!
    poll 30 grep -qs '^ready' "$1" && return 0
    why="no ready line from the key probe within 30 s"
    return 1
}
# Wine takes the X focus arriving at the desktop for an activation, which would put its own choice
# of window in front: given before the windows of a step come up.
focus_desktop() {
    focus_wine_desktop && return 0
    why="the Wine desktop does not take the keyboard focus"
    return 1
}
logged() {  # logged LOG down|up VK-HEX: the probe got that key message
    grep -q "^$2 vk=$3 " "$1" 2>/dev/null && return 0
    why="the key probe logged [$(grep -E '^(down|up) ' "$1" 2>/dev/null | cut -d' ' -f1,2 | xargs)]"
    return 1
}
# The probe got the press of VK-HEX only after the press of AFTER-HEX: what was typed in between
# went elsewhere. The log is in the order the messages came.
first_press_after() {  # first_press_after LOG AFTER-HEX VK-HEX
    python3 - "$@" <<'PY'
import sys
path, after, key = sys.argv[1], sys.argv[2], sys.argv[3]
downs = [l.split()[1][3:] for l in open(path, errors="replace") if l.startswith("down ")]
sys.exit(0 if after in downs and key not in downs[:downs.index(after)] else 1)
PY
}
never_pressed_before() {  # never_pressed_before LOG VK-HEX LATER-HEX
    first_press_after "$1" "$3" "$2" && return 0
    why="the key probe logged the presses [$(grep '^down ' "$1" | cut -d' ' -f2 | xargs)]"
    return 1
}
close_key_probe() {  # close_key_probe NAME: Alt+F4 to the probe in front; it ends with code 0
    xdotool key alt+F4
    if poll 15 ended "$key_probe"; then
        wait "$key_probe"
        local rc=$?
        check "$1: the key probe ends with exit code 0 (got $rc)" test "$rc" = 0
    else
        fail "$1: the key probe ends after Alt+F4"
        kill "$key_probe" 2>/dev/null
        wait "$key_probe" 2>/dev/null
    fi
    key_probe=
}

# --- screen --------------------------------------------------------------------------------------
shot() {  # shot FILE
    timeout 20 import -window root "$1" 2>/dev/null
}
differs_from() {  # differs_from REFERENCE FILE: takes FILE, true when it is not REFERENCE
    shot "$2" && ! cmp -s "$1" "$2"
}
pixel() {  # pixel FILE X Y: "r g b"
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info: 2>/dev/null
}

# === set-up ======================================================================================
nothing_listens || abort "port 8765 is free before the agent starts" "$(port_holders)"
if [[ -z ${WINESERVER_STARTED:-} ]]; then
    started_here=1
    qv_wine_start || abort "Xvfb and the Wine prefix start"
fi
mkdir -p "$artifacts" || abort "the artifact folder can be made"
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Quorvantile
check "hotkey_probe.exe is there" test -f "$probe"

# A program started while the windowless desktop of a console program (reg.exe, a fresh prefix's
# set-up) lives joins that desktop, and its windows are then X windows of their own: the keys
# typed below reach only the one holding the X focus. The agent opens the visible one.
check "no windowless desktop of earlier console programs is left" poll 30 no_hidden_desktop
start_agent "$work/agent1.log"
post /api/language '{"lang":"ko"}'
check "language ko answers" status_is 200
post /api/events '{"events":[]}'
check "the working macro starts empty" reply_is 200 "$ok"
xdotool mousemove 960 900
shot "$work/before.png" || abort "a screenshot of the root window can be taken"

# === place, drag, delete, Enter ==================================================================
post /api/overlay '{}'
check "POST /api/overlay answers ok" reply_is 200 "$ok"
check "status says overlay" mode_is overlay
post /api/overlay '{}'
check "a second open is refused as busy" reply_is 409 "다른 작업이 진행 중입니다"
check "the open overlay holds F8" poll 10 key_is "$vk_f8" 1
check "the overlay is drawn" poll 10 differs_from "$work/before.png" "$work/open.png"

xdotool mousemove 400 300 click 1
check "a click on empty space adds position 1" poll 10 count_is 1
xdotool mousemove 1200 700 click 1
check "a second click far away adds position 2" poll 10 count_is 2
# Marker 1 dragged by (+120, +80) in steps, with the button held all the way.
xdotool mousemove 400 300 mousedown 1 mousemove 440 330 mousemove 480 350 mousemove 520 380 \
    mouseup 1
check "dragging marker 1 moves it to (520, 380)" poll 10 events_are \
    '[{"type":"click","x":520,"y":380,"button":"left","delay_ms":200},{"type":"click","x":1200,"y":700,"button":"left","delay_ms":200}]'

# The guide in each language, with both markers.
previous=$work/open.png
xdotool mousemove 960 900
for lang in ko en ja zh-CN; do
    post /api/language "{\"lang\":\"$lang\"}"
    check "language $lang answers" status_is 200
    file=$artifacts/overlay-$lang.png
    # The repaint runs on the agent's UI thread after the reply: wait for the picture to change
    # (ko is already on screen, so it only has to differ from the picture before the markers).
    check "the overlay repaints in $lang" poll 10 differs_from "$previous" "$file"
    previous=$file
done
post /api/language '{"lang":"ko"}'

xdotool mousemove 1200 700 click 3
check "a right-click deletes marker 2" poll 10 count_is 1
xdotool key Return
check "Enter closes the overlay" poll 10 mode_is idle
check "closing releases F8" poll 10 key_is "$vk_f8" 0
expected_one='[{"type":"click","x":520,"y":380,"button":"left","delay_ms":200}]'
check "exactly the dragged click remains" events_are "$expected_one"
check "workspace.json holds the same" workspace_events_are "$expected_one"

# === Escape keeps changes; F8 closes too =========================================================
post /api/overlay '{}'
check "the overlay opens again" reply_is 200 "$ok"
check "status says overlay again" mode_is overlay
check "the reopened overlay holds F8" poll 10 key_is "$vk_f8" 1
xdotool mousemove 900 500 click 1
check "a click adds position 2 again" poll 10 count_is 2
xdotool key Escape
check "Escape closes the overlay" poll 10 mode_is idle
expected_two='[{"type":"click","x":520,"y":380,"button":"left","delay_ms":200},{"type":"click","x":900,"y":500,"button":"left","delay_ms":200}]'
check "Escape keeps the change" events_are "$expected_two"
check "workspace.json keeps it too" workspace_events_are "$expected_two"

# === another program keeps the foreground =========================================================
# Windows leaves the browser in front when its page opens the overlay. The key probe stands in
# for it: a window of another process that takes the foreground after the overlay opened. Enter
# and Escape still reach the overlay and never the probe; every other key goes to the probe, and
# once the overlay is closed so do Enter and Escape. (vk 0D Enter, 1B Escape, 41 A, 42 B, 43 C,
# 44 D.)
check "key_probe.exe is there" test -f "$keys"
for closer in Return:0D Escape:1B; do
    name=${closer%%:*}
    vk=${closer##*:}
    log=$work/keys-$name.txt
    check "$name: the Wine desktop takes the keyboard focus" focus_desktop
    post /api/overlay '{}'
    check "$name: the overlay opens" reply_is 200 "$ok"
    check "$name: the overlay holds F8" poll 10 key_is "$vk_f8" 1
    start_key_probe "$log" || abort "$name: the key probe's window opens over the overlay" "$why"
    xdotool key a
    check "$name: a key typed now goes to the probe in front" poll 10 logged "$log" down 41
    check "$name: the overlay is still open" mode_is overlay
    xdotool key "$name"
    check "$name reaches the overlay while the probe is in front" poll 10 mode_is idle
    xdotool key b
    check "$name: the next key goes to the probe again" poll 10 logged "$log" down 42
    check "$name never reached the probe" never_pressed_before "$log" "$vk" 42
    check "$name: closing releases F8" poll 10 key_is "$vk_f8" 0
    xdotool key "$name"
    check "$name goes to the probe once the overlay is closed" poll 10 logged "$log" down "$vk"
    close_key_probe "$name"
done
check "the overlay's edits are all still there" events_are "$expected_two"

# Measured, not asserted: whether Wine gives the foreground to the overlay of a program that has
# not had the user's input (Windows does not), when the probe was in front first.
log=$work/keys-before.txt
check "the Wine desktop takes the keyboard focus before the probe" focus_desktop
start_key_probe "$log" || abort "the key probe's window opens before the overlay" "$why"
post /api/overlay '{}'
check "the overlay opens over the probe" reply_is 200 "$ok"
check "the overlay over the probe holds F8" poll 10 key_is "$vk_f8" 1
xdotool key c
xdotool key Escape
check "Escape closes the overlay opened over the probe" poll 10 mode_is idle
xdotool key d
check "a key after it goes to the probe" poll 10 logged "$log" down 44
if first_press_after "$log" 44 43; then
    echo "NOTE  Wine gave the overlay the foreground: a key typed on it did not reach the probe"
else
    echo "NOTE  Wine left the probe in front of the overlay: a key typed on it reached the probe"
fi
close_key_probe "probe before the overlay"

post /api/overlay '{}'
check "the overlay opens again, for F8" reply_is 200 "$ok"
check "that overlay holds F8" poll 10 key_is "$vk_f8" 1
xdotool key F8
check "F8 closes the overlay" poll 10 mode_is idle
check "F8 is free again" poll 10 key_is "$vk_f8" 0
check "nothing changed on the way" events_are "$expected_two"

quit_agent "virtual desktop"

# === the veil, seen through a compositor ==========================================================
# Inside Wine's virtual desktop the window alpha is not drawn; as separate X windows under a
# compositor it is. The veil (RGB 10, 14, 19 at alpha 71) must darken what lies below it.
qv_wine reg delete "$explorer_key" /v Desktop /f >/dev/null 2>&1
check "the virtual desktop is switched off for this step" \
    bash -c "! timeout 30 wine reg query '$explorer_key' /v Desktop </dev/null >/dev/null 2>&1"
# Something light under the veil: an X window of one grey filling the screen.
convert -size 1920x1080 xc:'rgb(200,200,200)' "$work/light.png"
display -immutable -geometry +0+0 "$work/light.png" </dev/null >"$work/display.log" 2>&1 &
backdrop=$!
light_backdrop() { shot "$work/bare.png" && [[ $(pixel "$work/bare.png" 1500 900) == "200 200 200" ]]; }
check "a light backdrop fills the screen" poll 15 light_backdrop
xcompmgr </dev/null >"$work/xcompmgr.log" 2>&1 &
compositor=$!
check "the compositor runs" poll 5 running "$compositor"
# The first agent's virtual desktop, and the windowless one of the reg calls above, live on a few
# seconds after their programs end; an agent started meanwhile would join the virtual desktop
# (where alpha is not drawn) instead of putting its windows on the X screen.
check "no desktop host of the prefix is left" poll 30 no_desktop_host
start_agent "$work/agent2.log"
xdotool mousemove 1900 1060
post /api/overlay '{}'
check "the overlay opens without the virtual desktop" reply_is 200 "$ok"
check "the veil shows" poll 10 differs_from "$work/bare.png" "$artifacts/overlay-veil.png"
bare=$(pixel "$work/bare.png" 1500 900)
veiled=$(pixel "$artifacts/overlay-veil.png" 1500 900)
# Alpha 71 of 255 over the backdrop: each channel is bare * 184/255 + veil * 71/255.
check "the veil dims the desktop by alpha 71 (bare [$bare], veiled [$veiled])" \
    python3 -c '
import sys
bare = [int(v) for v in sys.argv[1].split()]
veiled = [int(v) for v in sys.argv[2].split()]
veil = (10, 14, 19)
want = [b * (255 - 71) / 255 + v * 71 / 255 for b, v in zip(bare, veil)]
sys.exit(0 if len(veiled) == 3 and all(abs(g - w) <= 3 for g, w in zip(veiled, want)) else 1)
' "$bare" "$veiled"
# Without a window manager the veil may not hold the keyboard focus: the API stop closes it.
post /api/stop '{}'
check "stop answers ok" reply_is 200 "$ok"
check "the stop closes the veiled overlay" poll 10 mode_is idle
quit_agent "compositor"
kill "$compositor" "$backdrop" 2>/dev/null
wait "$compositor" "$backdrop" 2>/dev/null
compositor=
backdrop=
qv_wine reg add "$explorer_key" /v Desktop /d Default /f >/dev/null 2>&1
check "the virtual desktop is back" \
    bash -c "timeout 30 wine reg query '$explorer_key' /v Desktop </dev/null >/dev/null 2>&1"

finish
