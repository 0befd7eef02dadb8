#!/usr/bin/env bash
# How fast the person's own input takes control back: on an Xvfb, the agent plays a run with
# "stop_on_input" that holds Shift and waits; xdotool stands for the person with a relative
# mouse move or a key press; the X server's own time stamps (motion_recorder --keys, through the
# RECORD extension) give the time from the person's event to the agent's release of Shift. Prints
# p50, p99 and the largest figure for each kind of input; nothing is asserted.
# Usage: bench/failsafe_reaction.sh path/to/QuorvantileAgent path/to/motion_recorder [runs]
# QV_X11_DISPLAY picks the display number (default :96). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
here=$(cd "$(dirname "$0")/../tests/x11" && pwd)
agent_bin=$(realpath "$1")
recorder=$(realpath "$2")
runs=${3:-40}
display=${QV_X11_DISPLAY:-:96}
# shellcheck source=../tests/x11/x11_lib.sh
source "$here/x11_lib.sh"

recording=
cleanup() {
    [[ -n $recording ]] && kill -TERM "$recording" 2>/dev/null && wait "$recording"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1
start_agent || { echo "the agent did not start"; exit 1; }
"$recorder" --keys >"$work/record.txt" 2>"$work/recorder.err" &
recording=$!
poll 10 grep -qx ready "$work/record.txt" || { echo "the X record did not start"; exit 1; }

post /api/events '{"events":[{"type":"key_down","key":16,"delay_ms":0},
  {"type":"move","x":400,"y":400,"delay_ms":0},{"type":"wait","ms":600000,"delay_ms":0}]}'
shift_down() { xinput query-state "Virtual core XTEST keyboard" | grep -q 'key\[50\]=down'; }
cursor_placed() { [[ $(xdotool getmouselocation) == "x:400 y:400 "* ]]; }

for kind in move key; do
    for ((i = 0; i < runs; i++)); do
        xdotool mousemove 10 10
        echo "mark $kind" >>"$work/marks.txt"
        post /api/play '{"repeat":1,"speed":1,"countdown":0,"stop_on_input":true}'
        [[ $code == 200 ]] || { echo "run $i did not start: $(seen)"; exit 1; }
        poll 10 eval 'shift_down && cursor_placed' || { echo "run $i never held Shift"; exit 1; }
        # The record's length before the person acts: their event is the first after it.
        wc -l <"$work/record.txt" >>"$work/marks.txt"
        if [[ $kind == move ]]; then xdotool mousemove_relative 60 40; else xdotool key a; fi
        poll 10 mode_is idle || { echo "run $i was not stopped"; exit 1; }
        poll 5 eval '! shift_down' || { echo "run $i left Shift down"; exit 1; }
    done
done
kill -TERM "$recording"
wait "$recording"
recording=
post /api/quit '{}'
poll 10 ended "$agent"

python3 - "$work/record.txt" "$work/marks.txt" <<'PY'
import sys
lines = open(sys.argv[1]).read().splitlines()
marks = open(sys.argv[2]).read().splitlines()
figures = {"move": [], "key": []}
for kind, start in zip(marks[0::2], marks[1::2]):
    kind = kind.split()[1]
    after = [l.split() for l in lines[int(start):]]
    if kind == "move":
        person = next(int(p[0]) for p in after if len(p) == 3 and (p[1], p[2]) == ("460", "440"))
    else:
        person = next(int(p[1]) for p in after if p[0] == "key" and p[2] == "38" and p[3] == "press")
    released = next(int(p[1]) for p in after if p[0] == "key" and p[2] == "50" and p[3] == "release")
    figures[kind].append(released - person)
out = []
for kind, values in figures.items():
    values.sort()
    pick = lambda q: values[min(len(values) - 1, int(round(q * (len(values) - 1))))]
    out.append(f"{kind}: {len(values)} runs, p50 {pick(0.5)} ms, p99 {pick(0.99)} ms, max {values[-1]} ms")
print("failsafe reaction (X server time stamps, person's event to the release): " + "; ".join(out))
PY
