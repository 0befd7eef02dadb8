#!/usr/bin/env bash
# How fast the Linux agent types text its keyboard has no key for: 200 distinct Hangul syllables
# and 200 distinct emoji, each played as one "text" action into an X client on Xvfb, timed from
# the play request until the client has every character. Prints characters per second.
# Usage: bench/x11_text_rate.sh path/to/QuorvantileAgent path/to/x11_probe
# QV_X11_DISPLAY picks the display number (default :91). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/tests/x11
agent_bin=$(realpath "$1")
probe=$(realpath "$2")
display=${QV_X11_DISPLAY:-:91}
# shellcheck source=../tests/x11/x11_lib.sh
source "$here/x11_lib.sh"

probe_pid=
cleanup() {
    [[ -n $probe_pid ]] && kill -TERM "$probe_pid" 2>/dev/null && wait "$probe_pid"
    stop_processes
}
trap cleanup EXIT

port_free || exit 1
start_xvfb || exit 1
start_agent || { echo "the agent did not start"; exit 1; }
typed=$work/typed.txt
: >"$typed"
"$probe" type "$typed" 100 100 >"$work/probe.out" 2>&1 &
probe_pid=$!
poll 10 grep -qx ready "$work/probe.out" || { echo "the probe did not start"; exit 1; }

rate() {  # rate LABEL PYTHON-EXPRESSION-FOR-THE-TEXT
    local label=$1 text start end count
    text=$(python3 -c "print($2)")
    : >"$typed"
    post /api/events "$(python3 -c 'import json,sys; print(json.dumps({"events":[{"type":"text","text":sys.argv[1]}]}))' "$text")"
    [[ $code == 200 ]] || { echo "$label: the macro was refused: $(seen)"; return 1; }
    start=$(now_ms)
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    whole() { [[ $(cat "$typed") == "$text" ]]; }
    if ! poll 120 whole; then
        echo "$label: the client did not receive the whole text"
        return 1
    fi
    end=$(now_ms)
    count=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$text")
    python3 -c "print(f'$label: {$count} characters in {($end - $start) / 1000:.2f} s, {$count * 1000 / max($end - $start, 1):.1f} characters/s')"
    poll 10 mode_is idle
}
rate "Hangul" '"".join(chr(0xAC00 + 37 * i) for i in range(200))'
rate "emoji" '"".join(chr(0x1F300 + i) for i in range(200))'
