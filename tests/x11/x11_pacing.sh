#!/usr/bin/env bash
# Replay pacing on a real X server: the agent plays 200 cursor moves 5, 10 and 20 ms apart, and
# the X server's own time stamps of the motion it took in (the RECORD extension, through
# motion_recorder) show each move and when it arrived. The checks are that every move arrives,
# in order and where the macro says; how close each interval and the whole run come to their
# pauses is measured and printed as the "x11 pacing:" line, not asserted (a loaded machine
# delays a timer without the agent being wrong).
# Usage: tests/x11/x11_pacing.sh path/to/QuorvantileAgent path/to/motion_recorder
# With QV_PACING_WINE=1 the first argument is QuorvantileAgent.exe, run under Wine on the same
# kind of display (scripts/wine-env.sh), for the Windows figures side by side.
# QV_X11_DISPLAY picks the display number (default :98). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")" && pwd)
agent_bin=$(realpath "$1")
recorder=$(realpath "$2")
display=${QV_X11_DISPLAY:-:98}
wine=${QV_PACING_WINE:-0}
label="x11 pacing"
agent_launcher=()
if ((wine)); then
    label="wine pacing"
    agent_launcher=(timeout -k 5 300 wine)
fi
# shellcheck source=x11_lib.sh
source "$here/x11_lib.sh"

recording= own_wine=0
cleanup() {
    [[ -n $recording ]] && kill -TERM "$recording" 2>/dev/null && wait "$recording"
    stop_processes
    ((own_wine)) && qv_wine_stop
}
trap cleanup EXIT

port_free || exit 1
if ((wine)); then
    # shellcheck source=../../scripts/wine-env.sh
    QV_DISPLAY=$display source "$here/../../scripts/wine-env.sh"
    # A display with a prepared Wine (the Wine scenarios' own) is used as it is, and left running.
    if ! xdpyinfo -display "$display" >/dev/null 2>&1 || [[ ! -f $WINEPREFIX/.qv-ready ]]; then
        qv_wine_start || exit 1
        own_wine=1
    fi
    export DISPLAY=$display
else
    start_xvfb || exit 1
fi

check "agent starts on the X display" start_agent

start_recorder() {
    "$recorder" >"$work/motion.txt" 2>"$work/recorder.err" &
    recording=$!
    poll 10 grep -qx ready "$work/motion.txt"
}
check "the X server's motion record starts" start_recorder

# One run per spacing: a lead-in move, then 200 moves to points that all differ from the one
# before (a move to where the pointer already is makes no motion).
summary=()
for gap in 5 10 20; do
    python3 - "$gap" >"$work/macro-$gap.json" <<'PY'
import json, sys
gap = int(sys.argv[1])
events = [{"type": "move", "x": 40, "y": 40, "delay_ms": 0}]
for i in range(200):
    events.append({"type": "move", "x": 100 + (i * 7) % 900, "y": 100 + (i * 13) % 500 + i % 2,
                   "delay_ms": 300 if i == 0 else gap})
print(json.dumps({"events": events}))
PY
    post /api/events "$(cat "$work/macro-$gap.json")"
    check "$gap ms macro accepted" reply_is 200 '{"ok":true}'
    lines_before=$(wc -l <"$work/motion.txt")
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    check "$gap ms run starts" reply_is 200 '{"ok":true}'
    # Nothing asks the agent anything while it plays: every poll starts processes that compete
    # with the run for the cores. The record's own file tells when the last move is in.
    last_reached() {
        local point
        point=$(python3 -c 'import json, sys; e = json.load(open(sys.argv[1]))["events"][-1]
print(e["x"], e["y"])' "$work/macro-$1.json")
        grep -m1 -q " $point\$" < <(timeout 30 tail -n +"$((lines_before + 1))" -f "$work/motion.txt")
    }
    check "$gap ms: the last move reaches the server" last_reached "$gap"
    check "$gap ms run ends" poll 30 mode_is idle
    tail -n +"$((lines_before + 1))" "$work/motion.txt" >"$work/run-$gap.txt"
    measured() {
        python3 - "$1" "$work/macro-$1.json" "$work/run-$1.txt" >"$work/figures-$1.txt" <<'PY'
import json, sys
gap = int(sys.argv[1])
wanted = [(e["x"], e["y"]) for e in json.load(open(sys.argv[2]))["events"][1:]]
seen = []
for line in open(sys.argv[3]):
    parts = line.split()
    if len(parts) == 3:
        seen.append((int(parts[0]), int(parts[1]), int(parts[2])))
# The 200 moves in order: each wanted point, the first motion to it after the one before.
times, at = [], 0
for x, y in wanted:
    while at < len(seen) and (seen[at][1], seen[at][2]) != (x, y):
        at += 1
    if at == len(seen):
        print(f"move {len(times) + 1} to ({x}, {y}) never reached the server")
        sys.exit(1)
    times.append(seen[at][0])
    at += 1
errors = sorted(abs((b - a) - gap) for a, b in zip(times, times[1:]))
p99 = errors[min(len(errors) - 1, int(round(0.99 * (len(errors) - 1))))]
end = (times[-1] - times[0]) - gap * (len(times) - 1)
print(f"{gap} ms: 200/200 moves, interval error p99 {p99} ms max {errors[-1]} ms, "
      f"end {end:+d} ms")
PY
        local rc=$?
        [[ $rc -eq 0 ]] || why=$(cat "$work/figures-$1.txt")
        return $rc
    }
    check "$gap ms: the server took in every move, in order, where the macro says" measured "$gap"
    summary+=("$(cat "$work/figures-$gap.txt")")
done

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
(IFS=';'; echo "$label: ${summary[*]}")
echo "$label scenarios: $passed passed, $failed failed"
((failed == 0))
