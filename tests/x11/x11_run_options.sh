#!/usr/bin/env bash
# The run options on a real X server, xdotool standing for the person.
# The failsafe: during a long run with "stop_on_input", the person's mouse move or key stops the
# run as F8 does (nothing held afterwards, by `xinput query-state`; the reason "personInput"),
# and without the option the same move leaves the run going. How long the stop took after the
# person's input is printed ("x11 failsafe:"), not asserted: speed is the benchmark's business.
# Human pacing: 150 moves 20 ms apart with jitter_ms 6 and jitter_px 4; the X server's own time
# stamps of the motion it took in (motion_recorder) give the intervals' mean and spread, and each
# point's distance from where the macro put it.
# Usage: tests/x11/x11_run_options.sh path/to/QuorvantileAgent path/to/motion_recorder
# QV_X11_DISPLAY picks the display number (default :97). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
recorder=$(realpath "$2")
display=${QV_X11_DISPLAY:-:97}
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

recording=
cleanup() {
    [[ -n $recording ]] && kill -TERM "$recording" 2>/dev/null && wait "$recording"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1
xdotool mousemove 10 10
check "agent starts on the X display" start_agent

cursor_at() { [[ $(xdotool getmouselocation) == "x:$1 y:$2 "* ]]; }
# Every key and button that XTest input (the agent's and xdotool's) can press is up. The master
# devices cannot be queried this way; their XTEST slaves hold what was sent through XTest.
nothing_held() {
    local state
    state=$(xinput query-state "Virtual core XTEST keyboard" &&
        xinput query-state "Virtual core XTEST pointer") || { why="xinput failed"; return 1; }
    if grep -q '=down' <<<"$state"; then
        why="still down: $(grep '=down' <<<"$state" | tr -d ' ' | tr '\n' ' ')"
        return 1
    fi
}
key_down() {  # key_down KEYCODE: the core keyboard holds it
    xinput query-state "Virtual core XTEST keyboard" | grep -q "key\[$1\]=down"
}
last_stop_is() {
    request -H "X-Macro-Token: $token" "$base/api/diagnostics"
    grep -q "\"lastStop\":{[^}]*\"reason\":\"$1\"" "$work/body" || { why=$(seen); return 1; }
}

# Shift held for the whole run (its release shows the stop's), the pointer placed, and a second
# move 4 s later that only a run still going makes.
post /api/events '{"events":[{"type":"key_down","key":16,"delay_ms":0},
  {"type":"move","x":400,"y":400,"delay_ms":0},
  {"type":"move","x":600,"y":300,"delay_ms":4000},
  {"type":"wait","ms":600000,"delay_ms":0}]}'
check "the long macro is accepted" reply_is 200 '{"ok":true}'

figures=()
for person in move key none; do
    options=',"stop_on_input":true'
    [[ $person == none ]] && options=',"stop_on_input":false'
    post /api/play "{\"repeat\":1,\"speed\":1,\"countdown\":0$options}"
    check "$person: the run starts" reply_is 200 '{"ok":true}'
    check "$person: the run holds Shift and has placed the pointer" \
        poll 10 eval 'key_down 50 && cursor_at 400 400'
    started=$(now_ms)
    # A person's move is relative motion of a pointer device (XTest's here); a warp, which
    # `xdotool mousemove` makes, is no input that any device made.
    case $person in
        move | none) xdotool mousemove_relative 60 40 ;;
        key) xdotool key a ;;
    esac
    if [[ $person == none ]]; then
        check "without the option the run goes on past the person's move" poll 10 cursor_at 600 300
        post /api/stop '{}'
        check "none: stopped from the editor" poll 10 mode_is idle
        check "none: the reason is the editor's stop" last_stop_is api
    else
        check "$person: the person's input stops the run" poll 10 mode_is idle
        figures+=("$person $(($(now_ms) - started)) ms")
        check "$person: the reason is personInput" last_stop_is personInput
        check "$person: the run's second move never came" eval '! cursor_at 600 300'
    fi
    check "$person: nothing is held afterwards" poll 5 nothing_held
    xdotool mousemove 10 10
done

# ---- human pacing
start_recorder() {
    "$recorder" >"$work/motion.txt" 2>"$work/recorder.err" &
    recording=$!
    poll 10 grep -qx ready "$work/motion.txt"
}
check "the X server's motion record starts" start_recorder
python3 >"$work/macro.json" <<'PY'
import json
events = [{"type": "move", "x": 40, "y": 40, "delay_ms": 0}]
for i in range(150):
    # Points 30 px or more apart on both axes, so that each jittered one is told apart.
    events.append({"type": "move", "x": 100 + (i * 37) % 1000, "y": 100 + (i * 53) % 600,
                   "delay_ms": 300 if i == 0 else 20})
print(json.dumps({"events": events}))
PY
post /api/events "$(cat "$work/macro.json")"
check "the pacing macro is accepted" reply_is 200 '{"ok":true}'
lines_before=$(wc -l <"$work/motion.txt")
post /api/play '{"repeat":1,"speed":1,"countdown":0,"jitter_ms":6,"jitter_px":4}'
check "the jittered run starts" reply_is 200 '{"ok":true}'
check "the jittered run ends" poll 30 mode_is idle
stop_recorder() {
    local rc
    kill -TERM "$recording"
    wait "$recording"
    rc=$?
    recording=
    [[ $rc -eq 0 ]] || { why="exit code $rc: $(head -3 "$work/recorder.err")"; return 1; }
}
check "the motion record ends cleanly" stop_recorder
tail -n +"$((lines_before + 1))" "$work/motion.txt" >"$work/run.txt"
jittered() {
    python3 - "$work/macro.json" "$work/run.txt" >"$work/figures.txt" <<'PY'
import json, statistics, sys
wanted = [(e["x"], e["y"]) for e in json.load(open(sys.argv[1]))["events"][1:]]
seen = [tuple(map(int, l.split())) for l in open(sys.argv[2]) if len(l.split()) == 3]
times, moved, at = [], 0, 0
for x, y in wanted:
    while at < len(seen) and (abs(seen[at][1] - x) > 4 or abs(seen[at][2] - y) > 4):
        at += 1
    if at == len(seen):
        print(f"move {len(times) + 1} near ({x}, {y}) never reached the server within 4 px")
        sys.exit(1)
    times.append(seen[at][0])
    moved += (seen[at][1], seen[at][2]) != (x, y)
    at += 1
gaps = [b - a for a, b in zip(times, times[1:])]
mean, spread = statistics.mean(gaps), statistics.pstdev(gaps)
print(f"150/150 moves within 4 px, {moved} moved; interval mean {mean:.2f} ms, "
      f"std dev {spread:.2f} ms, min {min(gaps)} max {max(gaps)}")
ok = spread >= 1.5 and moved > len(wanted) // 2
sys.exit(0 if ok else 1)
PY
    local rc=$?
    [[ $rc -eq 0 ]] || why=$(cat "$work/figures.txt")
    return $rc
}
check "every point within 4 px, most moved, the intervals spread by 1.5 ms or more" jittered
check "agent quits with exit code 0" stop_agent
echo "x11 failsafe: ${figures[*]}; pacing: $(cat "$work/figures.txt")"
echo "x11 run options: $passed passed, $failed failed"
((failed == 0))
